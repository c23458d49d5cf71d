/*
 * Reads nested makefiles line by line, from descriptors or from text in memory. push saves the
 * shared line counter in the new frame and pop puts it back, so an include returns to the line it
 * came from. read_line hands out views into the top frame's buffer and calls fill when no newline
 * is left there. fill moves and extends that buffer, which is why a view ends with the next call.
 */
#include "make/include_stack.h"

#include <cerrno>
#include <cstring>

#include "make/interrupts.h"
#include "runtime/file_system.h"

namespace mk {

namespace {
constexpr std::size_t kReadChunk = 64 * 1024;
}

void IncludeStack::push(int fd, std::string name, bool is_stdin) {
  auto frame = std::make_unique<IncludeFrame>();
  frame->fd = fd;
  frame->name = std::move(name);
  frame->saved_line = line_;
  frame->is_stdin = is_stdin;
  frames_.push_back(std::move(frame));
  line_ = 0;
}

void IncludeStack::push_text(std::string name, std::string text) {
  push(-1, std::move(name), false);
  frames_.back()->data = std::move(text);
  // Makes fill return before it could read from descriptor -1.
  frames_.back()->at_end = true;
}

void IncludeStack::pop() {
  if (frames_.empty()) return;
  IncludeFrame& frame = *frames_.back();
  if (!frame.is_stdin && frame.fd >= 0) rt::close_fd(frame.fd);
  // Must come before pop_back, which destroys the frame.
  line_ = frame.saved_line;
  frames_.pop_back();
  if (frames_.empty()) line_ = 0;
}

bool IncludeStack::fill(IncludeFrame& frame) {
  if (frame.at_end) return false;
  // Dropping the consumed bytes first limits the buffer to the unfinished line plus one chunk.
  if (frame.position > 0) {
    frame.data.erase(0, frame.position);
    frame.position = 0;
  }
  std::size_t old_size = frame.data.size();
  frame.data.resize(old_size + kReadChunk);
  long got;
  // A read broken by a signal is repeated only while no interrupt is pending; otherwise EINTR is
  // handled as a read error.
  do {
    got = rt::read_fd(frame.fd, frame.data.data() + old_size, kReadChunk);
  } while (got < 0 && errno == EINTR && pending_interrupt() == 0);
  if (got < 0) {
    frame.read_failed = true;
    frame.read_errno = errno;
    frame.at_end = true;
    frame.data.resize(old_size);
    return false;
  }
  frame.data.resize(old_size + static_cast<std::size_t>(got));
  if (got == 0) frame.at_end = true;
  return got > 0;
}

PhysicalRead IncludeStack::read_line(std::string_view& line) {
  // Needs a non-empty stack.
  IncludeFrame& frame = *frames_.back();
  std::size_t searched = 0;  // bytes after position known to hold no newline
  for (;;) {
    std::size_t available = frame.data.size() - frame.position;
    const char* begin = frame.data.data() + frame.position;
    const void* newline = searched < available
                              ? std::memchr(begin + searched, '\n', available - searched)
                              : nullptr;
    if (newline) {
      std::size_t length = static_cast<const char*>(newline) - begin + 1;
      line = std::string_view(begin, length);
      frame.position += length;
      return PhysicalRead::kLine;
    }
    // The count is relative to position, so it still holds after fill shifts the data, and a line
    // spanning several chunks is not searched again from its start.
    searched = available;
    if (!fill(frame)) {
      // An error takes precedence over buffered text, so a partial line is not passed off as the
      // last one. Later calls report the same saved errno.
      if (frame.read_failed) {
        errno = frame.read_errno;
        return PhysicalRead::kError;
      }
      available = frame.data.size() - frame.position;
      if (available == 0) return PhysicalRead::kEnd;
      // A last line without a newline.
      line = std::string_view(frame.data.data() + frame.position, available);
      frame.position += available;
      return PhysicalRead::kLine;
    }
  }
}

}  // namespace mk

#include "expander.h"

#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "decompress/front_coded_lines.h"
#include "runtime/file_system.h"
#include "runtime/program_name.h"
#include "runtime/report.h"
#include "runtime/signals.h"
#include "runtime/system_info.h"
#include "runtime/temp_file.h"

namespace unshrink {
namespace {

constexpr int kInterrupt = 2;
constexpr std::size_t kInputBuffer = 64 * 1024;
constexpr unsigned kMaxMemberThreads = 7;
// The room of a rebuilt line of -D, counted with its newline; longer lines
// are cut.
constexpr std::size_t kLineRoom = 1024;
const char* const kStandardInputName = "[standard input]";

// Shared with the signal handler. g_temp_in_use tells it that there is a file to remove, and
// g_interrupted carries the request back to the code that polls it.
std::atomic<bool> g_temp_in_use{false};
std::atomic<bool> g_interrupted{false};
// A signal handler may touch an atomic only if it is lock-free; with a lock it could wait for the
// very code it interrupted.
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void on_interrupt(int) {
  // Only what is safe inside a signal handler: with no temporary file the
  // program can end at once; otherwise the expander cleans up.
  if (!g_temp_in_use.load()) std::_Exit(1);
  // Takes effect at the next poll: before a chunk is expanded, before input is handed over and
  // just before the rename.
  g_interrupted.store(true);
}

const char* program() { return rt::program_name().c_str(); }

// The directory part of a name, "." when it has none.
std::string directory_of(const std::string& name) {
  // "a//b.Z" gives "a", as the whole run of slashes is dropped; "/b.Z" gives "/" because nothing
  // but slashes is left; "b.Z" gives ".".
  auto slash = name.find_last_of('/');
  if (slash == std::string::npos) return ".";
  auto end = name.find_last_not_of('/', slash);
  if (end == std::string::npos) return "/";
  return name.substr(0, end + 1);
}

std::string base_of(const std::string& name) {
  auto slash = name.find_last_of('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

}  // namespace

void install_interrupt_handler() {
  rt::SignalHandler previous = rt::set_signal(kInterrupt, on_interrupt);
  // The old setting is known only once the new one is in place. If interrupts were ignored when
  // the program started, as for a background job, they go back to being ignored.
  if (previous == rt::signal_ignore()) rt::set_signal(kInterrupt, rt::signal_ignore());
}

bool interrupt_pending() { return g_interrupted.load(); }

// The compressed input, read through a buffer for the library's callback.
struct Expander::Source {
  int fd = 0;
  std::string name;
  std::unique_ptr<unsigned char[]> buffer = std::make_unique_for_overwrite<unsigned char[]>(kInputBuffer);
  // The unread bytes are those from next up to end; when both are equal the buffer has to be
  // filled again.
  std::size_t next = 0, end = 0;
};

Expander::Expander(const Options& options)
    : options_(options),
      // This thread copies and writes what the others decode; past a
      // handful of them it is the one that waits.
      member_threads_(std::min(rt::usable_processors() - 1, kMaxMemberThreads)),
      copy_buffer_(std::make_unique_for_overwrite<unsigned char[]>(kCopySize)) {}

// Does nothing when no temporary is open, so it can be called on any way out. The flag is cleared
// last, so that an interrupt during the removal does not end the program with the file still
// there.
void Expander::discard_temporary() {
  if (temp_name_.empty()) return;
  rt::close_fd(output_fd_);
  rt::remove_file(temp_name_);
  temp_name_.clear();
  output_fd_ = 1;
  g_temp_in_use.store(false);
}

void Expander::abandon() {
  discard_temporary();
  // std::exit does not run the destructors of local objects, so the temporary has to be gone
  // before this call.
  std::exit(1);
}

bool Expander::open_temporary(const std::string& input_name) {
  std::string directory = directory_of(input_name);
  auto created = rt::temp_namer().create_temp_file(directory.c_str(), kTempPrefix);
  if (!created) {
    std::fprintf(stderr, "%s: unable to create tempfile name\n", program());
    return false;
  }
  // The namer falls back to other directories; only the input's own
  // directory lets the rename replace the file.
  if (directory_of(created->name) != directory) {
    rt::close_fd(created->fd);
    rt::remove_file(created->name);
    // Creating the file succeeded, only elsewhere, so errno is set by hand to give the message a
    // reason. The name shown is the one the file would have had beside the input.
    errno = EACCES;
    std::string wanted = (directory == "/" ? "/" : directory + "/") + base_of(created->name);
    rt::error_message("output file \"%s\"", wanted.c_str());
    return false;
  }
  if (created->name.size() >= kMaxTempPath) {
    rt::close_fd(created->fd);
    rt::remove_file(created->name);
    std::fprintf(stderr, "%s: tempfile path name too long\n", program());
    return false;
  }
  g_temp_in_use.store(true);
  temp_name_ = created->name;
  output_fd_ = created->fd;
  return true;
}

bool Expander::write_output(const void* data, std::size_t size) {
  if (size == 0) return true;
  if (rt::write_fd(output_fd_, data, size) != static_cast<long>(size)) {
    write_error_ = true;
    // Saved at once, as later calls may change errno before the error is reported.
    write_errno_ = errno;
    return false;
  }
  return true;
}

bool Expander::copy_expanded(const std::string& input_name) {
  if (!options_.line_list) {
    for (;;) {
      if (g_interrupted.load()) abandon();
      // The library hands out a member or a window at a time; gathered,
      // a file of many small members costs a write per buffer, not per member.
      std::size_t held = 0;
      long n = 0;
      while (held < kCopySize &&
             (n = decompress::zstream_read(decompressor_, copy_buffer_.get() + held, kCopySize - held)) > 0)
        held += static_cast<std::size_t>(n);
      if (!write_output(copy_buffer_.get(), held) || n <= 0) break;
    }
    return true;
  }
  decompress::FrontCodedLines lines(kLineRoom);
  std::string rebuilt;
  for (;;) {
    if (g_interrupted.load()) abandon();
    long n = decompress::zstream_read(decompressor_, copy_buffer_.get(), kCopySize);
    if (n <= 0) break;
    rebuilt.clear();
    bool valid = lines.feed(copy_buffer_.get(), static_cast<std::size_t>(n), rebuilt);
    if (!write_output(rebuilt.data(), rebuilt.size())) break;
    if (!valid) {
      std::fprintf(stderr, "%s: file \"%s\": Incorrect format for -D option\n", program(), input_name.c_str());
      abandon();
    }
  }
  return true;
}

bool Expander::expand_operand(const std::string& operand) {
  bool from_standard_input = operand.empty() || operand == "-";
  Source source;
  struct stat info {};
  write_error_ = false;
  output_fd_ = 1;
  if (from_standard_input) {
    source.fd = 0;
    source.name = kStandardInputName;
  } else {
    source.name = operand;
    // Not blocking: a FIFO named by mistake is refused below, not waited on.
    source.fd = rt::open_file(operand, O_RDONLY | O_NONBLOCK);
    if (source.fd < 0) {
      rt::error_message("%s", operand.c_str());
      return false;
    }
    bool usable = false;
    if (rt::stat_fd(source.fd, info) != 0)
      std::fprintf(stderr, "%s: can't stat file\n", program());
    else if (!S_ISREG(info.st_mode))
      std::fprintf(stderr, "%s: %s not a regular file: unchanged\n", program(), operand.c_str());
    else if (info.st_nlink > 1)
      std::fprintf(stderr, "%s: %s has %d other links: unchanged\n", program(), operand.c_str(),
                   static_cast<int>(info.st_nlink - 1));
    else
      usable = true;
    if (!usable) {
      rt::close_fd(source.fd);
      return false;
    }
  }
  // Members are decoded ahead only from a file: reading ahead from a pipe
  // would hold back what has arrived until much more has.
  bool regular = from_standard_input ? rt::stat_fd(source.fd, info) == 0 && S_ISREG(info.st_mode) : true;
  decompressor_.member_threads = regular ? member_threads_ : 0;
  bool in_place = !from_standard_input && !options_.to_standard_output;
  if (in_place && !open_temporary(operand)) {
    rt::close_fd(source.fd);
    return false;
  }

  int opened = decompress::zstream_open(decompressor_, [&](unsigned char* buffer, std::size_t size) -> long {
    if (g_interrupted.load()) abandon();
    if (source.next == source.end) {
      long got = rt::read_fd(source.fd, source.buffer.get(), kInputBuffer);
      if (got < 0) {
        rt::error_message("reading file \"%s\"", source.name.c_str());
        abandon();
      }
      source.next = 0;
      source.end = static_cast<std::size_t>(got);
      if (got == 0) return 0;
    }
    std::size_t n = std::min(size, source.end - source.next);
    std::memcpy(buffer, source.buffer.get() + source.next, n);
    source.next += n;
    return static_cast<long>(n);
  });
  auto report_library_error = [&] {
    const char* text = decompress::zstream_error(decompressor_);
    if (text == nullptr) return false;
    std::fprintf(stderr, "%s: %s: %s\n", program(), source.name.c_str(), text);
    return true;
  };
  if (opened == 0) {
    report_library_error();
    discard_temporary();
    if (!from_standard_input) rt::close_fd(source.fd);
    return false;
  }
  if (opened < 0) {
    report_library_error();
    abandon();
  }

  copy_expanded(source.name);
  decompress::zstream_close(decompressor_, 0);
  if (report_library_error()) abandon();

  bool ok = true;
  if (!from_standard_input && rt::close_fd(source.fd) != 0) {
    rt::error_message("%s", source.name.c_str());
    ok = false;
  }

  if (!temp_name_.empty()) {
    // The expanded file must be complete on the disk before it takes the
    // place of the compressed one.
    if (!write_error_ && rt::sync_fd(output_fd_) != 0) {
      write_error_ = true;
      write_errno_ = errno;
    }
    if (write_error_) {
      errno = write_errno_;
      rt::error_message("output file \"%s\"", temp_name_.c_str());
      discard_temporary();
      return false;
    }
    if (rt::copy_permission_bits(output_fd_, info) != 0) rt::error_message("%s", temp_name_.c_str());
    rt::copy_file_times(output_fd_, info);
    if (rt::close_fd(output_fd_) != 0) {
      output_fd_ = -1;
      rt::error_message("output file \"%s\"", temp_name_.c_str());
      rt::remove_file(temp_name_);
      temp_name_.clear();
      g_temp_in_use.store(false);
      return false;
    }
    output_fd_ = -1;
    if (g_interrupted.load()) abandon();
    if (rt::rename_file(temp_name_, operand) != 0) {
      rt::error_message("tempfile");
      rt::remove_file(temp_name_);
      ok = false;
    }
    temp_name_.clear();
    g_temp_in_use.store(false);
    output_fd_ = 1;
  } else if (write_error_) {
    errno = write_errno_;
    rt::error_message("output file \"[standard output]\"");
    ok = false;
  }
  if (ok && options_.verbose) std::fprintf(stderr, "uncompressed %s ...\n", source.name.c_str());
  return ok;
}

}  // namespace unshrink

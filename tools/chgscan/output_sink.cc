#include "output_sink.h"

#include <cerrno>

#include "runtime/file_system.h"

namespace chgscan {

OutputSink::OutputSink(Flush flush) : flush_(std::move(flush)), buffer_(std::make_unique_for_overwrite<char[]>(kBufferSize)) {}

OutputSink OutputSink::to_descriptor(int fd) {
  return OutputSink([fd, widened = false](std::string_view bytes) mutable {
    // Only output that fills the buffer is worth a wider pipe; a short
    // listing costs no extra system call.
    if (!widened && bytes.size() >= kBufferSize) {
      rt::widen_pipe(fd, kPipeCapacity);
      widened = true;
    }
    if (rt::write_fd(fd, bytes.data(), bytes.size()) < 0) throw OutputError{errno};
  });
}

void OutputSink::write(std::string_view text) {
  if (kBufferSize - used_ < text.size()) {
    flush();
    if (text.size() >= kBufferSize) {
      flush_(text);
      return;
    }
  }
  text.copy(buffer_.get() + used_, text.size());
  used_ += text.size();
}

void OutputSink::write_number(std::int64_t value) {
  char digits[24];
  char* end = digits + sizeof digits;
  char* p = end;
  bool negative = value < 0;
  // Works on the negative value so that the smallest int64 needs no special case.
  std::int64_t rest = negative ? value : -value;
  do {
    *--p = static_cast<char>('0' - rest % 10);
    rest /= 10;
  } while (rest != 0);
  if (negative) *--p = '-';
  write(std::string_view(p, static_cast<std::size_t>(end - p)));
}

void OutputSink::flush() {
  if (used_ == 0) return;
  flush_(std::string_view(buffer_.get(), used_));
  used_ = 0;
}

}  // namespace chgscan

#include "output_sink.h"

#include <array>
#include <cerrno>
#include <cstring>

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

namespace {

// "00" to "99": numbers are written two digits at a time.
constexpr auto kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int n = 0; n < 100; ++n) {
    pairs[static_cast<std::size_t>(2 * n)] = static_cast<char>('0' + n / 10);
    pairs[static_cast<std::size_t>(2 * n + 1)] = static_cast<char>('0' + n % 10);
  }
  return pairs;
}();

}  // namespace

char* format_number(char* out, std::int64_t value) {
  // Unsigned, so that the smallest int64 needs no special case.
  std::uint64_t rest = static_cast<std::uint64_t>(value);
  if (value < 0) {
    *out++ = '-';
    rest = 0 - rest;
  }
  char digits[kLongestNumber];
  char* end = digits + sizeof digits;
  char* p = end;
  while (rest >= 100) {
    p -= 2;
    std::memcpy(p, &kDigitPairs[2 * (rest % 100)], 2);
    rest /= 100;
  }
  if (rest >= 10) {
    p -= 2;
    std::memcpy(p, &kDigitPairs[2 * rest], 2);
  } else {
    *--p = static_cast<char>('0' + rest);
  }
  std::size_t length = static_cast<std::size_t>(end - p);
  std::memcpy(out, p, length);
  return out + length;
}

void OutputSink::write_number(std::int64_t value) { commit(format_number(reserve(kLongestNumber), value)); }

void OutputSink::flush() {
  if (used_ == 0) return;
  flush_(std::string_view(buffer_.get(), used_));
  used_ = 0;
}

}  // namespace chgscan

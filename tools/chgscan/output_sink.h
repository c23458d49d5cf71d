#pragma once
// Buffered output. The bytes go to a flush function: standard output in the
// program, a string in tests.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace chgscan {

// Writing the output failed; errno value of the failed write.
struct OutputError {
  int error_number = 0;
};

// Writes `value` in decimal at `out` (at most kLongestNumber characters);
// returns the end of what was written.
constexpr std::size_t kLongestNumber = 20;
char* format_number(char* out, std::int64_t value);

class OutputSink {
 public:
  using Flush = std::function<void(std::string_view)>;
  // The buffer starts small, as short output needs, and grows once it was
  // filled: large writes keep a pipe's reader busy with fewer turns.
  static constexpr std::size_t kBufferSize = 64 * 1024;
  static constexpr std::size_t kLargeBufferSize = 256 * 1024;
  // What a pipe on the output is widened to once the output passes
  // kBufferSize: with the host's usual 64 KiB every write waits for the reader
  // to drain the pipe, and the two processes take turns instead of running
  // side by side. A megabyte is the most an ordinary user may ask for.
  static constexpr std::size_t kPipeCapacity = std::size_t{1} << 20;

  explicit OutputSink(Flush flush);
  // A sink that writes to a descriptor and throws OutputError when it fails.
  static OutputSink to_descriptor(int fd);

  void put(char c) {
    if (used_ == capacity_) make_room();
    buffer_[used_++] = c;
  }
  void write(std::string_view text);
  void write_number(std::int64_t value);
  void flush();

  // Room for `size` (at most kBufferSize) characters written in place and
  // then handed back with commit(end of what was written).
  char* reserve(std::size_t size) {
    if (capacity_ - used_ < size) make_room();
    return buffer_.get() + used_;
  }
  void commit(const char* end) { used_ = static_cast<std::size_t>(end - buffer_.get()); }

 private:
  // Flushes a buffer that has no room left, and grows it the first time.
  void make_room();

  Flush flush_;
  std::unique_ptr<char[]> buffer_;  // not cleared: only what is written is touched
  std::size_t capacity_ = kBufferSize;
  std::size_t used_ = 0;
};

}  // namespace chgscan

#pragma once
#include <cstddef>
#include <functional>
#include <vector>

namespace decompress {

// Reads up to `size` bytes of compressed input into `buffer`: a positive
// count (possibly fewer than asked), 0 at the end of the input, or a
// negative value on a read error.
using InputCallback = std::function<long(unsigned char* buffer, std::size_t size)>;

// Compressed input pulled through the callback in pieces, with the bytes
// not yet consumed kept at [next(), end()).
class InputSource {
 public:
  // How many bytes each refill asks the callback for.
  static constexpr std::size_t kRefillSize = 4096;
  // Bytes past end() that may be read (never used) by 8-byte loads.
  static constexpr std::size_t kSlack = 16;

  explicit InputSource(InputCallback callback);

  // Keeps the unconsumed bytes and asks the callback for more. False when
  // nothing was added: the input has ended (or failed, see failed()).
  bool refill();

  // One byte, or -1 when the input has ended.
  int next_byte() {
    if (next_ == end_ && !refill()) return -1;
    return *next_++;
  }

  const unsigned char* next() const { return next_; }
  const unsigned char* end() const { return end_; }
  void advance(std::size_t n) { next_ += n; }
  std::size_t available() const { return static_cast<std::size_t>(end_ - next_); }
  bool ended() const { return ended_; }
  bool failed() const { return failed_; }

 private:
  InputCallback callback_;
  std::vector<unsigned char> buffer_;
  const unsigned char* next_;
  const unsigned char* end_;
  bool ended_ = false;
  bool failed_ = false;
};

}  // namespace decompress

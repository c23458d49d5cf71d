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
// not yet consumed kept at [next(), end()). It can also stand over bytes
// already in memory, which are then the whole input.
class InputSource {
 public:
  // How many bytes each refill asks the callback for.
  static constexpr std::size_t kRefillSize = 4096;
  // Bytes past end() that may be read (never used) by 8-byte loads.
  static constexpr std::size_t kSlack = 16;
  // Consumed bytes that stay in the buffer just before next(), for unread.
  static constexpr std::size_t kKeptBehind = 8;

  explicit InputSource(InputCallback callback);
  // Over data[0 .. size), of which kSlack more bytes must be readable;
  // there is no callback then.
  InputSource(const unsigned char* data, std::size_t size);

  // For an input over bytes in memory: makes it the input over
  // data[0 .. size) (see the constructor).
  void reset(const unsigned char* data, std::size_t size);

  // Keeps the unconsumed bytes and asks the callback for more. False when
  // nothing was added: the input has ended (or failed, see failed()).
  bool refill();

  // Reads until `size` unconsumed bytes are in the buffer or the input has
  // ended. The bytes stay where they are until the next refill.
  void read_ahead(std::size_t size);

  // Steps back over the last n consumed bytes (n at most kKeptBehind).
  void unread(std::size_t n) { next_ -= n; }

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
  // Moves the unconsumed bytes, with those kept behind them, to the front
  // of a buffer with room for `room` more, and returns where they go.
  unsigned char* make_room(std::size_t room);
  // Asks the callback for up to `size` bytes at `to`; 0 once the input
  // has ended or failed.
  std::size_t pull(unsigned char* to, std::size_t size);

  InputCallback callback_;
  std::vector<unsigned char> buffer_;
  const unsigned char* next_;
  const unsigned char* end_;
  bool ended_ = false;
  bool failed_ = false;
};

}  // namespace decompress

/*
 * Keeps unconsumed input between next_ and end_, over the object's own buffer or a caller's
 * memory. With a callback, refill() and read_ahead() have make_room() slide those bytes to the
 * front, then pull() adds more after them. Either call may move the bytes, so pointers from next()
 * must be fetched again.
 */
#include "input_source.h"

#include <algorithm>
#include <cstring>

namespace decompress {

// Room for the bytes kept behind, fewer than kRefillSize kept bytes plus
// one refill, and the slack.
InputSource::InputSource(InputCallback callback)
    : callback_(std::move(callback)), buffer_(kKeptBehind + 2 * kRefillSize + kSlack) {
  next_ = end_ = buffer_.data() + kKeptBehind;
}

InputSource::InputSource(const unsigned char* data, std::size_t size) { reset(data, size); }

void InputSource::reset(const unsigned char* data, std::size_t size) {
  next_ = data;
  end_ = data + size;
  ended_ = failed_ = false;
}

unsigned char* InputSource::make_room(std::size_t room) {
  std::size_t kept = available();
  // Right after a move, unread(3) leaves next_ at offset 5, with just 5 bytes behind it to keep.
  std::size_t behind = std::min(kKeptBehind, static_cast<std::size_t>(next_ - buffer_.data()));
  std::size_t needed = kKeptBehind + kept + room + kSlack;
  // A refill needs at most 8 + 4095 + 4096 + 16 = 8215 of the initial 8216 bytes; a read_ahead()
  // beyond 8192 grows the buffer.
  if (buffer_.size() < needed) {
    std::vector<unsigned char> bigger(needed);
    std::memcpy(bigger.data() + kKeptBehind - behind, next_ - behind, behind + kept);
    buffer_.swap(bigger);
  } else if (next_ != buffer_.data() + kKeptBehind) {
    std::memmove(buffer_.data() + kKeptBehind - behind, next_ - behind, behind + kept);
  }
  next_ = buffer_.data() + kKeptBehind;
  end_ = next_ + kept;
  return buffer_.data() + kKeptBehind + kept;
}

std::size_t InputSource::pull(unsigned char* to, std::size_t size) {
  long got = callback_(to, size);
  if (got <= 0) {
    ended_ = true;
    failed_ = got < 0;
    return 0;
  }
  // A larger count would push end_ past the room made.
  return std::min(static_cast<std::size_t>(got), size);
}

bool InputSource::refill() {
  if (ended_) return false;
  if (!callback_) {  // bytes in memory: they are all there is
    ended_ = true;
    return false;
  }
  if (available() >= kRefillSize) return true;  // nothing to do: plenty is there
  std::size_t got = pull(make_room(kRefillSize), kRefillSize);
  end_ += got;
  return got > 0;
}

void InputSource::read_ahead(std::size_t size) {
  if (ended_ || !callback_ || available() >= size) return;
  unsigned char* to = make_room(size - available());
  // Taken after make_room(), which changes next_.
  for (const unsigned char* limit = next_ + size; to < limit;) {
    std::size_t got = pull(to, static_cast<std::size_t>(limit - to));
    if (got == 0) break;
    end_ = to += got;
  }
}

}  // namespace decompress

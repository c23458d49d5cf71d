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
  in_memory_ = true;
  ended_ = failed_ = false;
}

unsigned char* InputSource::make_room(std::size_t room) {
  std::size_t kept = available();
  std::size_t behind = std::min(kKeptBehind, static_cast<std::size_t>(next_ - buffer_.data()));
  std::size_t needed = kKeptBehind + kept + room + kSlack;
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

bool InputSource::refill() {
  if (ended_) return false;
  if (in_memory_ || !callback_) {
    ended_ = true;
    return false;
  }
  if (available() >= kRefillSize) return true;  // nothing to do: plenty is there
  unsigned char* to = make_room(kRefillSize);
  long got = callback_(to, kRefillSize);
  if (got <= 0) {
    ended_ = true;
    failed_ = got < 0;
    return false;
  }
  end_ += std::min(static_cast<std::size_t>(got), kRefillSize);
  return true;
}

void InputSource::read_ahead(std::size_t size) {
  if (ended_ || in_memory_ || !callback_ || available() >= size) return;
  unsigned char* to = make_room(size - available());
  const unsigned char* limit = next_ + size;
  while (to < limit) {
    long got = callback_(to, static_cast<std::size_t>(limit - to));
    if (got <= 0) {
      ended_ = true;
      failed_ = got < 0;
      break;
    }
    to += std::min(static_cast<std::size_t>(got), static_cast<std::size_t>(limit - to));
    end_ = to;
  }
}

}  // namespace decompress

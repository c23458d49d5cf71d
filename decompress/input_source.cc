#include "input_source.h"

#include <cstring>

namespace decompress {

// Room for fewer than kRefillSize kept bytes plus one refill, and the slack.
InputSource::InputSource(InputCallback callback)
    : callback_(std::move(callback)), buffer_(2 * kRefillSize + kSlack) {
  next_ = end_ = buffer_.data();
}

bool InputSource::refill() {
  if (ended_) return false;
  std::size_t kept = available();
  unsigned char* base = buffer_.data();
  if (kept >= kRefillSize) return true;  // nothing to do: plenty is there
  if (next_ != base) std::memmove(base, next_, kept);
  next_ = base;
  end_ = base + kept;
  long got = callback_ ? callback_(base + kept, kRefillSize) : 0;
  if (got <= 0) {
    ended_ = true;
    failed_ = got < 0;
    return false;
  }
  if (static_cast<std::size_t>(got) > kRefillSize) got = static_cast<long>(kRefillSize);
  end_ = base + kept + got;
  return true;
}

}  // namespace decompress

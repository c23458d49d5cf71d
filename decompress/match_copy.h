#pragma once
// Copies of earlier output, as deflate matches and LZW strings need them:
// word-sized steps where the source lies far enough back, byte by byte for
// short periods. The output buffer must have 15 bytes of room past the end.
#include <cstddef>
#include <cstring>

namespace decompress {

// Copies `length` bytes from `distance` back (distance >= 1) and returns the
// end of the copy; may write up to 15 bytes past it.
inline unsigned char* copy_match(unsigned char* out, std::size_t length, std::size_t distance) {
  unsigned char* end = out + length;
  const unsigned char* src = out - distance;
  if (distance >= 16) {
    do {
      std::memcpy(out, src, 16);
      out += 16;
      src += 16;
    } while (out < end);
  } else if (distance >= 8) {
    do {
      std::memcpy(out, src, 8);
      out += 8;
      src += 8;
    } while (out < end);
  } else if (distance == 1) {
    std::memset(out, *src, length);
  } else {
    // Short period: repeat the pattern byte by byte.
    while (out < end) *out++ = *src++;
  }
  return end;
}

}  // namespace decompress

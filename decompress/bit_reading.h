#pragma once
// Pieces of reading a least-significant-bit-first bit stream, shared by
// the deflate and LZW decoders.
#include <cstdint>
#include <cstring>

namespace decompress {

// Eight bytes at p, unaligned, the first in the low bits (the hosts this
// builds for are little-endian).
inline std::uint64_t load64(const unsigned char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// The low n bits of v (n below 64).
inline std::uint64_t low_bits(std::uint64_t v, unsigned n) { return v & ((std::uint64_t{1} << n) - 1); }

}  // namespace decompress

#include "crc32.h"

#include <array>
#include <cstring>

#include "cpu_features.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define CRC32_HAVE_CLMUL 1
#endif

namespace decompress {
namespace {

// Eight tables for slicing-by-8: table[k][b] is the CRC of byte b followed
// by k zero bytes, so eight input bytes fold in with eight look-ups.
using Tables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr Tables make_tables() {
  Tables t{};
  for (std::uint32_t b = 0; b < 256; ++b) {
    std::uint32_t c = b;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[0][b] = c;
  }
  for (std::size_t k = 1; k < 8; ++k)
    for (std::size_t b = 0; b < 256; ++b) t[k][b] = (t[k - 1][b] >> 8) ^ t[0][t[k - 1][b] & 0xFF];
  return t;
}

constexpr Tables kTables = make_tables();

// Slicing-by-8 on the inverted register.
std::uint32_t crc32_tables(std::uint32_t c, const unsigned char* data, std::size_t size) {
  while (size >= 8) {
    std::uint32_t lo, hi;
    std::memcpy(&lo, data, 4);
    std::memcpy(&hi, data + 4, 4);
    lo ^= c;
    c = kTables[7][lo & 0xFF] ^ kTables[6][(lo >> 8) & 0xFF] ^ kTables[5][(lo >> 16) & 0xFF] ^
        kTables[4][lo >> 24] ^ kTables[3][hi & 0xFF] ^ kTables[2][(hi >> 8) & 0xFF] ^
        kTables[1][(hi >> 16) & 0xFF] ^ kTables[0][hi >> 24];
    data += 8;
    size -= 8;
  }
  while (size-- > 0) c = kTables[0][(c ^ *data++) & 0xFF] ^ (c >> 8);
  return c;
}

#ifdef CRC32_HAVE_CLMUL
// One lane moved 128 (or 512) bits forward and added to the next data.
__attribute__((target("pclmul,sse4.1"))) inline __m128i fold(__m128i x, __m128i k, __m128i next) {
  __m128i lo = _mm_clmulepi64_si128(x, k, 0x00);
  __m128i hi = _mm_clmulepi64_si128(x, k, 0x11);
  return _mm_xor_si128(_mm_xor_si128(hi, lo), next);
}

// Powers of x modulo the polynomial, bit-reflected, in the pairs a lane
// is folded with: x^(D+32) and x^(D-32) for a distance of D bits.
constexpr long long kFold128[2] = {0x01751997d0, 0x00ccaa009e};
constexpr long long kFold512[2] = {0x0154442bd4, 0x01c6e41596};
constexpr long long kFold1024[2] = {0x01e88ef372, 0x014a7fe880};

// The last step of the folding: one lane, with the 16-byte blocks of
// `size` bytes still to come folded in, reduced to 32 bits by Barrett
// reduction.
__attribute__((target("pclmul,sse4.1"))) std::uint32_t finish_folding(__m128i x1, const unsigned char* data,
                                                                      std::size_t size) {
  const __m128i k3k4 = _mm_set_epi64x(kFold128[1], kFold128[0]);
  // x^64, and the polynomial with its Barrett constant.
  const __m128i k5k0 = _mm_set_epi64x(0, 0x0163cd6124);
  const __m128i poly = _mm_set_epi64x(0x01f7011641, 0x01db710641);
  while (size >= 16) {
    x1 = fold(x1, k3k4, _mm_loadu_si128(reinterpret_cast<const __m128i*>(data)));
    data += 16;
    size -= 16;
  }

  // 128 bits to 64.
  const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
  __m128i x = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, k3k4, 0x10));
  __m128i t = _mm_srli_si128(x, 4);
  x = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x, low32), k5k0, 0x00), t);
  // Barrett reduction to 32 bits.
  t = _mm_clmulepi64_si128(_mm_and_si128(x, low32), poly, 0x10);
  t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), poly, 0x00);
  x = _mm_xor_si128(x, t);
  return static_cast<std::uint32_t>(_mm_extract_epi32(x, 1));
}

// Carry-less multiplication folding (Intel, "Fast CRC Computation for
// Generic Polynomials Using PCLMULQDQ"): four 128-bit lanes are folded
// forward 64 bytes at a time, then into one lane, then reduced to 32 bits.
// `size` is a multiple of 16 and at least 64; the register is the
// inverted CRC.
__attribute__((target("pclmul,sse4.1"))) std::uint32_t crc32_folding(std::uint32_t crc,
                                                                      const unsigned char* data,
                                                                      std::size_t size) {
  const __m128i k1k2 = _mm_set_epi64x(kFold512[1], kFold512[0]);
  const __m128i k3k4 = _mm_set_epi64x(kFold128[1], kFold128[0]);
  auto load = [](const unsigned char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };

  __m128i x1 = _mm_xor_si128(load(data), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i x2 = load(data + 16), x3 = load(data + 32), x4 = load(data + 48);
  data += 64;
  size -= 64;
  while (size >= 64) {
    x1 = fold(x1, k1k2, load(data));
    x2 = fold(x2, k1k2, load(data + 16));
    x3 = fold(x3, k1k2, load(data + 32));
    x4 = fold(x4, k1k2, load(data + 48));
    data += 64;
    size -= 64;
  }
  x1 = fold(x1, k3k4, x2);
  x1 = fold(x1, k3k4, x3);
  x1 = fold(x1, k3k4, x4);
  return finish_folding(x1, data, size);
}

__attribute__((target("avx2,vpclmulqdq"))) inline __m256i load_wide(const unsigned char* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Two lanes at once.
__attribute__((target("avx2,vpclmulqdq"))) inline __m256i fold_wide(__m256i x, __m256i k, __m256i next) {
  __m256i lo = _mm256_clmulepi64_epi128(x, k, 0x00);
  __m256i hi = _mm256_clmulepi64_epi128(x, k, 0x11);
  return _mm256_xor_si256(_mm256_xor_si256(hi, lo), next);
}

// The same on 256-bit registers: eight 128-bit lanes, 128 bytes a step.
// `size` is a multiple of 16 and at least 128.
__attribute__((target("pclmul,sse4.1,avx2,vpclmulqdq"))) std::uint32_t crc32_folding_wide(
    std::uint32_t crc, const unsigned char* data, std::size_t size) {
  const __m256i k = _mm256_set_epi64x(kFold1024[1], kFold1024[0], kFold1024[1], kFold1024[0]);
  const __m128i k3k4 = _mm_set_epi64x(kFold128[1], kFold128[0]);
  __m256i y1 = _mm256_xor_si256(load_wide(data), _mm256_set_epi32(0, 0, 0, 0, 0, 0, 0, static_cast<int>(crc)));
  __m256i y2 = load_wide(data + 32), y3 = load_wide(data + 64), y4 = load_wide(data + 96);
  data += 128;
  size -= 128;
  while (size >= 128) {
    y1 = fold_wide(y1, k, load_wide(data));
    y2 = fold_wide(y2, k, load_wide(data + 32));
    y3 = fold_wide(y3, k, load_wide(data + 64));
    y4 = fold_wide(y4, k, load_wide(data + 96));
    data += 128;
    size -= 128;
  }
  // The eight lanes into one, in the order of the data.
  __m128i x1 = _mm256_castsi256_si128(y1);
  x1 = fold(x1, k3k4, _mm256_extracti128_si256(y1, 1));
  for (__m256i y : {y2, y3, y4}) {
    x1 = fold(x1, k3k4, _mm256_castsi256_si128(y));
    x1 = fold(x1, k3k4, _mm256_extracti128_si256(y, 1));
  }
  return finish_folding(x1, data, size);
}

#endif

}  // namespace

std::uint32_t crc32_update(std::uint32_t crc, const unsigned char* data, std::size_t size) {
  std::uint32_t c = ~crc;
#ifdef CRC32_HAVE_CLMUL
  if (size >= 64 && cpu_has_clmul()) {
    std::size_t bulk = size & ~std::size_t{15};
    c = bulk >= 256 && cpu_has_wide_clmul() ? crc32_folding_wide(c, data, bulk) : crc32_folding(c, data, bulk);
    data += bulk;
    size -= bulk;
  }
#endif
  return ~crc32_tables(c, data, size);
}

std::uint32_t crc32_update_portable(std::uint32_t crc, const unsigned char* data, std::size_t size) {
  return ~crc32_tables(~crc, data, size);
}

}  // namespace decompress

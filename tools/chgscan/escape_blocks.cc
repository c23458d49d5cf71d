#include "escape_blocks.h"

#include <cstdint>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace chgscan {

#if defined(__x86_64__)

// Asked of the processor directly: the compiler's own feature test sets
// itself up at start-up, which every run would pay for, and the
// instruction that asks is slow under a hypervisor.
bool have_escape_blocks() {
  unsigned eax, ebx, ecx, edx;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
  constexpr unsigned kPopcnt = 1u << 23, kOsSavesRegisters = 1u << 27;
  if ((ecx & kPopcnt) == 0 || (ecx & kOsSavesRegisters) == 0) return false;
  // The system saves the vector, mask and upper 512-bit registers.
  unsigned saved_low, saved_high;
  __asm__("xgetbv" : "=a"(saved_low), "=d"(saved_high) : "c"(0));
  constexpr unsigned kSavedState = 0xE6;
  if ((saved_low & kSavedState) != kSavedState) return false;
  if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return false;
  constexpr unsigned kAvx512f = 1u << 16, kBmi2 = 1u << 8, kAvx512bw = 1u << 30, kAvx512vl = 1u << 31;
  constexpr unsigned kAvx512vbmi2 = 1u << 6;  // in ecx
  constexpr unsigned kNeeded = kAvx512f | kBmi2 | kAvx512bw | kAvx512vl;
  return (ebx & kNeeded) == kNeeded && (ecx & kAvx512vbmi2) != 0;
}

// Each byte is spread to four: its lead (itself when printable, else the
// backslash) and its three octal digits; the digits of printable bytes are
// then squeezed out.
__attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi2,bmi2,popcnt"))) char* escape_blocks(
    const unsigned char* bytes, std::size_t count, char* out) {
  const __m128i digit_zero = _mm_set1_epi8('0');
  const __m128i low_three = _mm_set1_epi8(7);
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i space = _mm_set1_epi8(32);
  const __m128i tilde = _mm_set1_epi8(126);
  // The lead of every byte is kept; the digits (bits 1 to 3 of each
  // byte's nibble of the mask) of the escaped ones.
  constexpr std::uint64_t kLeads = 0x1111111111111111;
  constexpr std::uint64_t kFirstDigits = 0x2222222222222222;
  for (std::size_t at = 0; at < count; at += kEscapeBlock) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
    __mmask16 printable = _mm_cmpge_epu8_mask(x, space) & _mm_cmple_epu8_mask(x, tilde);
    // 16-bit shifts: the mask drops what the neighbouring byte shifted in.
    __m128i high = _mm_add_epi8(_mm_and_si128(_mm_srli_epi16(x, 6), _mm_set1_epi8(3)), digit_zero);
    __m128i middle = _mm_add_epi8(_mm_and_si128(_mm_srli_epi16(x, 3), low_three), digit_zero);
    __m128i low = _mm_add_epi8(_mm_and_si128(x, low_three), digit_zero);
    __m128i lead = _mm_mask_blend_epi8(printable, backslash, x);
    __m128i lead_high_lo = _mm_unpacklo_epi8(lead, high);
    __m128i lead_high_hi = _mm_unpackhi_epi8(lead, high);
    __m128i middle_low_lo = _mm_unpacklo_epi8(middle, low);
    __m128i middle_low_hi = _mm_unpackhi_epi8(middle, low);
    __m512i spread = _mm512_castsi128_si512(_mm_unpacklo_epi16(lead_high_lo, middle_low_lo));
    spread = _mm512_inserti32x4(spread, _mm_unpackhi_epi16(lead_high_lo, middle_low_lo), 1);
    spread = _mm512_inserti32x4(spread, _mm_unpacklo_epi16(lead_high_hi, middle_low_hi), 2);
    spread = _mm512_inserti32x4(spread, _mm_unpackhi_epi16(lead_high_hi, middle_low_hi), 3);
    std::uint64_t escaped = static_cast<std::uint16_t>(~printable);
    std::uint64_t keep = kLeads | _pdep_u64(escaped, kFirstDigits) * 7;
    _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(keep, spread));
    out += _mm_popcnt_u64(keep);
  }
  return out;
}

#else

bool have_escape_blocks() { return false; }
char* escape_blocks(const unsigned char*, std::size_t, char* out) { return out; }

#endif

}  // namespace chgscan

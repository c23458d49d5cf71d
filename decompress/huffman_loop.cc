#include "huffman_loop.h"

#include <cstring>

#include "bit_reading.h"
#include "cpu_features.h"
#include "huffman_table.h"
#include "match_copy.h"

namespace decompress {
namespace {

// A length or distance: the base plus the extra bits that follow the
// codeword in `saved`, the bit buffer as it was before the symbol.
inline unsigned symbol_value(std::uint32_t e, std::uint64_t saved) {
  return entry::value(e) + static_cast<unsigned>(low_bits(saved, e & 63) >> entry::length(e));
}

inline void copy16(unsigned char* to, const unsigned char* from) { std::memcpy(to, from, 16); }

// Most matches are shorter than 33 bytes: two 16-byte steps without a
// test between them cover those, so the branch that ends the copy is only
// met by the long ones. Short distances go the general way.
inline unsigned char* copy_match_in_loop(unsigned char* out, unsigned length, unsigned distance) {
  if (distance < 16) return copy_match(out, length, distance);
  unsigned char* end = out + length;
  const unsigned char* src = out - distance;
  copy16(out, src);
  copy16(out + 16, src + 16);
  for (out += 32, src += 32; out < end; out += 16, src += 16) copy16(out, src);
  return end;
}

// Written once, compiled for the baseline and for processors with BMI2,
// whose shifts and masks by a variable count take one instruction each.
[[gnu::always_inline]] inline LoopStop huffman_loop(HuffmanLoop& s) {
  constexpr std::uint64_t kLiteralMask = (1u << kLiteralBits) - 1;
  constexpr std::uint64_t kDistanceMask = (1u << kDistanceBits) - 1;
  const std::uint32_t* const lit = s.literals;
  const std::uint32_t* const dist = s.distances;
  const unsigned char* const in_end = s.in_end;
  unsigned char* const out_end = s.out_end;
  const unsigned char* const floor = s.floor;
  std::uint64_t bits = s.bits;
  unsigned count = s.count;
  const unsigned char* in = s.in;
  unsigned char* out = s.out;
  LoopStop stop = LoopStop::kRoom;

  // Only the low byte of `count` is the count: a symbol takes its whole
  // entry off it, which saves masking the entry and cannot borrow from
  // above, since no symbol takes more bits than the buffer holds.
  // Tops the buffer up to 56 bits or more with one unaligned load.
  auto refill = [&] {
    bits |= load64(in) << (count & 63);
    in += 7 - ((count >> 3) & 7);
    count |= 56;
  };
  auto consume = [&](std::uint32_t e) {
    bits >>= e & 63;
    count -= e;
  };
  auto subentry = [&](const std::uint32_t* table, std::uint32_t e, unsigned main_bits) {
    return table[entry::value(e) + low_bits(bits >> main_bits, entry::subtable_bits(e))];
  };

  if (in_end - in < static_cast<std::ptrdiff_t>(kLoopInput) || out >= out_end) return stop;
  refill();
  // The next symbol's entry is looked up as soon as its bits are known, so
  // that the load overlaps the work on the current one; a refill keeps it
  // valid, since it only adds bits above those it was looked up with.
  std::uint32_t e = lit[bits & kLiteralMask];
  do {
    refill();
    if (e & entry::kLiteral) {
      // A codeword takes at most 15 bits: three literals fit into the 56,
      // and after two the 26 left still hold a length symbol.
      consume(e);
      out[0] = static_cast<unsigned char>(entry::value(e));
      e = lit[bits & kLiteralMask];
      if (!(e & entry::kLiteral)) {
        out += 1;
      } else {
        consume(e);
        out[1] = static_cast<unsigned char>(entry::value(e));
        e = lit[bits & kLiteralMask];
        if (!(e & entry::kLiteral)) {
          out += 2;
        } else {
          consume(e);
          out[2] = static_cast<unsigned char>(entry::value(e));
          out += 3;
          e = lit[bits & kLiteralMask];
          continue;
        }
      }
    }
    if (e & entry::kExceptional) [[unlikely]] {
      if (e & entry::kSubtable) {
        e = subentry(lit, e, kLiteralBits);
        if (e & entry::kLiteral) {
          consume(e);
          *out++ = static_cast<unsigned char>(entry::value(e));
          e = lit[bits & kLiteralMask];
          continue;
        }
      }
      if (e & entry::kExceptional) {
        if (e & entry::kInvalid) {
          stop = LoopStop::kCorrupt;
          break;
        }
        consume(e);
        stop = LoopStop::kEndOfBlock;
        break;
      }
    }
    std::uint64_t saved = bits;
    consume(e);
    unsigned length = symbol_value(e, saved);

    refill();
    std::uint32_t d = dist[bits & kDistanceMask];
    if (d & entry::kExceptional) [[unlikely]] {
      if (d & entry::kSubtable) d = subentry(dist, d, kDistanceBits);
      if (d & entry::kInvalid) {
        stop = LoopStop::kCorrupt;
        break;
      }
    }
    saved = bits;
    consume(d);
    unsigned distance = symbol_value(d, saved);
    e = lit[bits & kLiteralMask];
    if (distance > static_cast<std::size_t>(out - floor)) {
      stop = LoopStop::kCorrupt;  // reaches before the start of the data
      break;
    }
    out = copy_match_in_loop(out, length, distance);
  } while (in_end - in >= static_cast<std::ptrdiff_t>(kLoopInput) && out < out_end);

  s.bits = bits;
  s.count = count & 0xFF;
  s.in = in;
  s.out = out;
  return stop;
}

LoopStop huffman_loop_baseline(HuffmanLoop& s) { return huffman_loop(s); }

#if defined(__x86_64__)
__attribute__((target("bmi2"))) LoopStop huffman_loop_bmi2(HuffmanLoop& s) { return huffman_loop(s); }
#endif

}  // namespace

LoopStop run_huffman_loop(HuffmanLoop& state) {
#if defined(__x86_64__)
  static const auto loop = cpu_has_bmi2() ? huffman_loop_bmi2 : huffman_loop_baseline;
  return loop(state);
#else
  return huffman_loop_baseline(state);
#endif
}

}  // namespace decompress

#pragma once
#include <cstdint>
#include <vector>

namespace decompress {

// Look-up tables for the prefix codes of deflate (RFC 1951 3.2.2). The
// next `main_bits` bits of the stream (least significant first) index the
// main table; codes longer than that continue in a subtable.
//
// Entry layout, chosen so that the decoder needs one look-up per symbol:
//   bits 0-7   bits the symbol takes from the stream: its codeword and,
//              for a length or distance, the extra bits after it
//   bits 8-11  length of the codeword alone; for a subtable link, the
//              number of bits that index the subtable
//   bits 12-15 kind (below)
//   bits 16-31 literal value, base length or distance, or subtable offset
// So a length or distance is value + ((bits & mask(bits 0-7)) >> bits 8-11).
namespace entry {
constexpr std::uint32_t kLiteral = 1u << 12;
constexpr std::uint32_t kEndOfBlock = 2u << 12;
constexpr std::uint32_t kSubtable = 4u << 12;
constexpr std::uint32_t kInvalid = 8u << 12;  // no codeword, or a reserved symbol
constexpr std::uint32_t kKindMask = 15u << 12;
// Anything but a literal, a length or a distance.
constexpr std::uint32_t kExceptional = kEndOfBlock | kSubtable | kInvalid;

inline unsigned bits(std::uint32_t e) { return e & 0xFF; }
inline unsigned length(std::uint32_t e) { return (e >> 8) & 15; }
inline unsigned subtable_bits(std::uint32_t e) { return (e >> 8) & 15; }
inline unsigned extra(std::uint32_t e) { return bits(e) - length(e); }
inline unsigned value(std::uint32_t e) { return e >> 16; }
}  // namespace entry

enum class BuildResult { kComplete, kIncomplete, kOverSubscribed };

// Builds `table` for code lengths lengths[0..count) (count at most 288,
// main_bits at most 12), where symbol s decodes to symbol_entries[s] (its
// kind, value and, in bits 0-7, its extra bits). A length of 0 means the
// symbol has no codeword. Incomplete codes are built too, with their
// unused codewords marked invalid; over-subscribed ones are not. `table`
// grows to what a code needs and is not shrunk: entries past those the
// code reaches are left as they were.
BuildResult build_huffman_table(const std::uint8_t* lengths, unsigned count,
                                const std::uint32_t* symbol_entries, unsigned main_bits,
                                std::vector<std::uint32_t>& table);

// The symbol entries of the three deflate alphabets.
const std::uint32_t* literal_length_entries();  // 288 symbols
const std::uint32_t* distance_entries();        // 32 symbols
const std::uint32_t* code_length_entries();     // 19 symbols

}  // namespace decompress

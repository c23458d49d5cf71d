/*
 * Turns the code lengths of a deflate block (RFC 1951) into a two-level decoding table. The next
 * main_bits of input index the main part; a longer code finds a link there to a subtable indexed
 * by its remaining bits. Symbol entries prepared once for each alphabet carry base values and
 * extra-bit counts, and the builder adds each code's length to them.
 */
#include "huffman_table.h"

#include <array>

namespace decompress {
namespace {

constexpr unsigned kMaxCodeLength = 15;
constexpr unsigned kMaxMainBits = 12;

std::uint32_t make_entry(std::uint32_t kind, unsigned extra, unsigned value) {
  // The low byte stays zero for the code length. Length symbol 266, with base 13 and one extra
  // bit, becomes 0x000D0100.
  return kind | (extra << 8) | (value << 16);
}

struct Alphabets {
  std::array<std::uint32_t, 288> literal_length{};
  std::array<std::uint32_t, 32> distance{};
  std::array<std::uint32_t, 19> code_length{};

  Alphabets() {
    // RFC 1951 3.2.5: length symbols 257-285 and distance symbols 0-29.
    static constexpr unsigned kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,
                                                 15, 17, 19, 23, 27, 31, 35, 43, 51,  59,
                                                 67, 83, 99, 115, 131, 163, 195, 227, 258};
    static constexpr unsigned kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    static constexpr unsigned kDistanceBase[30] = {
        1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
        193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
    static constexpr unsigned kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
    for (unsigned s = 0; s < 256; ++s) literal_length[s] = make_entry(entry::kLiteral, 0, s);
    literal_length[256] = make_entry(entry::kEndOfBlock, 0, 0);
    for (unsigned s = 257; s < 286; ++s)
      literal_length[s] = make_entry(0, kLengthExtra[s - 257], kLengthBase[s - 257]);
    // The fixed code assigns codewords to these two symbols, but they may not occur in data; the
    // same goes for distances 30 and 31.
    literal_length[286] = literal_length[287] = entry::kInvalid;
    for (unsigned s = 0; s < 30; ++s) distance[s] = make_entry(0, kDistanceExtra[s], kDistanceBase[s]);
    distance[30] = distance[31] = entry::kInvalid;
    for (unsigned s = 0; s < 19; ++s) code_length[s] = make_entry(entry::kLiteral, 0, s);
  }
};

const Alphabets& alphabets() {
  // Built on the first call and kept, so the pointers handed out below stay valid while the
  // program runs.
  static const Alphabets a;
  return a;
}

// Deflate sends a codeword from its top bit on, while the table is indexed from the low bit up.
// Code 110 becomes 011.
unsigned reverse_bits(unsigned code, unsigned length) {
  unsigned r = 0;
  for (unsigned i = 0; i < length; ++i) {
    r = (r << 1) | (code & 1);
    code >>= 1;
  }
  return r;
}

}  // namespace

const std::uint32_t* literal_length_entries() { return alphabets().literal_length.data(); }
const std::uint32_t* distance_entries() { return alphabets().distance.data(); }
const std::uint32_t* code_length_entries() { return alphabets().code_length.data(); }

// Lengths may be at most 15 and count at most 288, the sizes of the arrays here. An incomplete
// code still gets its table, with the unused slots marked kInvalid; over-subscribed lengths return
// before the table is touched.
BuildResult build_huffman_table(const std::uint8_t* lengths, unsigned count,
                                const std::uint32_t* symbol_entries, unsigned main_bits,
                                std::vector<std::uint32_t>& table) {
  std::array<unsigned, kMaxCodeLength + 1> length_count{};
  for (unsigned s = 0; s < count; ++s) ++length_count[lengths[s]];
  // Length 0 marks an unused symbol and must not shift the first codes computed below.
  length_count[0] = 0;

  // Code space left after each length: negative means over-subscribed.
  int left = 1;
  for (unsigned len = 1; len <= kMaxCodeLength; ++len) {
    // Lengths 1, 2, 2 leave 1 and then 0, a complete code; three codes of length 1 give -1.
    left = 2 * left - static_cast<int>(length_count[len]);
    if (left < 0) return BuildResult::kOverSubscribed;
  }

  // First canonical code of each length (RFC 1951 3.2.2, step 2).
  std::array<unsigned, kMaxCodeLength + 2> next_code{};
  unsigned code = 0;
  for (unsigned len = 1; len <= kMaxCodeLength; ++len) {
    // With one code of length 1 and two of length 2, length 1 starts at 0 and length 2 at binary
    // 10.
    code = (code + length_count[len - 1]) << 1;
    next_code[len] = code;
  }

  // Has to come before sub_bits is filled, as that array has room for kMaxMainBits.
  if (main_bits > kMaxMainBits) return BuildResult::kOverSubscribed;  // not a table this builds
  const unsigned main_size = 1u << main_bits;
  const unsigned main_mask = main_size - 1;
  table.assign(main_size, entry::kInvalid);

  // Reversed codewords, and for each main slot the widest subtable needed.
  std::array<unsigned, 288> reversed{};
  std::array<std::uint8_t, 1u << kMaxMainBits> sub_bits;
  std::fill(sub_bits.begin(), sub_bits.begin() + main_size, 0);
  for (unsigned s = 0; s < count; ++s) {
    unsigned len = lengths[s];
    if (len == 0) continue;
    // Symbols of equal length take consecutive codes in symbol order, as the canonical code
    // demands.
    reversed[s] = reverse_bits(next_code[len]++, len);
    if (len > main_bits) {
      unsigned slot = reversed[s] & main_mask;
      // Codes sharing a slot share one subtable, sized for the longest: with main_bits 9, a 12-bit
      // code asks for 3 bits, or 8 entries.
      if (len - main_bits > sub_bits[slot]) sub_bits[slot] = static_cast<std::uint8_t>(len - main_bits);
    }
  }
  for (unsigned slot = 0; slot < main_size; ++slot) {
    if (sub_bits[slot] == 0) continue;
    // An index rather than a pointer, since the resize may move the table.
    unsigned offset = static_cast<unsigned>(table.size());
    table[slot] = entry::kSubtable | (sub_bits[slot] << 8) | (offset << 16);
    table.resize(table.size() + (1u << sub_bits[slot]), entry::kInvalid);
  }

  for (unsigned s = 0; s < count; ++s) {
    unsigned len = lengths[s];
    if (len == 0) continue;
    std::uint32_t e = symbol_entries[s] | len;
    if (symbol_entries[s] & entry::kInvalid) e = entry::kInvalid | len;
    if (len <= main_bits) {
      // The bits above a short code belong to whatever follows it, so each of their values gets
      // the same entry. A 3-bit code in a 9-bit table fills 64 slots.
      for (unsigned i = reversed[s]; i < main_size; i += 1u << len) table[i] = e;
    } else {
      std::uint32_t link = table[reversed[s] & main_mask];
      unsigned base = entry::value(link);
      unsigned size = 1u << entry::extra(link);
      // The same repetition inside a subtable: an 11-bit code under 9 main bits and a 3-bit
      // subtable fills 2 entries, 4 apart.
      for (unsigned i = reversed[s] >> main_bits; i < size; i += 1u << (len - main_bits))
        table[base + i] = e;
    }
  }
  return left == 0 ? BuildResult::kComplete : BuildResult::kIncomplete;
}

}  // namespace decompress

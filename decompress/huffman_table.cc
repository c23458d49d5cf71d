#include "huffman_table.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace decompress {
namespace {

constexpr unsigned kMaxCodeLength = 15;
constexpr unsigned kMaxMainBits = 12;
constexpr unsigned kMaxSymbols = 288;

// `extra` goes in bits 0-7; the builder adds the codeword length to it.
std::uint32_t make_entry(std::uint32_t kind, unsigned extra, unsigned value) {
  return kind | extra | (value << 16);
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

// A codeword in the order the stream sends its bits, least significant
// (the codeword's first bit) first.
constexpr std::array<std::uint8_t, 256> kReversedBytes = [] {
  std::array<std::uint8_t, 256> r{};
  for (unsigned b = 0; b < 256; ++b)
    for (unsigned i = 0; i < 8; ++i) r[b] |= static_cast<std::uint8_t>(((b >> i) & 1) << (7 - i));
  return r;
}();

unsigned reversed(unsigned code, unsigned length) {
  unsigned r = (static_cast<unsigned>(kReversedBytes[code & 0xFF]) << 8) | kReversedBytes[(code >> 8) & 0xFF];
  return r >> (16 - length);
}

// Copies t[0 .. n) to t[n .. 2n): 64 bytes a step from sixteen entries
// on, 16 below that. The sizes are too small for a call to memcpy to pay.
void double_table(std::uint32_t* t, unsigned n) {
  std::uint32_t* to = t + n;
  if (n >= 16) {
    for (unsigned i = 0; i < n; i += 16) std::memcpy(to + i, t + i, 64);
  } else if (n >= 4) {
    for (unsigned i = 0; i < n; i += 4) std::memcpy(to + i, t + i, 16);
  } else {
    for (unsigned i = 0; i < n; ++i) to[i] = t[i];
  }
}

}  // namespace

const std::uint32_t* literal_length_entries() { return alphabets().literal_length.data(); }
const std::uint32_t* distance_entries() { return alphabets().distance.data(); }
const std::uint32_t* code_length_entries() { return alphabets().code_length.data(); }

namespace {

template <unsigned kParts>
BuildResult build(const std::uint8_t* lengths, unsigned count,
                  const std::uint32_t* symbol_entries, unsigned main_bits, std::vector<std::uint32_t>& table) {
  if (count > kMaxSymbols || main_bits > kMaxMainBits || main_bits == 0)
    return BuildResult::kOverSubscribed;  // not a table this builds

  // With the larger alphabets, often mostly unused, words of eight
  // lengths that are all zero are left out; `kept` are the lengths counted
  // and sorted, symbol(u) the symbol whose length is kept[u]. The symbols
  // from `rest` on, too few for a word, come after them.
  const std::uint8_t* kept = lengths;
  unsigned kept_count = count, rest = count;
  std::array<std::uint8_t, kMaxSymbols> packed;
  std::array<std::uint16_t, kMaxSymbols / 8> word_start;
  if constexpr (kParts > 1) {
    unsigned words = 0;
    for (rest = 0; rest + 8 <= count; rest += 8) {
      std::uint64_t word;
      std::memcpy(&word, lengths + rest, 8);
      std::memcpy(packed.data() + 8 * words, &word, 8);
      word_start[words] = static_cast<std::uint16_t>(rest);
      words += word != 0;
    }
    kept = packed.data();
    kept_count = 8 * words;
  }
  auto symbol = [&](unsigned u) -> unsigned {
    if constexpr (kParts > 1) return word_start[u / 8] + u % 8;
    return u;
  };

  // They are counted and sorted in parts side by side, so that a run of
  // equal lengths does not wait on one counter; the last part takes the
  // rest too.
  static_assert(8 % kParts == 0, "parts of whole words");
  const unsigned part_size = kept_count / kParts;
  std::array<std::array<std::uint16_t, kMaxCodeLength + 1>, kParts> in_part{};
  for (unsigned i = 0; i < part_size; ++i) {
#pragma GCC unroll 8
    for (unsigned r = 0; r < kParts; ++r) ++in_part[r][kept[r * part_size + i]];
  }
  for (unsigned s = rest; s < count; ++s) ++in_part[kParts - 1][lengths[s]];
  std::array<std::uint16_t, kMaxCodeLength + 1> length_count = in_part[0];
  for (unsigned r = 1; r < kParts; ++r)
    for (unsigned len = 0; len <= kMaxCodeLength; ++len) length_count[len] += in_part[r][len];

  // Code space left after each length: negative means over-subscribed.
  int left = 1;
  for (unsigned len = 1; len <= kMaxCodeLength; ++len) {
    left = 2 * left - static_cast<int>(length_count[len]);
    if (left < 0) return BuildResult::kOverSubscribed;
  }

  // The symbols in canonical order: by codeword length, then by value.
  // Those without a codeword go after the rest, so that every symbol can
  // be placed without a test. Each part's symbols of a length follow
  // those of the parts before it; row by row, so that the sums are done
  // 16 lengths at once.
  std::array<std::array<std::uint16_t, kMaxCodeLength + 1>, kParts> next;
  std::uint16_t placed = 0;
  for (unsigned len = 1; len <= kMaxCodeLength; ++len) {
    next[0][len] = placed;
    placed = static_cast<std::uint16_t>(placed + length_count[len]);
  }
  next[0][0] = placed;
  for (unsigned r = 1; r < kParts; ++r)
    for (unsigned len = 0; len <= kMaxCodeLength; ++len)
      next[r][len] = static_cast<std::uint16_t>(next[r - 1][len] + in_part[r - 1][len]);
  std::array<std::uint32_t, kMaxSymbols> sorted;  // their entries
  for (unsigned i = 0; i < part_size; ++i) {
#pragma GCC unroll 8
    for (unsigned r = 0; r < kParts; ++r) {
      unsigned u = r * part_size + i;
      sorted[next[r][kept[u]]++] = symbol_entries[symbol(u)];
    }
  }
  for (unsigned s = rest; s < count; ++s) sorted[next[kParts - 1][lengths[s]]++] = symbol_entries[s];

  // The table only grows, so that a build seldom allocates or clears.
  const unsigned main_size = 1u << main_bits;
  if (table.size() < main_size) table.resize(main_size);
  std::uint32_t* t = table.data();
  unsigned size = main_size;  // entries in use

  // Short codewords: the table is built for one length at a time and
  // doubled to the next, so each codeword is written once and the copies
  // for the bits after it come with the doubling. It starts at the
  // shortest length in use; slots that no codeword reaches keep the
  // invalid entry they started from.
  unsigned len = 1;
  while (len < main_bits && length_count[len] == 0) ++len;
  std::fill(t, t + (1u << len), entry::kInvalid);
  unsigned code = 0;  // the canonical codeword, most significant bit first
  unsigned j = 0;     // its symbol's place in `sorted`
  for (;; ++len, code <<= 1) {
    // The first codeword of a length is even, and the one after an even
    // codeword differs in its last bit alone, the first bit the stream
    // sends after the others: they go in pairs, on one reversal.
    const std::uint32_t add = len * 0x101;
    const unsigned end = j + length_count[len];
    for (; j + 2 <= end; j += 2, code += 2) {
      unsigned rev = reversed(code, len);
      t[rev] = sorted[j] + add;
      t[rev | (1u << (len - 1))] = sorted[j + 1] + add;
    }
    if (j < end) {
      t[reversed(code, len)] = sorted[j] + add;
      ++j;
      ++code;
    }
    if (len == main_bits) break;
    double_table(t, 1u << len);
  }
  ++len;
  code <<= 1;

  // Long codewords go into subtables, one for each main slot they share;
  // in canonical order the codewords of one slot come together.
  std::array<std::uint16_t, kMaxCodeLength + 1>& remaining = length_count;  // counts of those not yet placed
  const unsigned main_mask = main_size - 1;
  unsigned slot = main_size;  // none yet
  unsigned sub_base = 0, sub_bits = 0;
  for (; len <= kMaxCodeLength; ++len, code <<= 1) {
    for (unsigned end = j + length_count[len]; j < end; ++j, ++code) {
      unsigned rev = reversed(code, len);
      if ((rev & main_mask) != slot) {
        // Wide enough for the codewords that follow under this slot: those
        // of this length, and longer ones while its code space is not full.
        slot = rev & main_mask;
        sub_bits = len - main_bits;
        int space = (1 << sub_bits) - static_cast<int>(remaining[len]);
        while (space > 0 && main_bits + sub_bits < kMaxCodeLength) {
          ++sub_bits;
          space = 2 * space - static_cast<int>(remaining[main_bits + sub_bits]);
        }
        sub_base = size;
        size += 1u << sub_bits;
        if (table.size() < size) table.resize(size);
        t = table.data();
        // A complete code fills every subtable; an incomplete one may not.
        if (left != 0) std::fill(t + sub_base, t + size, entry::kInvalid);
        t[slot] = entry::kSubtable | (sub_bits << 8) | (sub_base << 16);
      }
      std::uint32_t e = sorted[j] + len * 0x101;
      for (unsigned k = rev >> main_bits; k < (1u << sub_bits); k += 1u << (len - main_bits)) t[sub_base + k] = e;
      --remaining[len];
    }
  }
  return left == 0 ? BuildResult::kComplete : BuildResult::kIncomplete;
}

}  // namespace

BuildResult build_huffman_table(const std::uint8_t* lengths, unsigned count,
                                const std::uint32_t* symbol_entries, unsigned main_bits,
                                std::vector<std::uint32_t>& table) {
  // Eight parts pay for their sums with the larger alphabets only.
  if (count >= 64) return build<8>(lengths, count, symbol_entries, main_bits, table);
  return build<1>(lengths, count, symbol_entries, main_bits, table);
}

}  // namespace decompress

#include "decompress/huffman_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "stream_fixtures.h"

namespace decompress {
namespace {

BuildResult build(const std::vector<std::uint8_t>& lengths, std::vector<std::uint32_t>& table,
                  unsigned main_bits = 4) {
  return build_huffman_table(lengths.data(), static_cast<unsigned>(lengths.size()),
                             literal_length_entries(), main_bits, table);
}

// A code of n bits takes 1/2^n of the code space. {1, 2, 3, 3} adds up to exactly 1, {1, 2, 3} to
// 7/8, and {2, 2, 2, 3, 3, 3} to 9/8, which is too much.
TEST(HuffmanTable, ClassifiesCodeSets) {
  struct Row {
    const char* name;
    std::vector<std::uint8_t> lengths;
    BuildResult result;
  } rows[] = {
      {"complete", {1, 2, 3, 3}, BuildResult::kComplete},
      {"incomplete", {1, 2, 3}, BuildResult::kIncomplete},
      {"single code", {0, 1}, BuildResult::kIncomplete},
      {"over-subscribed", {1, 1, 1}, BuildResult::kOverSubscribed},
      {"over-subscribed late", {2, 2, 2, 3, 3, 3}, BuildResult::kOverSubscribed},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::uint32_t> table;
    EXPECT_EQ(build(row.lengths, table), row.result);
  }
}

// Every codeword, looked up with its bits reversed (the stream is read
// least significant bit first) and followed by arbitrary bits, finds its
// own symbol.
void expect_every_codeword_found(const std::vector<std::uint8_t>& lengths, unsigned main_bits,
                                 BuildResult result = BuildResult::kComplete) {
  // Every symbol a literal of its own number, past 255 too.
  std::vector<std::uint32_t> literals(lengths.size());
  for (unsigned s = 0; s < literals.size(); ++s) literals[s] = entry::kLiteral | (s << 16);
  auto codes = testing::canonical_codes(lengths);
  std::vector<std::uint32_t> table;
  ASSERT_EQ(build_huffman_table(lengths.data(), static_cast<unsigned>(lengths.size()), literals.data(), main_bits,
                                table),
            result);
  for (unsigned s = 0; s < lengths.size(); ++s) {
    if (lengths[s] == 0) continue;
    SCOPED_TRACE(std::to_string(main_bits) + " bits, symbol " + std::to_string(s));
    unsigned reversed = 0;
    for (unsigned i = 0; i < lengths[s]; ++i) reversed |= ((codes[s] >> (lengths[s] - 1 - i)) & 1) << i;
    for (unsigned filler : {0u, 0x55u, 0xFFu}) {
      std::uint64_t bits = reversed | (static_cast<std::uint64_t>(filler) << lengths[s]);
      std::uint32_t e = table[bits & ((1u << main_bits) - 1)];
      if (e & entry::kSubtable)
        e = table[entry::value(e) + ((bits >> main_bits) & ((1u << entry::subtable_bits(e)) - 1))];
      EXPECT_EQ(entry::length(e), lengths[s]);
      EXPECT_EQ(entry::bits(e), lengths[s]);  // literals have no extra bits
      EXPECT_EQ(entry::value(e), s);
    }
  }
}

// Long codes go through subtables, one per main slot they share, each as
// wide as the longest codeword under it.
TEST(HuffmanTable, LooksUpEveryCodewordIncludingSubtables) {
  struct Row {
    std::vector<std::uint8_t> lengths;
    unsigned main_bits;
  } rows[] = {
      {{1, 2, 3, 4, 5, 6, 7, 7}, 4},           // one subtable
      {{2, 2, 2, 4, 4, 4, 5, 6, 6}, 3},        // two, of widths 1 and 3
      {{3, 3, 3, 3, 3, 3, 3, 4, 4}, 3},        // only the last slot splits
      {{0, 5, 0, 5, 4, 4, 3, 3, 2, 2, 5, 5}, 2},  // gaps between the symbols
      {{3, 3, 3, 3, 3, 3, 3, 3}, 2},           // every codeword longer than the main table
  };
  for (const Row& row : rows) expect_every_codeword_found(row.lengths, row.main_bits);
}

// Large alphabets are counted and sorted in parts side by side: the
// canonical order has to hold across the seams between the parts and for
// the symbols left over after the last whole one. The lengths are
// shuffled so that every length turns up in every part.
TEST(HuffmanTable, LargeAlphabetsKeepTheCanonicalOrder) {
  auto shuffled = [](std::vector<std::uint8_t> lengths) {
    std::mt19937 random(28);
    std::shuffle(lengths.begin(), lengths.end(), random);
    return lengths;
  };
  auto counts = [](std::initializer_list<std::pair<unsigned, std::uint8_t>> runs) {
    std::vector<std::uint8_t> lengths;
    for (auto [n, length] : runs) lengths.insert(lengths.end(), n, length);
    return lengths;
  };
  // The fixed literal/length code's lengths; 128 codewords of 7 bits among
  // 158 unused symbols (286, not a multiple of the parts); and one
  // codeword of each length up to 15 among 184 unused ones.
  const auto fixed = shuffled(counts({{144, 8}, {112, 9}, {24, 7}, {8, 8}}));
  const auto sparse = shuffled(counts({{128, 7}, {158, 0}}));
  std::vector<std::uint8_t> deep = counts({{184, 0}, {1, 15}});
  for (std::uint8_t length = 1; length <= 15; ++length) deep.push_back(length);
  deep = shuffled(deep);
  for (unsigned main_bits : {7u, 10u}) {
    expect_every_codeword_found(fixed, main_bits);
    expect_every_codeword_found(sparse, main_bits);
    expect_every_codeword_found(deep, main_bits);
  }
  // One symbol short of complete: its codeword's slot stays invalid.
  std::vector<std::uint8_t> short_one(fixed.begin(), fixed.end() - 1);
  expect_every_codeword_found(short_one, 10, BuildResult::kIncomplete);
}

// A length symbol's entry takes its codeword and its extra bits at once.
TEST(HuffmanTable, LengthEntriesCarryTheirExtraBits) {
  std::vector<std::uint8_t> lengths(286, 0);
  lengths[265] = 1;  // lengths 11-12: one extra bit
  lengths[256] = 1;
  std::vector<std::uint32_t> table;
  ASSERT_EQ(build(lengths, table, 4), BuildResult::kComplete);
  std::uint32_t e = table[1];  // 265 has the codeword 1
  EXPECT_EQ(entry::length(e), 1u);
  EXPECT_EQ(entry::bits(e), 2u);
  EXPECT_EQ(entry::extra(e), 1u);
  EXPECT_EQ(entry::value(e), 11u);
}

TEST(HuffmanTable, UnusedCodewordsOfAnIncompleteCodeAreInvalid) {
  std::vector<std::uint32_t> table;
  ASSERT_EQ(build({1}, table, 4), BuildResult::kIncomplete);
  EXPECT_EQ(entry::value(table[0]), 0u);
  // The only codeword is 0, so an index whose lowest bit is 1 matches nothing.
  EXPECT_TRUE(table[1] & entry::kInvalid);
}

// A table is built again for every block: nothing of the code before may
// show through, in the main table or in a subtable that an incomplete
// code leaves part empty. Every 15-bit input finds the symbol whose
// codeword begins it, or an invalid entry if none does.
TEST(HuffmanTable, ARebuiltTableKeepsNothingOfTheCodeBefore) {
  std::vector<std::uint32_t> table;
  ASSERT_EQ(build({1, 2, 3, 4, 5, 6, 7, 8, 8}, table, 2), BuildResult::kComplete);
  const std::vector<std::uint8_t> lengths = {0, 2, 3, 5, 6, 6};  // one codeword of 5 bits short
  ASSERT_EQ(build(lengths, table, 2), BuildResult::kIncomplete);
  auto codes = testing::canonical_codes(lengths);
  for (unsigned bits = 0; bits < (1u << 15); ++bits) {
    unsigned expected = 0;  // none
    for (unsigned s = 0; s < lengths.size(); ++s) {
      unsigned reversed = 0;
      for (unsigned i = 0; i < lengths[s]; ++i) reversed |= ((codes[s] >> (lengths[s] - 1 - i)) & 1) << i;
      if (lengths[s] != 0 && (bits & ((1u << lengths[s]) - 1)) == reversed) expected = s;
    }
    std::uint32_t e = table[bits & 3];
    if (e & entry::kSubtable) e = table[entry::value(e) + ((bits >> 2) & ((1u << entry::subtable_bits(e)) - 1))];
    SCOPED_TRACE(bits);
    if (expected == 0) {
      ASSERT_TRUE(e & entry::kInvalid);
    } else {
      ASSERT_EQ(entry::value(e), expected);
      ASSERT_EQ(entry::length(e), lengths[expected]);
    }
  }
}

}  // namespace
}  // namespace decompress

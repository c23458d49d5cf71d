#include "window_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace chgscan {
namespace {

// Windows of distinct filler bytes (first window 'A'.., second 'a'.. never
// agree), with runs placed at chosen offsets.
struct Windows {
  std::vector<unsigned char> first, second;
  Windows() : first(kFirstWindow + 1), second(kSecondWindow + 1) {
    for (std::size_t i = 0; i < first.size(); ++i) first[i] = static_cast<unsigned char>(128 + i % 100);
    for (std::size_t k = 0; k < second.size(); ++k) second[k] = static_cast<unsigned char>(1 + k);
  }
  void place(const std::string& run, int i, int k) {
    std::copy(run.begin(), run.end(), first.begin() + i);
    std::copy(run.begin(), run.end(), second.begin() + k);
  }
  std::optional<Agreement> search() { return AgreementSearch().find(first, second); }
};

TEST(WindowSearch, SmallerFirstFileOffsetWins) {
  Windows w;
  w.place("VWXYZ", 10, 0);
  w.place("vwxyz", 2, 15);
  auto found = w.search();
  ASSERT_TRUE(found);
  EXPECT_EQ(found->first_offset, 2);
  EXPECT_EQ(found->second_offset, 15);
}

TEST(WindowSearch, SmallestSecondOffsetForTheSameFirstOffset) {
  Windows w;
  w.place("QQQQQ", 7, 12);
  std::copy_n("QQQQQ", 5, w.second.begin() + 4);
  auto found = w.search();
  ASSERT_TRUE(found);
  EXPECT_EQ(found->first_offset, 7);
  EXPECT_EQ(found->second_offset, 4);
}

TEST(WindowSearch, SearchLimitsAndMatchLength) {
  struct Row {
    int i, k;
    const char* run;  // placed at i and k; only runs of 5 equal bytes agree
    bool found;
  };
  const Row rows[] = {
      {0, 0, "abcde", true},
      {kFirstSearchSpan - 1, kSecondSearchSpan - 1, "abcde", true},
      {kFirstSearchSpan, 0, "abcde", false},      // past the first span
      {0, kSecondSearchSpan, "abcde", false},     // past the second span
      {10, 10, "abcd", false},                    // four bytes are not enough
  };
  for (const Row& row : rows) {
    Windows w;
    w.place(row.run, row.i, row.k);
    auto found = w.search();
    EXPECT_EQ(found.has_value(), row.found) << row.i << "," << row.k << " " << row.run;
    if (found && row.found) {
      EXPECT_EQ(found->first_offset, row.i);
      EXPECT_EQ(found->second_offset, row.k);
    }
  }
}

// The search as the rules state it: every first-window offset, and within
// it every second-window offset, in order.
std::optional<Agreement> search_every_pair(const std::vector<unsigned char>& first,
                                           const std::vector<unsigned char>& second) {
  for (int i = 0; i < kFirstSearchSpan; ++i)
    for (int k = 0; k < kSecondSearchSpan; ++k)
      if (std::equal(first.begin() + i, first.begin() + i + kMatchLength, second.begin() + k)) return Agreement{i, k};
  return std::nullopt;
}

// Windows over few byte values agree often and in many places, and runs
// planted at every offset start anywhere among the pairs the search looks
// up; one search object serves them all, as in the program.
TEST(WindowSearch, FindsTheFirstPairTheRulesFind) {
  std::mt19937 generator(41);
  AgreementSearch search;
  int found = 0;
  for (int trial = 0; trial < 4000; ++trial) {
    unsigned values = 2 + trial % 7 * 40;
    std::vector<unsigned char> first(kFirstWindow + 1), second(kSecondWindow + 1);
    for (auto& b : first) b = static_cast<unsigned char>(generator() % values);
    for (auto& b : second) b = static_cast<unsigned char>(generator() % values + (trial % 2 ? 100 : 0));
    if (trial % 3 == 0) {
      int i = static_cast<int>(generator() % kFirstSearchSpan);
      int k = static_cast<int>(generator() % kSecondSearchSpan);
      std::copy_n(second.begin() + k, kMatchLength, first.begin() + i);
    }
    auto expected = search_every_pair(first, second);
    auto got = search.find(first, second);
    ASSERT_EQ(got.has_value(), expected.has_value()) << "trial " << trial;
    if (expected) {
      ++found;
      EXPECT_EQ(got->first_offset, expected->first_offset) << "trial " << trial;
      EXPECT_EQ(got->second_offset, expected->second_offset) << "trial " << trial;
    }
  }
  EXPECT_GT(found, 1000);
}

}  // namespace
}  // namespace chgscan

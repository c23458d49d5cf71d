#include "window_search.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace chgscan

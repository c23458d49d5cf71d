#include "window_search.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace chgscan {

namespace {
std::uint32_t load4(const unsigned char* p) {
  std::uint32_t value;
  std::memcpy(&value, p, sizeof value);
  return value;
}
// Two bytes as one index; only equality matters, so the byte order
// is the host's.
std::uint16_t lead(const unsigned char* p) {
  std::uint16_t value;
  std::memcpy(&value, p, sizeof value);
  return value;
}
// Every run of kMatchLength bytes holds a pair of bytes that starts at an
// offset divisible by kStride, so only those pairs of the first window are
// looked up, among the pairs at every offset a run of the second window
// covers.
constexpr int kStride = kMatchLength - 1;
constexpr int kSecondPairs = kSecondSearchSpan + kStride - 1;
static_assert(kSecondPairs + 1 <= kSecondWindow);
static_assert(kFirstSearchSpan + 1 <= kFirstWindow);
}  // namespace

AgreementSearch::AgreementSearch() : leads_(65536 / 64, 0) {}

std::optional<Agreement> AgreementSearch::find(std::span<const unsigned char> first,
                                               std::span<const unsigned char> second) {
  assert(first.size() >= static_cast<std::size_t>(kFirstWindow));
  assert(second.size() >= static_cast<std::size_t>(kSecondWindow));
  static_assert(kMatchLength == 5, "a run is compared as four bytes and one");
  std::uint64_t* leads = leads_.data();
  auto mark = [leads](const unsigned char* p) {
    unsigned pair = lead(p);
    leads[pair >> 6] |= std::uint64_t{1} << (pair & 63);
  };
  auto marked = [leads](const unsigned char* p) {
    unsigned pair = lead(p);
    return (leads[pair >> 6] >> (pair & 63) & 1) != 0;
  };
  // Nearly every search ends within a few offsets, so marking the pairs
  // and clearing them again is most of its work: the loops are unrolled.
#pragma GCC unroll 32
  for (int k = 0; k < kSecondPairs; ++k) mark(&second[k]);

  std::optional<Agreement> found;
  // The pair at `at` lies in the runs that start from at - kStride + 1 to
  // at; these ranges follow each other, so the first agreement found is the
  // one with the smallest first-window offset.
  for (int at = 0; at < kFirstSearchSpan + kStride - 1 && !found; at += kStride) {
    if (!marked(&first[at])) continue;
    for (int i = std::max(0, at - kStride + 1); i <= at && i < kFirstSearchSpan && !found; ++i) {
      if (!marked(&first[i])) continue;
      std::uint32_t head = load4(&first[i]);
      for (int k = 0; k < kSecondSearchSpan; ++k) {
        if (load4(&second[k]) == head && second[k + 4] == first[i + 4]) {
          found = Agreement{i, k};
          break;
        }
      }
    }
  }

#pragma GCC unroll 32
  for (int k = 0; k < kSecondPairs; ++k) leads[lead(&second[k]) >> 6] = 0;
  return found;
}

}  // namespace chgscan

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
std::uint16_t pair_index(const unsigned char* p) {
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

// The first second-window offset whose run agrees with the one at
// first[i], or -1.
int agreeing_offset(const unsigned char* first, int i, std::span<const unsigned char> second) {
  std::uint32_t head = load4(first + i);
  for (int k = 0; k < kSecondSearchSpan; ++k)
    if (load4(&second[k]) == head && second[k + 4] == first[i + 4]) return k;
  return -1;
}

// Most differences are a byte or two long, so the runs at the first few
// offsets are compared at once, before the look-up table is worth marking.
constexpr int kTriedFirst = 4;
}  // namespace

AgreementSearch::AgreementSearch() : leads_(65536 / 64, 0) {}

std::optional<Agreement> AgreementSearch::find(std::span<const unsigned char> first,
                                               std::span<const unsigned char> second) {
  assert(first.size() >= static_cast<std::size_t>(kFirstWindow));
  assert(second.size() >= static_cast<std::size_t>(kSecondWindow));
  static_assert(kMatchLength == 5, "a run is compared as four bytes and one");
  for (int i = 0; i < kTriedFirst; ++i)
    if (int k = agreeing_offset(first.data(), i, second); k >= 0) return Agreement{i, k};

  std::uint64_t* leads = leads_.data();
  auto mark = [leads](const unsigned char* p) {
    unsigned pair = pair_index(p);
    leads[pair >> 6] |= std::uint64_t{1} << (pair & 63);
  };
  auto marked = [leads](const unsigned char* p) {
    unsigned pair = pair_index(p);
    return (leads[pair >> 6] >> (pair & 63) & 1) != 0;
  };
#pragma GCC unroll 32
  for (int k = 0; k < kSecondPairs; ++k) mark(&second[k]);

  std::optional<Agreement> found;
  // The pair at `at` lies in the runs that start from at - kStride + 1 to
  // at; these ranges follow each other, so the first agreement found is the
  // one with the smallest first-window offset.
  static_assert(kTriedFirst % kStride == 0);
  for (int at = kTriedFirst; at < kFirstSearchSpan + kStride - 1 && !found; at += kStride) {
    if (!marked(&first[at])) continue;
    for (int i = std::max(kTriedFirst, at - kStride + 1); i <= at && i < kFirstSearchSpan && !found; ++i) {
      if (!marked(&first[i])) continue;
      if (int k = agreeing_offset(first.data(), i, second); k >= 0) found = Agreement{i, k};
    }
  }

#pragma GCC unroll 32
  for (int k = 0; k < kSecondPairs; ++k) leads[pair_index(&second[k]) >> 6] = 0;
  return found;
}

}  // namespace chgscan

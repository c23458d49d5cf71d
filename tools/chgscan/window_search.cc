#include "window_search.h"

#include <cassert>
#include <cstring>

namespace chgscan {

namespace {
std::uint32_t load4(const unsigned char* p) {
  std::uint32_t value;
  std::memcpy(&value, p, sizeof value);
  return value;
}
// Two leading bytes as one index; only equality matters, so the byte order
// is the host's.
std::uint16_t lead(const unsigned char* p) {
  std::uint16_t value;
  std::memcpy(&value, p, sizeof value);
  return value;
}
// First-window offsets looked up together before one test of the result:
// nearly every group holds no candidate at all.
constexpr int kGroup = 8;
static_assert(kFirstSearchSpan % kGroup == 0);
unsigned any_candidate(const unsigned char* leads, const unsigned char* p) {
  return leads[lead(p)] | leads[lead(p + 1)] | leads[lead(p + 2)] | leads[lead(p + 3)] | leads[lead(p + 4)] |
         leads[lead(p + 5)] | leads[lead(p + 6)] | leads[lead(p + 7)];
}
}  // namespace

AgreementSearch::AgreementSearch() : leads_(65536, 0) {}

std::optional<Agreement> AgreementSearch::find(std::span<const unsigned char> first,
                                               std::span<const unsigned char> second) {
  assert(first.size() >= static_cast<std::size_t>(kFirstWindow));
  assert(second.size() >= static_cast<std::size_t>(kSecondWindow));
  static_assert(kMatchLength == 5, "a run is compared as four bytes and one");
  unsigned char* leads = leads_.data();
  std::uint32_t heads[kSecondSearchSpan];
  for (int k = 0; k < kSecondSearchSpan; ++k) {
    leads[lead(&second[k])] = 1;
    heads[k] = load4(&second[k]);
  }

  std::optional<Agreement> found;
  for (int group = 0; group < kFirstSearchSpan && !found; group += kGroup) {
    if (any_candidate(leads, &first[group]) == 0) continue;
    for (int i = group; i < group + kGroup && !found; ++i) {
      if (leads[lead(&first[i])] == 0) continue;
      std::uint32_t head = load4(&first[i]);
      for (int k = 0; k < kSecondSearchSpan; ++k) {
        if (heads[k] == head && second[k + 4] == first[i + 4]) {
          found = Agreement{i, k};
          break;
        }
      }
    }
  }

  for (int k = 0; k < kSecondSearchSpan; ++k) leads[lead(&second[k])] = 0;
  return found;
}

}  // namespace chgscan

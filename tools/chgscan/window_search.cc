/*
 * Finds the first offsets at which two windows share five bytes. Bits for the second window's
 * leading byte pairs screen the offsets of the first, and those that pass are compared with all 20
 * candidates. The bits live in the object, so one object cannot serve two searches at once.
 */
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
}  // namespace

AgreementSearch::AgreementSearch() : leads_(65536 / 64, 0) {}

std::optional<Agreement> AgreementSearch::find(std::span<const unsigned char> first,
                                               std::span<const unsigned char> second) {
  assert(first.size() >= static_cast<std::size_t>(kFirstWindow));
  assert(second.size() >= static_cast<std::size_t>(kSecondWindow));
  static_assert(kMatchLength == 5, "a run is compared as four bytes and one");
  auto lead = [](const unsigned char* p) { return static_cast<unsigned>(p[0]) << 8 | p[1]; };
  std::uint32_t heads[kSecondSearchSpan];
  for (int k = 0; k < kSecondSearchSpan; ++k) {
    unsigned pair = lead(&second[k]);
    // The pair 0x4142 is 16706, which is bit 2 of word 261.
    leads_[pair >> 6] |= std::uint64_t{1} << (pair & 63);
    heads[k] = load4(&second[k]);
  }

  std::optional<Agreement> found;
  for (int i = 0; i < kFirstSearchSpan && !found; ++i) {
    unsigned pair = lead(&first[i]);
    if ((leads_[pair >> 6] & (std::uint64_t{1} << (pair & 63))) == 0) continue;
    std::uint32_t head = load4(&first[i]);
    for (int k = 0; k < kSecondSearchSpan; ++k) {
      if (heads[k] == head && second[k + 4] == first[i + 4]) {
        found = Agreement{i, k};
        break;
      }
    }
  }

  // Clearing the touched words restores the all-clear state that the next search relies on.
  for (int k = 0; k < kSecondSearchSpan; ++k) leads_[lead(&second[k]) >> 6] = 0;
  return found;
}

}  // namespace chgscan

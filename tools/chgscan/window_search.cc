#include "window_search.h"

#include <cassert>
#include <cstring>

namespace chgscan {

std::optional<Agreement> find_agreement(std::span<const unsigned char> first,
                                        std::span<const unsigned char> second) {
  assert(first.size() >= static_cast<std::size_t>(kFirstWindow));
  assert(second.size() >= static_cast<std::size_t>(kSecondWindow));
  // Which byte values begin a candidate run in the second window: most first
  // window offsets are rejected by one look-up instead of 20 comparisons.
  std::uint64_t starts[4] = {0, 0, 0, 0};
  for (int k = 0; k < kSecondSearchSpan; ++k) starts[second[k] >> 6] |= std::uint64_t{1} << (second[k] & 63);

  for (int i = 0; i < kFirstSearchSpan; ++i) {
    unsigned char lead = first[i];
    if ((starts[lead >> 6] & (std::uint64_t{1} << (lead & 63))) == 0) continue;
    for (int k = 0; k < kSecondSearchSpan; ++k) {
      if (second[k] == lead && std::memcmp(&first[i + 1], &second[k + 1], kMatchLength - 1) == 0)
        return Agreement{i, k};
    }
  }
  return std::nullopt;
}

}  // namespace chgscan

#pragma once
// Finding the nearest place where two inputs agree again after a mismatch.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace chgscan {

constexpr int kFirstSearchSpan = 320;   // offsets tried in the first file's window
constexpr int kSecondSearchSpan = 20;   // offsets tried in the second file's window
constexpr int kMatchLength = 5;         // equal bytes that end a difference
constexpr int kFirstWindow = kFirstSearchSpan + kMatchLength;
constexpr int kSecondWindow = kSecondSearchSpan + kMatchLength;

struct Agreement {
  int first_offset = 0;   // i: bytes of the first file before the matching run
  int second_offset = 0;  // k: bytes of the second file before it
};

class AgreementSearch {
 public:
  AgreementSearch();

  // The first pair (i, k), i in [0, 320) outermost and k in [0, 20)
  // innermost, at which kMatchLength bytes of both windows agree. The windows
  // must hold at least kFirstWindow and kSecondWindow bytes.
  std::optional<Agreement> find(std::span<const unsigned char> first,
                                std::span<const unsigned char> second);

 private:
  // One bit per value of two bytes, set for the pairs of the second window
  // while a search runs, so that nearly every first-window pair is rejected
  // by one look-up. Kept between searches (all clear) to save clearing 8 KiB
  // each time.
  std::vector<std::uint64_t> leads_;
};

}  // namespace chgscan

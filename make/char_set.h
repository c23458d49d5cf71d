#pragma once
// A set of characters, one bit each: a scan tests each character with one
// look-up instead of searching a string of the characters it stops at.
#include <cstdint>
#include <string_view>

namespace mk {

struct CharSet {
  std::uint64_t bits[4] = {};

  CharSet() = default;
  explicit CharSet(std::string_view characters) {
    for (char c : characters) add(c);
  }
  void add(char c) {
    auto u = static_cast<unsigned char>(c);
    bits[u >> 6] |= std::uint64_t{1} << (u & 63);
  }
  bool has(char c) const {
    auto u = static_cast<unsigned char>(c);
    return (bits[u >> 6] >> (u & 63)) & 1;
  }
  // The first character of text in the set, npos when none is.
  std::size_t find_in(std::string_view text) const {
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (has(text[i])) return i;
    }
    return std::string_view::npos;
  }
};

}  // namespace mk

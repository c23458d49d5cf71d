/*
 * Builds reproducible test data from seeded std::mt19937 generators. with_random_edits draws a
 * length, a place and a kind for each edit, and calls random_bytes with a drawn seed for inserted
 * bytes.
 */
#include "random_edits.h"

#include <algorithm>
#include <random>

namespace chgscan_test {

std::string random_bytes(std::size_t count, unsigned seed, bool printable) {
  std::mt19937 generator(seed);
  std::string bytes(count, '\0');
  for (auto& b : bytes) {
    unsigned value = generator();
    // Remainders 26 to 51 skip the six characters between 'Z' and 'a': 26 gives 65 + 26 + 6 = 97,
    // 'a'.
    b = static_cast<char>(printable ? 'A' + value % 52 + (value % 52 >= 26 ? 6 : 0) : value & 0xFF);
  }
  return bytes;
}

std::string with_random_edits(const std::string& base, unsigned seed, int edits, int longest) {
  std::mt19937 generator(seed);
  std::string text = base;
  for (int e = 0; e < edits; ++e) {
    std::size_t length = 1 + generator() % static_cast<unsigned>(longest);
    std::size_t at = text.empty() ? 0 : generator() % text.size();
    switch (generator() % 3) {
      case 0:
        for (std::size_t j = at; j < std::min(text.size(), at + length); ++j)
          text[j] = static_cast<char>(text[j] ^ (1 + generator() % 255));
        break;
      case 1:
        text.insert(at, random_bytes(length, generator()));
        break;
      default:
        text.erase(at, length);
        break;
    }
  }
  return text;
}

}  // namespace chgscan_test

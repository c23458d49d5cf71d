#pragma once
// Inputs for the comparison tests: seeded bytes and random edits of them.
#include <cstddef>
#include <string>

namespace chgscan_test {

// Deterministic bytes without repeats that could end a difference early.
std::string random_bytes(std::size_t count, unsigned seed, bool printable = false);

// `base` with `edits` random substitutions, insertions and deletions of 1 to
// `longest` bytes each.
std::string with_random_edits(const std::string& base, unsigned seed, int edits, int longest);

}  // namespace chgscan_test

#pragma once
// The listing's escapes made sixteen bytes at a time with vector
// instructions, on processors that have them (x86-64 with AVX-512 VBMI2).
#include <cstddef>

namespace chgscan {

constexpr std::size_t kEscapeBlock = 16;
// escape_blocks() writes this much for each block, of which it keeps
// between 16 and 64 bytes.
constexpr std::size_t kEscapeBlockStore = 64;

// True when this processor can run escape_blocks().
bool have_escape_blocks();

// Lists `count` bytes (a multiple of kEscapeBlock, no newline among them)
// at `out`, each as itself or as a backslash and three octal digits, and
// returns the end of the listing. Writes up to kEscapeBlockStore bytes
// from the start of each block's listing.
char* escape_blocks(const unsigned char* bytes, std::size_t count, char* out);

}  // namespace chgscan

#pragma once
#include <cstddef>
#include <cstdint>

namespace install {

// Runs one input through the script language without touching the system:
// the statement loop as it skips (blocks, nesting, end markers), every line
// as an expression, and both text expansions on a screen that answers every
// box at once.
void fuzz_script(const std::uint8_t* data, std::size_t size);

}  // namespace install

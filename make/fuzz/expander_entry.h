#pragma once
#include <cstddef>
#include <cstdint>

namespace mk {

// The expansion bound of fuzz runs: make itself has none, and a few lines
// of doubling definitions would otherwise exhaust memory.
constexpr std::size_t kFuzzExpansionLimit = 1 << 20;

// One fuzz input through the macro definition, expansion and conditional
// code. The first byte picks modes; the rest is lines: assignments are
// defined, conditional directives go to the state machine, every other line
// is expanded. Returns 0; a crash or sanitizer report is the failure.
int fuzz_expander_one(const std::uint8_t* data, std::size_t size);

}  // namespace mk

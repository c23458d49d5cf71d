#pragma once
#include <cstddef>
#include <cstdint>

namespace mk {

// One fuzz input read as a makefile after the built-in rules, then the
// checks of the run flow and the -p dump; no file is opened and nothing is
// made. The first byte picks modes (-k, -v); the rest is the makefile.
// Returns 0; a crash or sanitizer report is the failure.
int fuzz_reader_one(const std::uint8_t* data, std::size_t size);

}  // namespace mk

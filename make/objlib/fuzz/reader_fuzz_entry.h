#pragma once
#include <cstddef>
#include <cstdint>

namespace objlib {

// Runs every reader operation over one input: recognition, the member
// list, each member's information and symbols, touching and a symbol
// search. Shared by the fuzzer and the corpus replay test.
void fuzz_library_reader(const std::uint8_t* data, std::size_t size);

}  // namespace objlib

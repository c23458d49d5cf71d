/*
 * Hands each libFuzzer input to fuzz_one_input and always returns 0.
 */
#include <cstddef>
#include <cstdint>

#include "fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  decompress::fuzz_one_input(data, size);
  return 0;
}

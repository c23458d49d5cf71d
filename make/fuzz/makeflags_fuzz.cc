/*
 * Passes each libFuzzer input unchanged to fuzz_makeflags_one and returns its result.
 */
#include "make/fuzz/makeflags_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return mk::fuzz_makeflags_one(data, size);
}

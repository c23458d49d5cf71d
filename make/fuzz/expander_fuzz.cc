/*
 * Hands each libFuzzer input unchanged to the shared expander entry.
 */
#include "make/fuzz/expander_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return mk::fuzz_expander_one(data, size);
}

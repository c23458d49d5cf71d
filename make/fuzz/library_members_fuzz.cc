/*
 * Hands each libFuzzer input unchanged to the shared library-member entry.
 */
#include "make/fuzz/library_members_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return mk::fuzz_library_members_one(data, size);
}

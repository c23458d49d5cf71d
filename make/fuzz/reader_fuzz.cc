/*
 * Hands each libFuzzer input unchanged to the shared makefile reader entry.
 */
#include "make/fuzz/reader_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return mk::fuzz_reader_one(data, size);
}

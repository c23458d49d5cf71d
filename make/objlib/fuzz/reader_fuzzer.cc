/*
 * Hands each input from libFuzzer to the shared reader walk.
 */
#include "make/objlib/fuzz/reader_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  objlib::fuzz_library_reader(data, size);
  return 0;
}

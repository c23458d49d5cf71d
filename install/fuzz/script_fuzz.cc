/*
 * Hands each input from libFuzzer to fuzz_script and reports 0.
 */
#include <cstddef>
#include <cstdint>

#include "install/fuzz/script_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  install::fuzz_script(data, size);
  return 0;
}

/*
 * Passes each input from libFuzzer straight on to fuzz_dialog.
 */
#include <cstddef>
#include <cstdint>

#include "dialog_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  screen_test::fuzz_dialog(data, size);
  return 0;
}

#pragma once
// One fuzzing input: a screen size, a box (or a selection form whose
// items are the text's lines), its marked-up text and the keys
// typed into it. Aborts when the box leaves anything of itself behind.
#include <cstddef>
#include <cstdint>

namespace screen_test {

void fuzz_dialog(const std::uint8_t* data, std::size_t size);

}  // namespace screen_test

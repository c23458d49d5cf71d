#pragma once
#include <cstddef>
#include <cstdint>

namespace decompress {

// Runs one input through zstream_open and zstream_read, fed and read in
// pieces whose sizes come from the input's first byte. For the fuzzer and
// for replaying its corpus.
void fuzz_one_input(const std::uint8_t* data, std::size_t size);

}  // namespace decompress

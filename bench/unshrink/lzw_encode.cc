// lzw_encode BITS < input > output.Z: the input as an LZW stream of codes
// up to BITS wide, through the decompression tests' encoder, for widths
// that compress itself does not write in a readable form. The table is
// cleared each time it fills.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <string>

#include "stream_writers.h"

int main(int argc, char** argv) {
  int bits = argc == 2 ? std::atoi(argv[1]) : 0;
  if (bits < 9 || bits > 16) {
    std::fprintf(stderr, "usage: lzw_encode BITS (9 to 16) < input > output.Z\n");
    return 2;
  }
  std::string input{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
  // A stated width of 9 is read as 10 by every reader of the format.
  decompress::testing::LzwOptions options{.max_bits = bits == 9 ? 10 : bits, .stated_bits = bits, .clear_when_full = true};
  std::string z = decompress::testing::lzw_compress(input, options);
  std::cout.write(z.data(), static_cast<std::streamsize>(z.size()));
  return std::cout.good() ? 0 : 1;
}

#pragma once
// Writers of hand-made compressed data for the decompression tests and the
// benchmark inputs: a least-significant-bit-first bit writer and an LZW
// encoder in the form compress writes.
#include <cstdint>
#include <string>

namespace decompress::testing {

// Least-significant-bit-first bit writer, as deflate and LZW pack bits.
class BitWriter {
 public:
  void put(std::uint32_t value, unsigned bits);
  // A Huffman codeword: its bits go most significant first.
  void put_code(std::uint32_t code, unsigned length);
  void align();
  const std::string& bytes();

 private:
  std::string bytes_;
  std::uint64_t acc_ = 0;
  unsigned count_ = 0;
};

struct LzwOptions {
  int max_bits = 16;
  bool block_mode = true;
  int stated_bits = 0;          // width written in the header; 0: max_bits
  bool clear_when_full = false; // emit code 256 each time the table fills
};
// An LZW stream as compress writes it: 3-byte header, then the codes in
// groups of 8, each group padded to whole bytes when the width changes.
std::string lzw_compress(const std::string& input, const LzwOptions& options);

}  // namespace decompress::testing

#pragma once
// Helpers for the decompression tests: running the system's compressors,
// feeding a stream through the library, and writers for hand-made LZW and
// deflate data.
#include <cstdint>
#include <string>
#include <vector>

namespace decompress::testing {

// A scratch directory removed at the end of the test program.
const std::string& scratch_directory();
std::string write_scratch_file(const std::string& name, const std::string& bytes);
std::string read_file(const std::string& path);

// Runs `command` with standard input from `input` and returns its standard
// output; fails the current test when the command fails.
std::string run_tool(const std::string& command, const std::string& input);
bool have_tool(const std::string& name);

// Test inputs: seeded pseudo-random bytes, and a text-like sample.
std::string random_bytes(std::size_t size, std::uint32_t seed);
std::string sample_text(std::size_t size);

struct Expansion {
  std::string bytes;
  int open_result = 0;
  int error = 0;           // error code after the last call
  std::string message;     // zstream_error text, empty for none
  long last_read = 0;      // 0 at a clean end, -1 on failure
  std::size_t largest_piece = 0;
};

// Opens `compressed`, reads with `read_size` buffers while the callback
// hands out at most `feed_size` bytes at a time, and closes.
Expansion expand(const std::string& compressed, std::size_t read_size = 65536,
                 std::size_t feed_size = 1 << 20);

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

// Canonical codewords for a set of code lengths (RFC 1951 3.2.2).
std::vector<std::uint32_t> canonical_codes(const std::vector<std::uint8_t>& lengths);

// A gzip member around raw deflate data, with the trailer of `original`.
std::string gzip_member(const std::string& deflate, const std::string& original, int flags = 0,
                        const std::string& header_extra = "");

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

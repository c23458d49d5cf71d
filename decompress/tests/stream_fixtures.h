#pragma once
// Helpers for the decompression tests: the system's compressors as filters,
// feeding a stream through the library, test inputs, and pieces of
// hand-made deflate and gzip data.
#include <cstdint>
#include <string>
#include <vector>

#include "stream_writers.h"

namespace decompress::testing {

// The standard output of the shell command `command` run on `input`
// (e.g. "gzip -6"); fails the current test when the command fails.
std::string filtered(const std::string& command, const std::string& input);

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
// hands out at most `feed_size` bytes at a time, and closes; `threads` may
// decode gzip members ahead.
Expansion expand(const std::string& compressed, std::size_t read_size = 65536,
                 std::size_t feed_size = 1 << 20, unsigned threads = 0);

// Canonical codewords for a set of code lengths (RFC 1951 3.2.2).
std::vector<std::uint32_t> canonical_codes(const std::vector<std::uint8_t>& lengths);

// A gzip member around raw deflate data, with the trailer of `original`.
std::string gzip_member(const std::string& deflate, const std::string& original, int flags = 0,
                        const std::string& header_extra = "");

}  // namespace decompress::testing

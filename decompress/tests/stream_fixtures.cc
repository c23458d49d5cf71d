/*
 * Makes input for the decompression tests and runs it through the library. Compressed data comes
 * from a shell command or is put together from raw deflate bytes and a computed trailer; plain
 * data comes from seeded generators, so it repeats from run to run. Expanding opens the stream,
 * reads until the end or a failure, closes it and records the outcome for the tests to compare.
 */
#include "stream_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "decompress/crc32.h"
#include "decompress/zstream.h"
#include "testsupport/test_support.h"

namespace decompress::testing {

std::string filtered(const std::string& command, const std::string& input) {
  test_support::RunOptions options;
  options.input = input;
  test_support::RunResult r = test_support::run_shell(command, options);
  EXPECT_EQ(r.status, 0) << command << ": " << r.err;
  return r.out;
}

std::string random_bytes(std::size_t size, std::uint32_t seed) {
  std::mt19937 gen(seed);
  std::string s(size, '\0');
  for (char& c : s) c = static_cast<char>(gen() & 0xFF);
  return s;
}

std::string sample_text(std::size_t size) {
  static const char* words[] = {"make", "target", "rule", "macro", "recipe", "the", "of",
                                "a",    "file",   "is",   "out",   "date",   "to", "\n"};
  std::mt19937 gen(7);
  std::string s;
  while (s.size() < size) {
    s += words[gen() % 14];
    s += ' ';
  }
  s.resize(size);
  return s;
}

Expansion expand(const std::string& compressed, std::size_t read_size, std::size_t feed_size, unsigned threads) {
  Decompressor z;
  z.member_threads = threads;
  Expansion e;
  std::size_t at = 0;
  e.open_result = zstream_open(z, [&](unsigned char* buf, std::size_t n) -> long {
    // With 500 bytes left and a feed size of 777 this is at most 500; once the input is used up it
    // is 0, which the callback returns.
    std::size_t k = std::min({n, feed_size, compressed.size() - at});
    std::memcpy(buf, compressed.data() + at, k);
    at += k;
    return static_cast<long>(k);
  });
  // Any other result skips reading and leaves last_read at 0, so open_result must be checked
  // before taking that 0 for a clean end.
  if (e.open_result == 1) {
    std::vector<unsigned char> buf(read_size);
    for (;;) {
      long n = zstream_read(z, buf.data(), buf.size());
      e.last_read = n;
      if (n <= 0) break;
      e.largest_piece = std::max(e.largest_piece, static_cast<std::size_t>(n));
      e.bytes.append(reinterpret_cast<char*>(buf.data()), static_cast<std::size_t>(n));
    }
    zstream_close(z, 0);
  }
  e.error = z.error;
  const char* text = zstream_error(z);
  e.message = text ? text : "";
  return e;
}

std::vector<std::uint32_t> canonical_codes(const std::vector<std::uint8_t>& lengths) {
  std::uint32_t count[16] = {}, next[16] = {};
  for (auto l : lengths) ++count[l];
  // Symbols of length 0 have no codeword; counting them would shift the codes of all lengths.
  count[0] = 0;
  std::uint32_t code = 0;
  // Lengths {2, 1, 3, 3} make widths 1, 2 and 3 start at 0, 2 and 6, which gives the codes 2, 0, 6
  // and 7.
  for (int len = 1; len < 16; ++len) next[len] = code = (code + count[len - 1]) << 1;
  std::vector<std::uint32_t> codes(lengths.size());
  for (std::size_t s = 0; s < lengths.size(); ++s)
    if (lengths[s]) codes[s] = next[lengths[s]]++;
  return codes;
}

std::string gzip_member(const std::string& deflate, const std::string& original, int flags,
                        const std::string& header_extra) {
  std::string m = {'\x1f', '\x8b', 8, static_cast<char>(flags), 0, 0, 0, 0, 0, 3};
  m += header_extra;
  m += deflate;
  auto le32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) m += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  // The trailer is computed from original alone and not checked against deflate, so a caller must
  // pass matching data to get a valid member.
  le32(crc32_update(0, reinterpret_cast<const unsigned char*>(original.data()), original.size()));
  le32(static_cast<std::uint32_t>(original.size()));
  return m;
}

}  // namespace decompress::testing

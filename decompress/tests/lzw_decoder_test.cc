/*
 * Runs LZW streams through the library and compares what comes out with the original bytes. The
 * streams come from the installed compress tool, where there is one, and from the fixture encoder,
 * which gives control over width, block mode and clear codes. Most tests go through expand(),
 * which uses a fresh Decompressor for each stream, so no decoder state passes between them. The
 * last test makes the open, read and close calls itself, because it checks tables that stay with
 * one Decompressor from stream to stream.
 */
#include "decompress/lzw_decoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "decompress/zstream.h"
#include "stream_fixtures.h"
#include "testsupport/test_support.h"

namespace decompress {
namespace {

using testing::expand;
using testing::LzwOptions;
using testing::lzw_compress;

// 30000 copies of 10 bytes, 300000 bytes in all, so the table gets long strings that keep
// extending each other.
std::string repetitive() {
  std::string s;
  for (int i = 0; i < 30000; ++i) s += "tick tock ";
  return s;
}

// A few megabytes of the system's own programs: binary data with many NUL
// bytes, enough to fill a 16-bit table.
const std::string& binaries() {
  // Built on the first call and shared afterwards. Programs that are not installed are skipped, so
  // the data can be shorter than the limit or even empty, and tests must hold for any length.
  static const std::string data = [] {
    namespace fs = std::filesystem;
    std::string s;
    for (const char* p : {"/usr/bin/cmake", "/usr/bin/ninja", "/usr/bin/gzip", "/usr/bin/perl", "/usr/bin/bash"}) {
      std::error_code ec;
      // With the error_code overload a path that cannot be examined counts as not a regular file
      // instead of throwing.
      if (fs::is_regular_file(p, ec)) s += test_support::read_file(p);
      if (s.size() > 6000000) break;
    }
    return s.substr(0, 6000000);
  }();
  return data;
}

TEST(LzwDecoder, ExpandsWhatCompressWrites) {
  if (!test_support::have_tool("compress")) GTEST_SKIP() << "compress (ncompress) not installed";
  struct Input {
    const char* name;
    std::string bytes;
  } inputs[] = {{"one byte", "q"},
                {"repetitive", repetitive()},
                {"random", testing::random_bytes(200000, 5)},
                {"text", testing::sample_text(800000)},
                {"binaries", binaries()}};
  for (int bits : {10, 12, 16}) {
    for (const Input& input : inputs) {
      SCOPED_TRACE(std::to_string(bits) + " bits / " + input.name);
      // -f: compress otherwise refuses output that is not smaller.
      std::string z = testing::filtered("compress -f -c -b " + std::to_string(bits), input.bytes);
      auto e = expand(z);
      EXPECT_EQ(e.message, "");
      EXPECT_EQ(e.last_read, 0);
      // Compared inside EXPECT_TRUE because a failing EXPECT_EQ would print both strings, which
      // can be megabytes long.
      EXPECT_TRUE(e.bytes == input.bytes);
    }
  }
}

// Once the table is full the next free code is 0; a literal NUL (code 0)
// must then decode as the byte, not as the code being defined.
TEST(LzwDecoder, NulBytesAfterTheTableIsFull) {
  // The explicit length 8 is needed: built from the literal alone, the string would end at its
  // first NUL and be empty. The long text in front is there to fill the table, and the text behind
  // shows that decoding stays in step.
  std::string data = testing::sample_text(300000) + std::string("\0\0a\0\0\0b\0", 8) + testing::sample_text(1000);
  for (int bits : {10, 12}) {
    SCOPED_TRACE(bits);
    // clear_when_full stays false, so the table remains full and frozen while the NUL bytes are
    // coded.
    auto e = expand(lzw_compress(data, {.max_bits = bits}));
    EXPECT_TRUE(e.bytes == data);
  }
  // A plain return, not a skip, since the checks above have already run.
  if (!test_support::have_tool("compress")) return;
  auto e = expand(testing::filtered("compress -f -c -b 16", binaries()));
  EXPECT_TRUE(e.bytes == binaries());
}

TEST(LzwDecoder, HandMadeStreams) {
  std::string text = testing::sample_text(200000);
  // The 9-bit row must stay short: zstream_open reads a stated 9 as 10, so writer and decoder
  // agree on the width only until the 9-bit table fills. Without block mode 256 is an ordinary
  // code: for a run of 'a' the encoder sends 97, then 256 for "aa", which the decoder has not yet
  // defined. In the "abab" row the codes start 97, 98, 257, 259, and 259 is likewise the code
  // about to be defined.
  struct Row {
    const char* name;
    std::string input;
    LzwOptions options;
  } rows[] = {
      {"9-bit, table not full", text.substr(0, 400), {.max_bits = 9}},
      {"stated 9 is read as 10", text, {.max_bits = 10, .stated_bits = 9}},
      {"not block mode", text, {.max_bits = 12, .block_mode = false}},
      {"not block mode, code 256 used", std::string(5000, 'a'), {.max_bits = 12, .block_mode = false}},
      {"clear each time the table fills", text, {.max_bits = 10, .clear_when_full = true}},
      {"clear at 16 bits", binaries().substr(0, 1500000), {.max_bits = 16, .clear_when_full = true}},
      {"code equal to the next free code", "abababababababab" + std::string(300, 'x'), {.max_bits = 16}},
      {"empty", "", {.max_bits = 16}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto e = expand(lzw_compress(row.input, row.options));
    EXPECT_EQ(e.message, "");
    EXPECT_EQ(e.last_read, 0);
    EXPECT_TRUE(e.bytes == row.input);
  }
}

TEST(LzwDecoder, OneByteReadsAndFeedsGiveTheSameBytes) {
  std::string data = testing::sample_text(150000) + repetitive().substr(0, 40000);
  std::string z = lzw_compress(data, {.max_bits = 12, .clear_when_full = true});
  // Pairs of read size and feed size. With 1-byte reads the decoder must stop in the middle of a
  // string and resume; with 1-byte feeds it must wait in the middle of a code or of group padding.
  for (auto [read_size, feed_size] : {std::pair<std::size_t, std::size_t>{1, 1 << 20}, {1 << 20, 1}, {3, 5}, {1024, 9}}) {
    SCOPED_TRACE(std::to_string(read_size) + "/" + std::to_string(feed_size));
    auto e = expand(z, read_size, feed_size);
    EXPECT_EQ(e.last_read, 0);
    EXPECT_TRUE(e.bytes == data);
  }
}

TEST(LzwDecoder, BadStreams) {
  // Header, then 9-bit codes: 'a', then code 259 while 257 is next free.
  testing::BitWriter w;
  for (unsigned code : {97u, 259u}) w.put(code, 9);
  // The third header byte 0x90 is the block mode flag 0x80 plus a width of 16.
  std::string above = "\x1f\x9d\x90" + w.bytes();
  testing::BitWriter first;
  // 300 is above 255, and a first code has no earlier string it could refer to.
  first.put(300, 9);
  // The width is the low five bits of the third byte: 0x91 gives 17 and 0x9f gives 31, both
  // refused at open. Damaged codes are only noticed while reading, so those rows open with 1 and
  // fail later.
  struct Row {
    const char* name;
    std::string stream;
    int open_result;
    long last_read;
    const char* message;
  } rows[] = {
      {"17 bits", "\x1f\x9d\x91", -1, 0, "compressed with 17 bits, can only handle 16 bits"},
      {"31 bits", "\x1f\x9d\x9f", -1, 0, "compressed with 31 bits, can only handle 16 bits"},
      {"header only", "\x1f\x9d\x90", 1, 0, ""},
      {"code above the next free code", above, 1, -1, "compressed file is corrupt"},
      {"first code not a byte", "\x1f\x9d\x90" + first.bytes(), 1, -1, "compressed file is corrupt"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto e = expand(row.stream);
    EXPECT_EQ(e.open_result, row.open_result);
    // After a failed open expand() never reads, and last_read would only show its initial 0.
    if (row.open_result == 1) {
      EXPECT_EQ(e.last_read, row.last_read);
    }
    EXPECT_EQ(e.message, row.message);
  }
}

TEST(LzwDecoder, TablesKeptForTheNextStream) {
  Decompressor z;
  std::string a = testing::sample_text(100000), b = testing::random_bytes(50000, 8);
  // The callback refers to `at` and `compressed`, which do not outlive the calling expression, so
  // after run returns the stream may only be closed, not read.
  auto run = [&](const std::string& compressed) {
    std::size_t at = 0;
    EXPECT_EQ(zstream_open(z, [&](unsigned char* buf, std::size_t n) -> long {
                std::size_t k = std::min(n, compressed.size() - at);
                std::memcpy(buf, compressed.data() + at, k);
                at += k;
                return static_cast<long>(k);
              }),
              1);
    std::string out;
    unsigned char buf[4096];
    long n;
    while ((n = zstream_read(z, buf, sizeof buf)) > 0) out.append(reinterpret_cast<char*>(buf), n);
    EXPECT_EQ(n, 0);
    return out;
  };
  // 12 bits, kept; then 16 bits (the held tables are too small); then 12.
  EXPECT_TRUE(run(lzw_compress(a, {.max_bits = 12})) == a);
  // keep = 1 leaves the decoder in z, so the next open calls prepare_tables on an object that
  // already holds tables.
  EXPECT_EQ(zstream_close(z, 1), 0);
  EXPECT_TRUE(run(lzw_compress(b, {.max_bits = 16})) == b);
  EXPECT_EQ(zstream_close(z, 1), 0);
  // Without block mode the first free code is 256 instead of 257, so entries left from the earlier
  // streams must not show through.
  EXPECT_TRUE(run(lzw_compress(a, {.max_bits = 12, .block_mode = false})) == a);
  EXPECT_EQ(zstream_close(z, 0), 0);
}

}  // namespace
}  // namespace decompress

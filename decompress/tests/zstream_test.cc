/*
 * Checks the public stream calls as a caller sees them: their return values, the error texts and
 * the order in which they may be used. LZW and gzip inputs are put through the same sequences,
 * since one Decompressor serves both but keeps separate state for each. Callbacks here read from
 * strings held by the test, and one of them fails on purpose partway through. The last test uses
 * the overloads that work on the process-wide Decompressor.
 */
#include "decompress/zstream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "decompress/gzstream.h"
#include "stream_fixtures.h"

namespace decompress {
namespace {

// The callback keeps references to both arguments, so the string and the position must stay alive
// until the stream is closed.
InputCallback from(const std::string& s, std::size_t& at) {
  return [&s, &at](unsigned char* buf, std::size_t n) -> long {
    std::size_t k = std::min(n, s.size() - at);
    std::memcpy(buf, s.data() + at, k);
    at += k;
    return static_cast<long>(k);
  };
}

// Turns the null pointer for "no error" into a visible text, since a std::string must not be built
// from null.
std::string text(Decompressor& z) {
  const char* t = zstream_error(z);
  return t ? t : "(null)";
}

TEST(Zstream, ErrorTexts) {
  Decompressor z;
  EXPECT_EQ(text(z), "not initialized");  // before the first open
  struct Row {
    int code;
    const char* text;
  } rows[] = {{0, "(null)"},
              {1, "not initialized"},
              {2, "not in compressed format"},
              {4, "no space for decompress tables"},
              {5, "compressed file is corrupt"},
              {6, "not closed"},
              {7, "unknown error"},
              {8, "unknown error"},
              {9, "incomplete huffman table"},
              {10, "incomplete literal tree"},
              {11, "incomplete distance tree"},
              {12, "compression method not supported"},
              {13, "more codes than bits"},
              {14, "unexpected end of file"},
              {15, "unknown error"},
              {-1, "unknown error"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.code);
    // Set directly, so a text can be checked without bringing a stream into that state. Codes
    // without a text of their own give "unknown error".
    z.error = row.code;
    EXPECT_EQ(text(z), row.text);
  }
}

TEST(Zstream, CallingOrder) {
  Decompressor z;
  char buf[16];
  EXPECT_EQ(zstream_read(z, buf, sizeof buf), -1);
  EXPECT_EQ(text(z), "not initialized");
  EXPECT_EQ(zstream_close(z, 0), -1);
  EXPECT_EQ(text(z), "not initialized");

  std::string lzw = testing::lzw_compress("abc", {.max_bits = 16});
  std::string gz = testing::filtered("gzip -n", "abc");
  // All four pairings, because an open LZW stream and an open gzip stream are recorded in
  // different members and either must block both kinds of open.
  for (const std::string* first : {&lzw, &gz}) {
    for (const std::string* second : {&lzw, &gz}) {
      std::size_t a = 0, b = 0;
      ASSERT_EQ(zstream_open(z, from(*first, a)), 1);
      EXPECT_EQ(z.error, 0);
      EXPECT_EQ(zstream_open(z, from(*second, b)), -1);
      EXPECT_EQ(text(z), "not closed");
      // The refused open changed only the error, so the first stream still delivers its data.
      EXPECT_EQ(zstream_read(z, buf, sizeof buf), 3);
      EXPECT_EQ(std::string(buf, 3), "abc");
      EXPECT_EQ(zstream_close(z, 0), 0);
    }
  }
  // After an LZW stream was read to its end and closed, reads return 0;
  // after a gzip stream, there is nothing open to read.
  std::size_t at = 0;
  ASSERT_EQ(zstream_open(z, from(lzw, at)), 1);
  // Read until 0, because close remembers the end of an LZW stream only if the decoder has reached
  // it.
  while (zstream_read(z, buf, sizeof buf) > 0) {
  }
  EXPECT_EQ(zstream_close(z, 0), 0);
  EXPECT_EQ(zstream_read(z, buf, sizeof buf), 0);
  at = 0;
  ASSERT_EQ(zstream_open(z, from(gz, at)), 1);
  while (zstream_read(z, buf, sizeof buf) > 0) {
  }
  EXPECT_EQ(zstream_close(z, 0), 0);
  // The gzip open also cleared the remembered end of the earlier LZW stream, so this read does not
  // return 0.
  EXPECT_EQ(zstream_read(z, buf, sizeof buf), -1);
  EXPECT_EQ(gzstream_close(z), -1);
  EXPECT_EQ(text(z), "not initialized");
}

TEST(Zstream, ReadErrorOfTheInputIsNotTheEnd) {
  std::string z = testing::lzw_compress(testing::sample_text(20000), {.max_bits = 12});
  std::string gz = testing::filtered("gzip", testing::sample_text(20000));
  for (const std::string* s : {&z, &gz}) {
    Decompressor d;
    std::size_t at = 0;
    ASSERT_EQ(zstream_open(d, [&](unsigned char* buf, std::size_t n) -> long {
                // Opening takes 3 bytes; if later requests are for 50 or more, the position goes
                // 3, 53, 103 and the next call fails, long before the data ends.
                if (at > 100) return -1;
                std::size_t k = std::min<std::size_t>(n, 50);
                std::memcpy(buf, s->data() + at, k);
                at += k;
                return static_cast<long>(k);
              }),
              1);
    char buf[65536];
    long n;
    // Data decoded before the failure may still be delivered; only the final result matters here.
    while ((n = zstream_read(d, buf, sizeof buf)) > 0) {
    }
    EXPECT_EQ(n, -1);
    EXPECT_EQ(text(d), "unexpected end of file");
  }
}

TEST(Zstream, ProcessWideState) {
  std::string gz = testing::filtered("gzip", "process-wide\n");
  std::size_t at = 0;
  ASSERT_EQ(zstream_open(from(gz, at)), 1);
  char buf[64];
  // "process-wide" and its newline make 13 bytes.
  EXPECT_EQ(zstream_read(buf, sizeof buf), 13);
  EXPECT_EQ(zstream_read(buf, sizeof buf), 0);
  EXPECT_EQ(zstream_error(), nullptr);
  // The shared Decompressor outlives this test, so a stream left open would make later opens fail.
  EXPECT_EQ(zstream_close(0), 0);
}

}  // namespace
}  // namespace decompress

/*
 * Runs gzip streams through the library and compares the bytes, the error message and the result
 * of opening. Good streams come from installed compressors through filtered; damaged ones are made
 * by editing those or by putting a handmade header before a real body. In both cases expand does
 * the opening and reading, with read and feed sizes that a test may choose. The last test uses the
 * system's own compressed documentation, with gzip as the reference.
 */
#include "decompress/gzip_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "stream_fixtures.h"
#include "testsupport/test_support.h"

namespace decompress {
namespace {

using testing::expand;
using testing::filtered;

struct Input {
  const char* name;
  std::string bytes;
};

// Built on the first call and shared by the tests after that.
// OneByteReadsAndOneByteFeedsGiveTheSameBytes picks entries 2 and 5 by index, so new inputs belong
// at the end.
const std::vector<Input>& inputs() {
  static const std::vector<Input> all = [] {
    std::string repetitive;
    for (int i = 0; i < 40000; ++i) repetitive += "abcabcabd";
    // Text, random bytes and a run of zeros in one stream, so the compressor meets data of very
    // different kinds within one member.
    std::string mix = testing::sample_text(300000) + testing::random_bytes(70000, 9) + std::string(70000, '\0');
    return std::vector<Input>{{"empty", ""},
                              {"one byte", "z"},
                              {"repetitive", repetitive},
                              {"random", testing::random_bytes(300000, 1)},
                              {"text", testing::sample_text(1000000)},
                              {"mix", mix}};
  }();
  return all;
}

TEST(GzipReader, ExpandsWhatRealCompressorsWrite) {
  std::vector<std::string> tools = {"gzip -1", "gzip -6", "gzip -9", "gzip -6 -n", "gzip -9 -n"};
  for (const char* t : {"pigz", "libdeflate-gzip"})
    if (test_support::have_tool(t)) tools.push_back(std::string(t) + " -c");
  // Level 12 is beyond what gzip itself offers, so it gets an entry of its own.
  if (test_support::have_tool("libdeflate-gzip")) tools.push_back("libdeflate-gzip -12 -c");
  // gzip stores a name only when it compresses a named file.
  test_support::ScratchDir dir("decompress-test");
  std::string named = dir.write("named.txt", testing::sample_text(50000));
  std::string with_name = filtered("gzip -c '" + named + "'", "");
  // Byte 3 of a gzip header holds the flags, and 0x08 says that a file name follows. Without this
  // check the test could pass on a header that has no name to skip.
  ASSERT_EQ(with_name[3] & 0x08, 0x08);
  EXPECT_EQ(expand(with_name).bytes, test_support::read_file(named));

  for (const std::string& tool : tools) {
    for (const Input& input : inputs()) {
      SCOPED_TRACE(tool + " / " + input.name);
      std::string gz = filtered(tool, input.bytes);
      auto e = expand(gz);
      EXPECT_EQ(e.message, "");
      EXPECT_EQ(e.last_read, 0);
      // Comparing inside EXPECT_TRUE keeps a failure from printing up to a megabyte of data.
      EXPECT_TRUE(e.bytes == input.bytes);
      EXPECT_LE(e.largest_piece, 32768u);
    }
  }
}

TEST(GzipReader, OneByteReadsAndOneByteFeedsGiveTheSameBytes) {
  // 120000 bytes of text, then 50000 bytes of a nine-byte pattern, so that both literals and long
  // matches get split by the small reads and feeds below.
  std::string data = inputs()[5].bytes.substr(0, 120000) + inputs()[2].bytes.substr(0, 50000);
  std::string gz = filtered("gzip -6", data);
  for (auto [read_size, feed_size] : {std::pair<std::size_t, std::size_t>{1, 1 << 20}, {1 << 20, 1}, {7, 3},
                                      {32768, 4096}, {100000, 13}}) {
    SCOPED_TRACE(std::to_string(read_size) + "/" + std::to_string(feed_size));
    auto e = expand(gz, read_size, feed_size);
    EXPECT_EQ(e.last_read, 0);
    EXPECT_TRUE(e.bytes == data);
  }
}

TEST(GzipReader, MembersAreExpandedOneAfterAnother) {
  std::string a = testing::sample_text(70000), b = testing::random_bytes(5000, 4);
  // The middle member expands to nothing. Reading must go on past it, since a member without data
  // is not the end of the stream.
  std::string two = filtered("gzip -6", a) + filtered("gzip -1", "") + filtered("gzip -9", b);
  EXPECT_TRUE(expand(two).bytes == a + b);
  // Bytes that do not begin a member end the data.
  for (std::string tail : {std::string(100, '\0'), std::string("\x1f"), std::string("garbage")}) {
    // The lone \x1f is the hard case: it matches the first magic byte, but the input ends before
    // the second.
    auto e = expand(filtered("gzip", a) + tail);
    EXPECT_EQ(e.last_read, 0);
    EXPECT_TRUE(e.bytes == a);
  }
  // A second member with a bad header is an error, not an end.
  auto e = expand(filtered("gzip", a) + std::string("\x1f\x8b\x07\0\0\0\0\0\0\3", 10));
  // Both magic bytes match here, so the bytes count as a member and its method 7 is refused, where
  // gzip data uses 8.
  EXPECT_EQ(e.message, "compression method not supported");
}

// A gzip member ends in 8 bytes: the CRC-32, then the length of the data, each lowest byte first.
// Counted from the end, 8 is thus the first CRC byte, 4 the lowest byte of the length and 1 its
// highest.
TEST(GzipReader, TrailerIsChecked) {
  std::string data = testing::sample_text(100000);
  std::string gz = filtered("gzip -6 -n", data);
  struct Row {
    const char* name;
    std::size_t at;  // byte to change, counted from the end
    const char* message;
  } rows[] = {{"CRC-32", 8, "compressed file is corrupt"}, {"length", 4, "compressed file is corrupt"},
              {"length high byte", 1, "compressed file is corrupt"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string bad = gz;
    bad[bad.size() - row.at] ^= 0x01;
    auto e = expand(bad);
    EXPECT_EQ(e.last_read, -1);
    EXPECT_EQ(e.error, 5);
    EXPECT_EQ(e.message, row.message);
    EXPECT_TRUE(e.bytes == data);  // all of it delivered before the check
  }
  // Leaves 5 of the 8 trailer bytes: the CRC-32 is whole, the length is not.
  auto cut = expand(gz.substr(0, gz.size() - 3));
  EXPECT_EQ(cut.message, "unexpected end of file");
}

// Makes the ten fixed header bytes, which are magic, method 8, the given flags and six more, and
// then appends the optional fields in `rest`.
std::string header(int flags, const std::string& rest = "") {
  return std::string("\x1f\x8b\x08", 3) + static_cast<char>(flags) + std::string("\0\0\0\0\0\3", 6) + rest;
}

TEST(GzipReader, HeaderRules) {
  // With -n no name is stored, so the header is exactly ten bytes. Cutting it off leaves the
  // deflate data and trailer, which fit behind any of the headers below.
  std::string body = filtered("gzip -6 -n", "hello, world\n").substr(10);
  // 258 is 0x0102, stored as 02 01. A reader that swapped the two bytes would skip 513 bytes and
  // lose the body.
  std::string extra(258, 'x');
  struct Row {
    const char* name;
    std::string stream;
    // 1 when the stream opens, 0 when the input is not in a compressed format, -1 when its header
    // is bad or cut short. The header-only row opens with 1 and fails once it is read.
    int open_result;
    const char* message;  // "" for a good stream
  } rows[] = {
      {"second magic 0x9E", std::string("\x1f\x9e\x08\0\0\0\0\0\0\3", 10) + body, 1, ""},
      {"text flag ignored", header(0x01) + body, 1, ""},
      {"extra field of 0x0102 bytes", header(0x04, std::string("\x02\x01", 2) + extra) + body, 1, ""},
      {"name and comment", header(0x18, std::string("name.txt\0a comment\0", 19)) + body, 1, ""},
      {"header checksum", header(0x02, "\0\0") + body, -1, "compression method not supported"},
      {"reserved flag 0x20", header(0x20) + body, -1, "compression method not supported"},
      {"reserved flag 0x40", header(0x40) + body, -1, "compression method not supported"},
      {"reserved flag 0x80", header(0x80) + body, -1, "compression method not supported"},
      {"method 7", std::string("\x1f\x8b\x07\0\0\0\0\0\0\3", 10) + body, -1, "compression method not supported"},
      {"unknown second byte", std::string("\x1f\x1e\x08\0", 4) + body, -1, "compression method not supported"},
      {"ends in the fixed header", std::string("\x1f\x8b\x08\0\0\0", 6), -1, "unexpected end of file"},
      {"ends after the magic", std::string("\x1f\x8b", 2), -1, "unexpected end of file"},
      {"ends in the name", header(0x08, "name"), -1, "unexpected end of file"},
      {"ends in the extra field", header(0x04, "\x10\0abc"), -1, "unexpected end of file"},
      {"header only", header(0), 1, "unexpected end of file"},
      {"not compressed", "plain text", 0, "not in compressed format"},
      {"empty input", "", 0, "not in compressed format"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto e = expand(row.stream);
    EXPECT_EQ(e.open_result, row.open_result);
    EXPECT_EQ(e.message, row.message);
    if (row.message[0] == 0) {
      EXPECT_EQ(e.bytes, "hello, world\n");
    }
  }
}

// The compressed files the system carries expand to what gzip makes of
// them.
TEST(GzipReader, SystemDocumentationFilesMatchGzip) {
  namespace fs = std::filesystem;
  std::vector<std::string> files;
  for (const char* root : {"/usr/share/doc", "/usr/share/man/man1"}) {
    std::error_code ec;
    // A missing root or a failed step sets `ec`, which ends the walk of that root without an
    // exception.
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
      if (it->is_regular_file() && it->path().extension() == ".gz") files.push_back(it->path().string());
  }
  if (files.size() < 5) GTEST_SKIP() << "no compressed documentation installed";
  // A spread sample keeps the test quick on systems with thousands.
  std::size_t step = files.size() / 400 + 1;
  // With 1000 files the step is 1000 / 400 + 1 = 3, so 334 are checked; the count cannot pass 400.
  for (std::size_t i = 0; i < files.size(); i += step) {
    SCOPED_TRACE(files[i]);
    std::string gz = test_support::read_file(files[i]);
    auto e = expand(gz);
    EXPECT_EQ(e.message, "");
    EXPECT_TRUE(e.bytes == filtered("gzip -dc", gz));
  }
}

}  // namespace
}  // namespace decompress

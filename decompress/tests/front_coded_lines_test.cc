/*
 * Feeds small front-coded lists to FrontCodedLines and compares the lines rebuilt. An entry is a
 * count byte, the number of bytes to reuse from the previous line, then the new text up to a line
 * feed. Each list is run in three piece sizes, because the decoder must keep its place between
 * calls to feed.
 */
#include "decompress/front_coded_lines.h"

#include <gtest/gtest.h>

#include <string>

namespace decompress {
namespace {

struct Result {
  std::string lines;
  bool valid = true;
};

// The list fed in pieces of `piece` bytes; finished at the end when asked.
Result decode(const std::string& list, std::size_t room, std::size_t piece, bool finish) {
  FrontCodedLines decoder(room);
  Result r;
  // Stops at the first refused piece, so the lines rebuilt before it stay in the result.
  for (std::size_t at = 0; at < list.size() && r.valid; at += piece) {
    auto* p = reinterpret_cast<const unsigned char*>(list.data()) + at;
    r.valid = decoder.feed(p, std::min(piece, list.size() - at), r.lines);
  }
  if (r.valid && finish) decoder.finish(r.lines);
  return r;
}

TEST(FrontCodedLines, RebuildsSharedPrefixes) {
  // Longer than 255, the largest count one byte holds, so the entry starting with \xFF reuses just
  // 255 of the 5000 bytes.
  std::string long_line(5000, 'x');
  struct Row {
    const char* name;
    std::string list;
    // 0 sets no limit; 1024 cuts the long line to 1023 bytes and its line feed.
    std::size_t room;
    bool finish;
    std::string lines;
    bool valid;
  } rows[] = {
      {"apple, apricot", std::string("\0apple\n\2ricot\n", 14), 0, true, "apple\napricot\n", true},
      {"whole previous line with its line feed", std::string("\0ab\n\3cd\n", 8), 0, true, "ab\nab\ncd\n", true},
      {"empty lines", std::string("\0\n\0\n", 4), 0, true, "\n\n", true},
      {"empty list", "", 0, true, "", true},
      {"first count above 0", std::string("\1apple\n", 7), 0, true, "", false},
      {"count above the previous length", std::string("\0ab\n\4x\n", 7), 0, true, "ab\n", false},
      {"last line without line feed, finished", std::string("\0abc\n\2z", 7), 0, true, "abc\nabz\n", true},
      {"last line without line feed, dropped", std::string("\0one\n\1wo", 8), 1024, false, "one\n", true},
      {"long line kept without a room", std::string("\0", 1) + long_line + "\n\xFFy\n", 0, true,
       long_line + "\n" + std::string(255, 'x') + "y\n", true},
      {"long line cut to its room", std::string("\0", 1) + long_line + "\n", 1024, false,
       std::string(1023, 'x') + "\n", true},
  };
  for (const Row& row : rows) {
    for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{4096}}) {
      SCOPED_TRACE(std::string(row.name) + " / pieces of " + std::to_string(piece));
      Result r = decode(row.list, row.room, piece, row.finish);
      EXPECT_EQ(r.lines, row.lines);
      EXPECT_EQ(r.valid, row.valid);
    }
  }
}

}  // namespace
}  // namespace decompress

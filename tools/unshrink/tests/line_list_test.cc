/*
 * Checks LineListDecoder on a table of small lists, each fed in pieces of 1, 3 and 4096 bytes. The
 * lines and the verdict must be the same for each piece size, which holds only if the decoder
 * keeps its state between calls.
 */
#include "line_list.h"

#include <gtest/gtest.h>

#include <string>

namespace unshrink {
namespace {

struct Result {
  std::string lines;
  bool bad = false;
};

// Stops at the first bad count and keeps the lines completed before it. piece must be above 0, or
// the loop would not advance.
Result decode(const std::string& list, std::size_t piece) {
  LineListDecoder d;
  Result r;
  for (std::size_t at = 0; at < list.size() && !r.bad; at += piece) {
    auto* p = reinterpret_cast<const unsigned char*>(list.data()) + at;
    r.bad = d.feed(p, std::min(piece, list.size() - at), r.lines) == LineListDecoder::Status::kBadCount;
  }
  return r;
}

TEST(LineList, RebuildsFrontCodedLines) {
  std::string long_line(2000, 'x');
  // Lists that begin with a zero count need an explicit length, as a plain literal would end
  // there. In the first row the count 2 takes "ap" from "apple" and "ricot" completes it. After
  // "ab" and its newline a count of 3 is still valid and 4 is not.
  struct Row {
    const char* name;
    std::string list;
    std::string lines;
    bool bad;
  } rows[] = {
      {"apple, apricot", std::string("\0apple\n\2ricot\n", 14), "apple\napricot\n", false},
      {"whole previous line with its newline", std::string("\0ab\n\3cd\n", 8), "ab\nab\ncd\n", false},
      {"last line without newline dropped", std::string("\0one\n\1wo", 8), "one\n", false},
      {"first count above 0", std::string("\1apple\n", 7), "", true},
      {"count above the previous length", std::string("\0ab\n\4x\n", 7), "ab\n", true},
      {"long line cut to its room", std::string("\0", 1) + long_line + "\n", std::string(1023, 'x') + "\n", false},
      {"empty list", "", "", false},
  };
  for (const Row& row : rows) {
    for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{4096}}) {
      SCOPED_TRACE(std::string(row.name) + " / " + std::to_string(piece));
      Result r = decode(row.list, piece);
      EXPECT_EQ(r.lines, row.lines);
      EXPECT_EQ(r.bad, row.bad);
    }
  }
}

}  // namespace
}  // namespace unshrink

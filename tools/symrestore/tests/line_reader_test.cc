/*
 * Checks that LineReader gives the same lines however its source cuts up the text, that an unread
 * line comes back under its old number, and that a failed read ends the input. pieces_of supplies
 * the text in short reads and returns 0 once it is used up.
 */
#include "tools/symrestore/line_reader.h"

#include <gtest/gtest.h>

#include <vector>

namespace symrestore {
namespace {

// Hands out the text at most `piece` bytes per read.
LineReader::Source pieces_of(std::string text, std::size_t piece) {
  // Shared ownership lets the position outlive this function and stay common to all copies of the
  // lambda.
  auto pos = std::make_shared<std::size_t>(0);
  return [text = std::move(text), piece, pos](char* buffer, std::size_t size) -> long {
    std::size_t n = std::min({size, piece, text.size() - *pos});
    text.copy(buffer, n, *pos);
    *pos += n;
    return static_cast<long>(n);
  };
}

std::vector<std::string> all_lines(LineReader& reader) {
  std::vector<std::string> lines;
  for (std::string line; reader.next(line);) lines.push_back(line);
  return lines;
}

TEST(LineReader, SameLinesWhateverThePieces) {
  const std::string long_line(20000, 'x');
  // Only one carriage return is dropped before a newline, so "two\r\r\n" keeps the other. The last
  // line has no newline and gets none.
  const std::string text = "one\r\n\ntwo\r\r\n" + long_line + "\nlast";
  const std::vector<std::string> expected = {"one\n", "\n", "two\r\n", long_line + "\n", "last"};
  for (std::size_t piece : {1u, 2u, 7u, 8192u, 100000u}) {
    SCOPED_TRACE(piece);
    LineReader reader(pieces_of(text, piece));
    EXPECT_EQ(all_lines(reader), expected);
    EXPECT_EQ(reader.line_number(), 5);
  }
}

TEST(LineReader, UnreadGivesTheLineAgainWithItsNumber) {
  LineReader reader(pieces_of("a\nb\n", 3));
  std::string line;
  ASSERT_TRUE(reader.next(line));
  ASSERT_TRUE(reader.next(line));
  EXPECT_EQ(reader.line_number(), 2);
  reader.unread(line);
  ASSERT_TRUE(reader.next(line));
  EXPECT_EQ(line, "b\n");
  EXPECT_EQ(reader.line_number(), 2);
  EXPECT_FALSE(reader.next(line));
}

TEST(LineReader, ReadErrorEndsTheInput) {
  LineReader reader([](char*, std::size_t) -> long { return -1; });
  std::string line;
  EXPECT_FALSE(reader.next(line));
}

}  // namespace
}  // namespace symrestore

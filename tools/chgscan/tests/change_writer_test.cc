// The listing of a change's bytes must follow the rules byte by byte —
// prefixes, escapes, newlines and the bare break before column 2048 — for
// every mix of bytes, however the input is buffered, and after the writer
// has switched to copying long listings two bytes at a time.
#include "change_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "escape_blocks.h"
#include "output_sink.h"
#include "testsupport/test_support.h"

namespace chgscan {
namespace {

using test_support::ScratchDir;

// The listing rules, one byte at a time.
std::string listed(const std::string& bytes, const std::string& prefix) {
  std::string out;
  bool line_open = false;
  int column = 0;
  for (char c : bytes) {
    auto b = static_cast<unsigned char>(c);
    if (!line_open) {
      out += prefix;
      column = 2;
      line_open = true;
    }
    if (b == '\n') {
      out += '\n';
      line_open = false;
      continue;
    }
    if (b >= 32 && b <= 126) {
      out += c;
      column += 1;
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\%03o", b);
      out += escape;
      column += 4;
    }
    if (column + 4 >= 2048) {
      out += '\n';
      column = 0;
    }
  }
  if (bytes.back() != '\n') out += '\n';
  return out;
}

// Bytes drawn from `alphabet`, with a newline at about one place in `line`.
std::string mixed(std::size_t count, unsigned seed, const std::string& alphabet, unsigned line) {
  std::mt19937 generator(seed);
  std::string bytes(count, '\0');
  for (char& b : bytes)
    b = line != 0 && generator() % line == 0 ? '\n' : alphabet[generator() % alphabet.size()];
  return bytes;
}

std::string every_byte() {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  return all;
}

// One writer lists every change in turn, each from two files read through
// buffers of `capacity` bytes, into one output; with the vector escapes or
// a byte at a time.
struct Listing {
  ScratchDir dir;
  std::string out;
  OutputSink sink{[this](std::string_view bytes) { out.append(bytes); }};
  ChangeWriter writer;
  std::size_t capacity;

  Listing(std::size_t capacity, bool vector_escapes) : writer(sink, false, vector_escapes), capacity(capacity) {}
  void change(const std::string& a, const std::string& b) {
    ByteSource first(dir.write("a", a), capacity), second(dir.write("b", b), capacity);
    ASSERT_TRUE(first.open() && second.open());
    writer.write(Change{1, static_cast<std::int64_t>(a.size()), 1, static_cast<std::int64_t>(b.size())}, first,
                 second);
    sink.flush();
  }
};

// The ways of listing this processor can run.
std::vector<bool> ways_of_listing() {
  if (have_escape_blocks()) return {false, true};
  return {false};
}

std::string expected_change(const std::string& a, const std::string& b) {
  auto range = [](std::size_t n) { return n == 1 ? std::string("1") : "1," + std::to_string(n); };
  return range(a.size()) + "c" + range(b.size()) + "\n" + listed(a, "< ") + "---\n" + listed(b, "> ");
}

TEST(ChangeWriter, ListingFollowsTheRulesForEveryMixOfBytes) {
  const std::string printable = "abcdefghijklmnopqrstuvwxyz0123456789 ~";
  const std::string escaped = "\x01\x7f\x80\xff\r";
  struct Row {
    const char* name;
    std::string a, b;
  } rows[] = {
      // Lines that end just before, at and after the break.
      {"printable up to the break", std::string(2041, 'a'), std::string(2042, 'a')},
      {"printable past the break", std::string(2043, 'a'), std::string(5000, 'a') + "\n" + std::string(3000, 'b')},
      {"an escape that reaches the break", std::string(2039, 'a') + "\x01" + "b", std::string(2040, 'a') + "\x01"},
      {"escapes only", std::string(511, '\x01'), std::string(1200, '\xff')},
      {"a newline right after a break", std::string(2042, 'a') + "\nb", std::string(2042, 'a') + "\n"},
      {"newlines first and together", "\n\nab\n\n", "\n"},
      {"every byte value", every_byte(), every_byte() + every_byte()},
      // Many lines, so that breaks and newlines meet at every column.
      {"binary", mixed(200000, 1, every_byte(), 0), mixed(150001, 2, every_byte(), 0)},
      {"text with long lines", mixed(100000, 3, printable + escaped, 3000), mixed(90000, 4, printable, 1500)},
      {"text with short lines", mixed(50000, 5, printable + escaped, 40), mixed(50000, 6, escaped, 7)},
  };
  for (bool vector_escapes : ways_of_listing()) {
    for (std::size_t capacity : {std::size_t{1024}, ByteSource::kDefaultCapacity}) {
      Listing listing(capacity, vector_escapes);
      for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.name) + ", buffers of " + std::to_string(capacity) +
                     (vector_escapes ? ", vector escapes" : ""));
        listing.out.clear();
        listing.change(row.a, row.b);
        EXPECT_EQ(listing.out, expected_change(row.a, row.b));
      }
    }
  }
}

// Once a long listing was written the writer copies runs in pairs of bytes
// (without the vector escapes): odd and even runs, runs cut by the break
// and by newlines must still come out as the rules say.
TEST(ChangeWriter, ListingAfterLongListings) {
  Listing listing(ByteSource::kDefaultCapacity, false);
  const std::string long_one = mixed(3 << 20, 7, every_byte(), 0);
  listing.change(long_one, "x");
  EXPECT_EQ(listing.out, expected_change(long_one, "x"));

  const std::string rows[] = {
      std::string(2041, 'a'),
      std::string(2043, 'a') + "\x01",
      std::string(2039, 'a') + "\x01" + std::string(100, '\x02'),
      std::string(65, 'q') + "\n" + std::string(66, '\x90') + "\n",
      every_byte() + every_byte().substr(1),
      mixed(300001, 8, every_byte(), 0),
      mixed(300000, 9, "ab\x01\x02 ", 700),
  };
  for (const std::string& row : rows) {
    SCOPED_TRACE(row.size());
    listing.out.clear();
    listing.change(row, row.substr(1));
    EXPECT_EQ(listing.out, expected_change(row, row.substr(1)));
  }
}

TEST(ChangeWriter, NumbersInHeaders) {
  struct Row {
    std::int64_t value;
    const char* text;
  } rows[] = {
      {0, "0"},
      {9, "9"},
      {10, "10"},
      {99, "99"},
      {100, "100"},
      {999999, "999999"},
      {1000000, "1000000"},
      {4294967295, "4294967295"},  // the largest that 32-bit divisions take
      {4294967296, "4294967296"},
      {9999999999999999, "9999999999999999"},
      {10000000000000000, "10000000000000000"},
      {INT64_MAX, "9223372036854775807"},
      {-1, "-1"},
      {-100, "-100"},
      {INT64_MIN, "-9223372036854775808"},
  };
  for (const Row& row : rows) {
    char text[kLongestNumber + 1];
    char* end = format_number(text, row.value);
    EXPECT_EQ(std::string(text, end), row.text);
  }
  // Every count of digits, at both ends of its range.
  std::int64_t power = 1;
  for (int digits = 1; digits <= 18; ++digits, power *= 10) {
    char text[kLongestNumber + 1];
    EXPECT_EQ(std::string(text, format_number(text, power)), std::to_string(power));
    EXPECT_EQ(std::string(text, format_number(text, power * 10 - 1)), std::to_string(power * 10 - 1));
  }
}

}  // namespace
}  // namespace chgscan

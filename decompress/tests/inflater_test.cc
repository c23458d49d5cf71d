// Deflate blocks written field by field, wrapped in gzip members, and run
// through the library: the block types, the code checks and their codes.
#include "decompress/inflater.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stream_fixtures.h"

namespace decompress {
namespace {

using testing::BitWriter;

// The order in which a dynamic block sends the lengths of its code length code, as deflate defines
// it.
constexpr unsigned kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// Block header bits: final flag, then the 2-bit type.
void put_block_header(BitWriter& w, bool final, unsigned type) {
  w.put(final ? 1 : 0, 1);
  w.put(type, 2);
}

// A dynamic block header whose code length code gives symbols 0-15 four
// bits each (codeword = the length itself); `cl` overrides that code.
void put_dynamic_header(BitWriter& w, const std::vector<std::uint8_t>& literal,
                        const std::vector<std::uint8_t>& distance,
                        std::vector<std::uint8_t> cl = {}) {
  // Sets the final flag, so a block begun here has to be the last one in its stream.
  put_block_header(w, true, 2);
  // The counts are sent less their minimum: 257 literal lengths go out as 0, and so does 1
  // distance length. The lists must therefore hold at least 257 and 1 entries, or the subtraction
  // wraps.
  w.put(static_cast<unsigned>(literal.size() - 257), 5);
  w.put(static_cast<unsigned>(distance.size() - 1), 5);
  w.put(19 - 4, 4);
  if (cl.empty()) {
    // Sixteen codes of 4 bits fill the code space exactly. The repeat symbols 16 to 18 get no
    // code, so each length is sent on its own.
    cl.assign(19, 4);
    cl[16] = cl[17] = cl[18] = 0;
  }
  for (unsigned symbol : kOrder) w.put(cl[symbol], 3);
  auto codes = testing::canonical_codes(cl);
  for (auto l : literal) w.put_code(codes[l], cl[l]);
  for (auto l : distance) w.put_code(codes[l], cl[l]);
}

// Makes `n` code lengths that are 0, meaning the symbol has no code, except for the pairs in
// `set`.
std::vector<std::uint8_t> lengths(std::size_t n, std::initializer_list<std::pair<unsigned, std::uint8_t>> set) {
  std::vector<std::uint8_t> v(n, 0);
  for (auto [symbol, length] : set) v[symbol] = length;
  return v;
}

// Fixed-code literal/length symbols (RFC 1951 3.2.6).
void put_fixed_symbol(BitWriter& w, unsigned s) {
  // 'x' is 120 and goes out as 0x30 + 120 = 0xA8 in 8 bits; symbol 258 goes out as 2 in 7 bits.
  if (s < 144) w.put_code(0x30 + s, 8);
  else if (s < 256) w.put_code(0x190 + s - 144, 9);
  else if (s < 280) w.put_code(s - 256, 7);
  else w.put_code(0xC0 + s - 280, 8);
}

// Streams that must fail inside a block can leave `expected` empty, because decoding does not get
// as far as the end of the data.
testing::Expansion run(BitWriter& w, const std::string& expected = "") {
  return testing::expand(testing::gzip_member(w.bytes(), expected));
}

TEST(Inflater, StoredFixedAndDynamicBlocksInOneStream) {
  BitWriter w;
  // Stored "abc".
  put_block_header(w, false, 0);
  // The length of a stored block starts on a byte boundary, so the rest of the header's byte is
  // skipped.
  w.align();
  w.put(3, 16);
  // The length is repeated with its bits inverted: 3 is 0x0003, and its complement is 0xFFFC.
  w.put(0xFFFC, 16);
  for (char c : std::string("abc")) w.put(static_cast<unsigned char>(c), 8);
  // Fixed: 'x', then length 4 (symbol 258) at distance 1 (code 0).
  put_block_header(w, false, 1);
  put_fixed_symbol(w, 'x');
  // The match is longer than its distance, so it copies bytes it has just written: one 'x' grows
  // to five.
  put_fixed_symbol(w, 258);
  w.put_code(0, 5);
  put_fixed_symbol(w, 256);
  // Dynamic: 'y' 'z' end, with a single one-bit distance code unused.
  put_dynamic_header(w, lengths(257, {{'y', 1}, {'z', 2}, {256, 2}}), lengths(1, {{0, 1}}));
  // Gives 'y' the codeword 0, 'z' 10 and the end of block 11.
  auto lit = testing::canonical_codes(lengths(257, {{'y', 1}, {'z', 2}, {256, 2}}));
  w.put_code(lit['y'], 1);
  w.put_code(lit['z'], 2);
  w.put_code(lit[256], 2);
  auto e = run(w, "abcxxxxxyz");
  EXPECT_EQ(e.message, "");
  EXPECT_EQ(e.bytes, "abcxxxxxyz");
}

TEST(Inflater, SingleDistanceCodeAndLiteralOnlyBlocksAreAccepted) {
  // One distance code of one bit: its codeword 0 works, 1 is undefined.
  auto lit = lengths(258, {{'a', 2}, {'b', 2}, {256, 2}, {257, 2}});
  // Four codes of 2 bits in symbol order: 'a' 00, 'b' 01, end of block 10, and 257 11.
  auto codes = testing::canonical_codes(lit);
  for (unsigned distance_bit : {0u, 1u}) {
    SCOPED_TRACE(distance_bit);
    BitWriter w;
    put_dynamic_header(w, lit, lengths(1, {{0, 1}}));
    w.put_code(codes['a'], 2);
    w.put_code(codes[257], 2);  // length 3
    // Bit 0 is distance 1, which repeats the 'a' three times to give "aaaa"; bit 1 belongs to no
    // code and must be refused.
    w.put(distance_bit, 1);
    w.put_code(codes[256], 2);
    auto e = run(w, "aaaa");
    if (distance_bit == 0) {
      EXPECT_EQ(e.bytes, "aaaa");
      EXPECT_EQ(e.last_read, 0);
    } else {
      EXPECT_EQ(e.message, "compressed file is corrupt");
    }
  }
  // No distance code at all, and a literal/length code of one symbol.
  BitWriter w;
  // The one distance length is 0, so there is no distance code, which is fine as long as the block
  // holds no match. 'q' is 0 and the end of block is 1.
  put_dynamic_header(w, lengths(257, {{'q', 1}, {256, 1}}), lengths(1, {}));
  w.put(0, 1);
  w.put(1, 1);
  EXPECT_EQ(run(w, "q").bytes, "q");
  BitWriter only_end;
  // A lone 1-bit code leaves half the code space unused and is still accepted, unlike the
  // incomplete literal code in MalformedBlocksGiveTheirErrors, which has two codes.
  put_dynamic_header(only_end, lengths(257, {{256, 1}}), lengths(1, {}));
  only_end.put(0, 1);
  auto e = run(only_end, "");
  EXPECT_EQ(e.last_read, 0);
  EXPECT_EQ(e.message, "");
}

TEST(Inflater, MalformedBlocksGiveTheirErrors) {
  struct Row {
    const char* name;
    // A plain function pointer is enough because the lambdas below capture nothing.
    void (*write)(BitWriter&);
    int error;
    const char* message;
  } rows[] = {
      {"stored length complement wrong",
       [](BitWriter& w) {
         put_block_header(w, true, 0);
         w.align();
         w.put(3, 16);
         // The complement of 3 would be 0xFFFC, so this is off by one bit.
         w.put(0xFFFD, 16);
         w.put(0x616263, 24);
       },
       5, "compressed file is corrupt"},
      {"reserved block type 3", [](BitWriter& w) { put_block_header(w, true, 3); }, 5,
       "compressed file is corrupt"},
      {"code length code over-subscribed",
       [](BitWriter& w) { put_dynamic_header(w, lengths(257, {}), lengths(1, {}), std::vector<std::uint8_t>(19, 1)); },
       13, "more codes than bits"},
      {"code length code incomplete",
       [](BitWriter& w) {
         // Three codes of 2 bits fill only 3/4 of the code space.
         put_dynamic_header(w, lengths(257, {}), lengths(1, {}), lengths(19, {{0, 2}, {1, 2}, {2, 2}}));
       },
       9, "incomplete huffman table"},
      {"literal code incomplete",
       [](BitWriter& w) { put_dynamic_header(w, lengths(257, {{'a', 1}, {256, 2}}), lengths(1, {{0, 1}})); },
       10, "incomplete literal tree"},
      {"literal code over-subscribed",
       [](BitWriter& w) { put_dynamic_header(w, lengths(257, {{'a', 1}, {'b', 1}, {256, 1}}), lengths(1, {})); },
       13, "more codes than bits"},
      {"distance code incomplete",
       [](BitWriter& w) { put_dynamic_header(w, lengths(257, {{'a', 1}, {256, 1}}), lengths(3, {{0, 2}, {1, 2}})); },
       11, "incomplete distance tree"},
      {"distance code over-subscribed",
       [](BitWriter& w) {
         // Two 1-bit codes already fill the code space, so the third is one too many.
         put_dynamic_header(w, lengths(257, {{'a', 1}, {256, 1}}), lengths(3, {{0, 1}, {1, 1}, {2, 1}}));
       },
       13, "more codes than bits"},
      {"no end-of-block code",
       [](BitWriter& w) { put_dynamic_header(w, lengths(257, {{'a', 1}, {'b', 1}}), lengths(1, {})); }, 5,
       "compressed file is corrupt"},
      {"more than 286 literal codes",
       [](BitWriter& w) {
         put_block_header(w, true, 2);
         // 30 + 257 = 287 literal codes, one above the limit.
         w.put(30, 5);
         w.put(0, 5);
         w.put(15, 4);
       },
       5, "compressed file is corrupt"},
      {"more than 30 distance codes",
       [](BitWriter& w) {
         put_block_header(w, true, 2);
         w.put(0, 5);
         // 30 + 1 = 31 distance codes, one above the limit.
         w.put(30, 5);
         w.put(15, 4);
       },
       5, "compressed file is corrupt"},
      {"repeat runs past the lengths",
       [](BitWriter& w) {
         // Code length code: 1 -> "0", 0 -> "10", 18 -> "11".
         put_block_header(w, true, 2);
         w.put(0, 5);
         w.put(0, 5);
         w.put(15, 4);
         auto cl = lengths(19, {{1, 1}, {0, 2}, {18, 2}});
         for (unsigned symbol : kOrder) w.put(cl[symbol], 3);
         for (int i = 0; i < 2; ++i) {
           // Codeword 11 is symbol 18, a run of zeros whose 7 extra bits count from 11, so 127
           // means 138. The first run fits in the 257 + 1 lengths; the second crosses their end.
           w.put_code(3, 2);
           w.put(127, 7);  // 138 zeros each: 276 > 258
         }
       },
       5, "compressed file is corrupt"},
      {"repeat with nothing before it",
       [](BitWriter& w) {
         put_block_header(w, true, 2);
         w.put(0, 5);
         w.put(0, 5);
         w.put(15, 4);
         auto cl = lengths(19, {{1, 1}, {0, 2}, {16, 2}});
         for (unsigned symbol : kOrder) w.put(cl[symbol], 3);
         // Symbol 16 repeats the previous length, but it comes first here, so there is none to
         // repeat.
         w.put_code(3, 2);
         w.put(0, 2);
       },
       5, "compressed file is corrupt"},
      {"distance before the start of the data",
       [](BitWriter& w) {
         put_block_header(w, true, 1);
         put_fixed_symbol(w, 'a');
         put_fixed_symbol(w, 257);
         // Only one byte has been written, so two bytes back lies before the data.
         w.put_code(1, 5);  // distance 2
       },
       5, "compressed file is corrupt"},
      {"reserved fixed distance code",
       [](BitWriter& w) {
         put_block_header(w, true, 1);
         put_fixed_symbol(w, 'a');
         put_fixed_symbol(w, 257);
         // The fixed code has 5-bit codewords for 30 and 31, but deflate gives them no distance.
         w.put_code(30, 5);
       },
       5, "compressed file is corrupt"},
      {"reserved fixed length symbol",
       [](BitWriter& w) {
         put_block_header(w, true, 1);
         // The fixed code also has codewords for 286 and 287, which stand for no length.
         put_fixed_symbol(w, 286);
       },
       5, "compressed file is corrupt"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    BitWriter w;
    row.write(w);
    // Padding so that the failure is not an early end of the input.
    for (int i = 0; i < 40; ++i) w.put(0, 8);
    auto e = run(w);
    EXPECT_EQ(e.last_read, -1);
    EXPECT_EQ(e.error, row.error);
    EXPECT_EQ(e.message, row.message);
  }
}

TEST(Inflater, InputEndingInsideABlockIsAnUnexpectedEnd) {
  std::string data = testing::sample_text(200000);
  std::string gz = testing::filtered("gzip -6 -n", data);
  // 11 keeps one byte after the ten-byte header; size - 9 drops the 8-byte trailer and the last
  // byte of the deflate data.
  for (std::size_t keep : {std::size_t{11}, std::size_t{20}, gz.size() / 2, gz.size() - 9}) {
    SCOPED_TRACE(keep);
    auto e = testing::expand(gz.substr(0, keep));
    EXPECT_EQ(e.last_read, -1);
    EXPECT_EQ(e.message, "unexpected end of file");
    // Whatever was delivered before the error must be a true beginning of the original data.
    EXPECT_EQ(e.bytes, data.substr(0, e.bytes.size()));
  }
  BitWriter stored;
  put_block_header(stored, true, 0);
  stored.align();
  // Announces 100 bytes with a correct complement, but only one follows, so the input ends while
  // the block is being copied.
  stored.put(100, 16);
  stored.put(0xFFFF ^ 100, 16);
  stored.put(0x41, 8);
  std::string member = std::string("\x1f\x8b\x08\0\0\0\0\0\0\3", 10) + stored.bytes();
  EXPECT_EQ(testing::expand(member).message, "unexpected end of file");
}

}  // namespace
}  // namespace decompress

/*
 * Checks that decoding gzip members ahead on threads gives the same outcome as decoding without
 * them. One test hands member_guesses short byte strings and compares the offsets it reports. The
 * other takes each stream from a table built on first use, expands it without threads, then again
 * with several thread counts, read sizes and feed sizes, and compares results, errors and bytes.
 * Building the table runs the system's gzip.
 */
#include "decompress/member_pool.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "stream_fixtures.h"

namespace decompress {
namespace {

using testing::Expansion;
using testing::expand;
using testing::filtered;
using testing::gzip_member;

const unsigned char* bytes_of(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// A guess needs four bytes: 0x1f, then 0x8b or 0x9e, method 8 and an acceptable flag byte. Three
// matching bytes at the end therefore give no offset, while 1f 1f 8b 08 00 gives 1, since the
// second 1f must still be tried as a start.
TEST(MemberGuesses, EveryPlaceAHeaderCouldBegin) {
  struct Row {
    const char* name;
    std::string data;
    std::vector<std::size_t> offsets;
  } rows[] = {
      {"header at the start", std::string("\x1f\x8b\x08\x00rest", 8), {0}},
      {"second magic 0x9e", std::string("ab\x1f\x9e\x08\x08", 6), {2}},
      {"name and extra flags", std::string("\x1f\x8b\x08\x0c\x1f\x8b\x08\x10", 8), {0, 4}},
      {"method 7", std::string("\x1f\x8b\x07\x00", 4), {}},
      {"header checksum flag", std::string("\x1f\x8b\x08\x02", 4), {}},
      {"reserved flag", std::string("\x1f\x8b\x08\x20", 4), {}},
      {"cut after the method", std::string("xx\x1f\x8b\x08", 5), {}},
      {"magic inside magic", std::string("\x1f\x1f\x8b\x08\x00", 5), {1}},
      {"nothing", "plain text", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(member_guesses(bytes_of(row.data), row.data.size()), row.offsets);
  }
}

// A stored deflate block holding `data` (at most 65535 bytes), final.
std::string stored(const std::string& data) {
  // Five bytes precede the data: the final-block byte, then the length and its complement, each
  // low byte first. For the 5 bytes of "named" they are 01 05 00 fa ff.
  std::string d = {'\x01', static_cast<char>(data.size() & 0xFF), static_cast<char>(data.size() >> 8),
                   static_cast<char>(~data.size() & 0xFF), static_cast<char>((~data.size() >> 8) & 0xFF)};
  return d + data;
}

struct Stream {
  const char* name;
  std::string compressed;
  const char* message;  // what decoding it says at the end, "" when nothing is wrong
};

// Streams of many members, each built to meet one way that decoding ahead
// could go wrong; more than a stretch of input where that matters.
const std::vector<Stream>& streams() {
  static const std::vector<Stream> all = [] {
    std::string text = testing::sample_text(40000);
    // Filled level by level with five sizes each: 0 to 4 come from gzip -1, 5 to 9 from -6 and 10
    // to 14 from -9. So small[3] expands to 9000 bytes and small[7] to 700.
    std::vector<std::string> small;  // a few distinct members, repeated below
    for (const char* level : {"gzip -1", "gzip -6", "gzip -9"})
      for (std::size_t size : {0, 1, 700, 9000, 40000}) small.push_back(filtered(level, text.substr(0, size)));
    std::string random = testing::random_bytes(60000, 7);
    std::string big_random = filtered("gzip -1", random);
    std::string many;
    for (int i = 0; many.size() < MemberPool::kStretch + MemberPool::kStretch / 2; ++i)
      many += small[i % small.size()] + (i % 7 == 0 ? big_random : "");

    // A stored member holds what looks like a member header, and a whole
    // member besides: guessed at, passed over.
    std::string inner = small[7];
    // A stored block keeps its data byte for byte, so inner begins at offset 21 of decoy: 10 bytes
    // of member header, 5 of block header and 6 of "before".
    std::string decoy_data = "before" + inner + std::string("\x1f\x8b\x08\x00", 4) + "after";
    std::string decoy = gzip_member(stored(decoy_data), decoy_data);
    std::string named = gzip_member(stored("named"), "named", 0x18, std::string("n.txt\0comment\0", 14));

    std::string zeros = filtered("gzip -6", std::string(MemberPool::kMemberOutput + 1000, '\0'));
    std::string bad_crc = small[3];
    // The last 8 bytes are the CRC and the size, so this flips one bit of the CRC and leaves the
    // deflate data whole.
    bad_crc[bad_crc.size() - 8] ^= 1;
    std::string mid = many.substr(0, many.size() / 2);

    return std::vector<Stream>{
        {"many members across stretches", many, ""},
        {"decoys and named members", small[1] + decoy + named + small[2] + decoy + small[9], ""},
        {"a member larger than one guess may expand", small[4] + zeros + small[4] + zeros, ""},
        {"a bad trailer in the middle", mid + bad_crc + small[4], "compressed file is corrupt"},
        {"a cut last member", many.substr(0, many.size() - 5), "unexpected end of file"},
        {"trailing bytes after the members", small[6] + small[7] + std::string(300, '\0'), ""},
        {"a member with a bad method", small[6] + small[7] + std::string("\x1f\x8b\x07\0\0\0\0\0\0\3", 10),
         "compression method not supported"},
        {"a truncated stored member", small[2] + decoy.substr(0, decoy.size() / 2), "unexpected end of file"},
    };
  }();
  return all;
}

TEST(MemberPool, DecodingAheadDeliversWhatDecodingAloneDoes) {
  for (const Stream& s : streams()) {
    Expansion alone = expand(s.compressed);
    EXPECT_EQ(alone.message, s.message) << s.name;
    for (auto [threads, read_size, feed_size] :
         {std::tuple<unsigned, std::size_t, std::size_t>{3, 65536, 1 << 20}, {1, 4096, 1 << 20}, {5, 100000, 777}}) {
      SCOPED_TRACE(std::string(s.name) + ", " + std::to_string(threads) + " threads, feeds of " +
                   std::to_string(feed_size));
      Expansion ahead = expand(s.compressed, read_size, feed_size, threads);
      EXPECT_EQ(ahead.open_result, alone.open_result);
      EXPECT_EQ(ahead.error, alone.error);
      EXPECT_EQ(ahead.message, s.message);
      EXPECT_EQ(ahead.last_read, alone.last_read);
      EXPECT_EQ(ahead.bytes.size(), alone.bytes.size());
      EXPECT_TRUE(ahead.bytes == alone.bytes);
      // The limit holds for the 65536 and 100000 byte buffers too, so callers must expect short
      // reads before the end.
      EXPECT_LE(ahead.largest_piece, 32768u);
    }
  }
}

}  // namespace
}  // namespace decompress

/*
 * Checks crc32_update in three ways: against known checksums, against itself when the data is
 * split in two, and against crc32_update_portable. The running checksum goes in as the first
 * argument and comes back as the result, starting from 0, so calls can be chained.
 */
#include "decompress/crc32.h"

#include <gtest/gtest.h>

#include <string>

#include "stream_fixtures.h"

namespace decompress {
namespace {

std::uint32_t crc_of(const std::string& s) {
  return crc32_update(0, reinterpret_cast<const unsigned char*>(s.data()), s.size());
}

TEST(Crc32, KnownValues) {
  EXPECT_EQ(crc_of(""), 0u);
  EXPECT_EQ(crc_of("a"), 0xE8B7BE43u);
  EXPECT_EQ(crc_of("123456789"), 0xCBF43926u);
  EXPECT_EQ(crc_of("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
}

TEST(Crc32, PiecesGiveTheSameValueAsTheWhole) {
  std::string data = testing::random_bytes(1000, 3);
  for (std::size_t cut : {0u, 1u, 7u, 8u, 9u, 500u, 999u}) {
    SCOPED_TRACE(cut);
    auto* p = reinterpret_cast<const unsigned char*>(data.data());
    std::uint32_t crc = crc32_update(0, p, cut);
    // The first result seeds the second call. With cut 0 the first call covers nothing and must
    // hand its seed back unchanged.
    crc = crc32_update(crc, p + cut, data.size() - cut);
    EXPECT_EQ(crc, crc_of(data));
  }
}

// The fast path (carry-less multiplication where the processor has it)
// agrees with the table-driven one for every length and alignment around
// its 16- and 64-byte steps.
TEST(Crc32, FastPathAgreesWithTables) {
  std::string data = testing::random_bytes(5000, 21);
  auto* p = reinterpret_cast<const unsigned char*>(data.data());
  for (std::size_t offset : {0u, 1u, 7u}) {
    for (std::size_t size = 0; size < 400; ++size) {
      SCOPED_TRACE(std::to_string(offset) + "+" + std::to_string(size));
      // A seed other than 0 shows that both versions carry it in, even at size 0.
      ASSERT_EQ(crc32_update(0x12345678, p + offset, size), crc32_update_portable(0x12345678, p + offset, size));
    }
  }
  EXPECT_EQ(crc32_update(0, p, data.size()), crc32_update_portable(0, p, data.size()));
}

}  // namespace
}  // namespace decompress

#include "decompress/crc32.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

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
    crc = crc32_update(crc, p + cut, data.size() - cut);
    EXPECT_EQ(crc, crc_of(data));
  }
}

}  // namespace
}  // namespace decompress

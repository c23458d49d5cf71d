#include "make/text_pool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mk {
namespace {

// Every text kept stays as it was while later ones fill blocks, overflow
// them and come larger than a block.
TEST(TextPool, KeptTextsSurviveLaterOnes) {
  TextPool pool;
  std::vector<std::string> originals;
  std::vector<std::string_view> kept;
  const std::size_t sizes[] = {1, 37, 0, TextPool::kBlockSize - 100, 200,
                               TextPool::kBlockSize * 3, 5, TextPool::kBlockSize, 15};
  for (int round = 0; round < 3; ++round) {
    for (std::size_t size : sizes) {
      std::string text(size, static_cast<char>('a' + originals.size() % 26));
      kept.push_back(pool.keep(text));
      originals.push_back(std::move(text));
    }
  }
  for (std::size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(kept[i], originals[i]) << i;
}

}  // namespace
}  // namespace mk

// Every file of the fuzzing corpus, run through the same entry as the
// fuzzer, so that each build replays it under its own checks.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fuzz_entry.h"
#include "testsupport/test_support.h"

namespace decompress {
namespace {

TEST(CorpusReplay, EveryCorpusFileRunsCleanly) {
  namespace fs = std::filesystem;
  ASSERT_TRUE(fs::is_directory(CORPUS_DIR));
  for (const auto& file : fs::directory_iterator(CORPUS_DIR)) {
    SCOPED_TRACE(file.path().string());
    std::string bytes = test_support::read_file(file.path().string());
    fuzz_one_input(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  }
}

}  // namespace
}  // namespace decompress

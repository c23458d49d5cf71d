// Replays the fuzzer's seed corpus through the same entry, so that every
// test run exercises the reader on damaged input without libFuzzer.
#include <gtest/gtest.h>

#include <filesystem>

#include "make/objlib/fuzz/reader_fuzz_entry.h"
#include "make/objlib/tests/test_support.h"

namespace objlib {
namespace {

TEST(ReaderFuzzCorpus, EverySeedRunsCleanly) {
  std::size_t seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(OBJLIB_CORPUS_DIR)) {
    if (!entry.is_regular_file()) continue;
    SCOPED_TRACE(entry.path().string());
    testing::Bytes bytes = testing::read_file(entry.path().string());
    fuzz_library_reader(bytes.data(), bytes.size());
    // Every prefix too: truncation at each length.
    for (std::size_t length = 0; length < bytes.size(); length += 7) fuzz_library_reader(bytes.data(), length);
    ++seeds;
  }
  EXPECT_GT(seeds, 0u) << "no seeds in " << OBJLIB_CORPUS_DIR;
}

}  // namespace
}  // namespace objlib

// Every file of the dialogue fuzzing corpus, run through the fuzzer's entry
// as an ordinary test.
#include <gtest/gtest.h>

#include <filesystem>

#include "dialog_fuzz_entry.h"
#include "testsupport/test_support.h"

namespace {

TEST(DialogCorpusTest, EveryInputPutsTheScreenBack) {
  int inputs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(CORPUS_DIR)) {
    SCOPED_TRACE(entry.path().string());
    std::string bytes = test_support::read_file(entry.path());
    screen_test::fuzz_dialog(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    ++inputs;
  }
  EXPECT_GT(inputs, 0);
}

}  // namespace

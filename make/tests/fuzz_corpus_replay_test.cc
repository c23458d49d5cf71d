// Replays the kept fuzz corpora as ordinary tests, so the inputs that once
// found faults keep being checked without libFuzzer.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "make/fuzz/expander_entry.h"
#include "make/fuzz/library_members_entry.h"
#include "make/fuzz/makeflags_entry.h"
#include "make/fuzz/reader_entry.h"
#include "runtime/file_system.h"

namespace mk {
namespace {

// Feeds every stored input of a corpus folder to the fuzz entry point that belongs to it, as one
// parameterised test per folder. read_whole loads a file byte for byte; one that cannot be opened
// yields an empty string, which is then replayed like an empty input.
std::string read_whole(const std::string& path) {
  std::string data;
  int fd = rt::open_file(path, O_RDONLY);
  if (fd < 0) return data;
  char buffer[4096];
  for (long n; (n = rt::read_fd(fd, buffer, sizeof buffer)) > 0;)
    data.append(buffer, static_cast<std::size_t>(n));
  rt::close_fd(fd);
  return data;
}

struct Corpus {
  // Also serves as the test name's suffix, so it may hold only letters, digits and underscores.
  const char* folder;
  int (*entry)(const std::uint8_t*, std::size_t);
};

class FuzzCorpus : public testing::TestWithParam<Corpus> {};

TEST_P(FuzzCorpus, EveryInputEndsCleanly) {
  std::string directory = std::string(MAKE_FUZZ_CORPUS_DIR) + "/" + GetParam().folder;
  auto names = rt::list_directory(directory);
  ASSERT_TRUE(names.has_value()) << directory;
  // An empty folder would otherwise pass without checking anything.
  ASSERT_FALSE(names->empty());
  std::sort(names->begin(), names->end());
  for (const std::string& name : *names) {
    SCOPED_TRACE(name);
    std::string data = read_whole(directory + "/" + name);
    // The entry points return 0 as libFuzzer expects; a crash or failed assertion inside one ends
    // the whole test program.
    EXPECT_EQ(GetParam().entry(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Make, FuzzCorpus,
                         testing::Values(Corpus{"expander", fuzz_expander_one},
                                         Corpus{"reader", fuzz_reader_one},
                                         Corpus{"library_members", fuzz_library_members_one},
                                         Corpus{"makeflags", fuzz_makeflags_one}),
                         [](const testing::TestParamInfo<Corpus>& info) {
                           return std::string(info.param.folder);
                         });

}  // namespace
}  // namespace mk

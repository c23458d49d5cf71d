// Replays the kept fuzz corpus of the makefile reader as an ordinary test, so the
// inputs that once found faults keep being checked without libFuzzer.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "make/fuzz/reader_entry.h"
#include "runtime/file_system.h"

namespace mk {
namespace {

std::string read_whole(const std::string& path) {
  std::string data;
  int fd = rt::open_file(path, O_RDONLY);
  if (fd < 0) return data;
  char buffer[4096];
  for (long n; (n = rt::read_fd(fd, buffer, sizeof buffer)) > 0;) data.append(buffer, static_cast<std::size_t>(n));
  rt::close_fd(fd);
  return data;
}

TEST(ReaderFuzzCorpus, EveryInputEndsCleanly) {
  std::string directory = std::string(MAKE_FUZZ_CORPUS_DIR) + "/reader";
  auto names = rt::list_directory(directory);
  ASSERT_TRUE(names.has_value()) << directory;
  ASSERT_FALSE(names->empty());
  std::sort(names->begin(), names->end());
  for (const std::string& name : *names) {
    SCOPED_TRACE(name);
    std::string data = read_whole(directory + "/" + name);
    EXPECT_EQ(fuzz_reader_one(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()), 0);
  }
}

}  // namespace
}  // namespace mk

// Replays the kept fuzz corpus of the library-member paths as an ordinary
// test, so the inputs keep being checked without libFuzzer.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "make/fuzz/library_members_entry.h"
#include "runtime/file_system.h"

namespace mk {
namespace {

std::string read_library(const std::string& path) {
  std::string data;
  int fd = rt::open_file(path, O_RDONLY);
  if (fd < 0) return data;
  char buffer[4096];
  for (long n; (n = rt::read_fd(fd, buffer, sizeof buffer)) > 0;) data.append(buffer, static_cast<std::size_t>(n));
  rt::close_fd(fd);
  return data;
}

TEST(LibraryMembersFuzzCorpus, EveryInputEndsCleanly) {
  std::string directory = std::string(MAKE_FUZZ_CORPUS_DIR) + "/library_members";
  auto names = rt::list_directory(directory);
  ASSERT_TRUE(names.has_value()) << directory;
  ASSERT_FALSE(names->empty());
  std::sort(names->begin(), names->end());
  for (const std::string& name : *names) {
    SCOPED_TRACE(name);
    std::string data = read_library(directory + "/" + name);
    ASSERT_FALSE(data.empty());
    EXPECT_EQ(fuzz_library_members_one(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()), 0);
  }
}

}  // namespace
}  // namespace mk

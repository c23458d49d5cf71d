/*
 * Checks temporary files on the real file system, and the quoting of their names for the shell.
 * The fixture points TMPDIR at an empty directory named after the running test, so the files made
 * there can be counted, and restores the old setting afterwards. TempFiles remembers the names it
 * created until remove_all, while closing the descriptors is left to the tests.
 */
#include "make/temp_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "runtime/file_system.h"

namespace mk {
namespace {

namespace fs = std::filesystem;

// Temporary files land in TMPDIR; each test gets a directory of its own.
class TempFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Worked out before TMPDIR is changed, because temp_directory_path consults that variable
    // itself.
    dir_ = fs::temp_directory_path() /
           ("tempfiles-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears what an interrupted earlier run may have left, which would upset the file count.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    const char* old = std::getenv("TMPDIR");
    // Copied, since the pointer from getenv may not survive the setenv below.
    if (old) saved_ = old;
    had_ = old != nullptr;
    setenv("TMPDIR", dir_.c_str(), 1);
  }
  void TearDown() override {
    // A variable that was unset must be unset again; an empty value would not be the same.
    if (had_) {
      setenv("TMPDIR", saved_.c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
    fs::remove_all(dir_);
  }
  fs::path dir_;
  std::string saved_;
  bool had_ = false;
};

TEST_F(TempFilesTest, SuffixedNamesStayUniqueAndPrivate) {
  TempFiles files;
  auto first = files.create(".sh");
  auto second = files.create(".sh");
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->name, second->name);
  for (const auto* f : {&*first, &*second}) {
    EXPECT_EQ(fs::path(f->name).parent_path(), dir_);
    EXPECT_EQ(f->name.substr(f->name.size() - 3), ".sh");
    EXPECT_EQ(fs::path(f->name).filename().string().substr(0, 2), "mk");
    struct stat info;
    ASSERT_EQ(rt::stat_file(f->name, info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    rt::close_fd(f->fd);
  }
  // Only the two files exist: the unsuffixed names were not left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
  // The newest name stands first.
  EXPECT_EQ(files.names().front(), second->name);
}

TEST_F(TempFilesTest, RemoveAllDeletesOrKeepsAndLists) {
  TempFiles files;
  auto a = files.create("");
  ASSERT_TRUE(a);
  rt::close_fd(a->fd);
  std::vector<std::string> kept;
  // With true the file stays and its name goes to the callback, yet the name is forgotten, so the
  // later call with false does not touch it.
  files.remove_all(true, [&](const std::string& name) { kept.push_back(name); });
  EXPECT_EQ(kept, std::vector<std::string>{a->name});
  EXPECT_TRUE(fs::exists(a->name));
  EXPECT_TRUE(files.names().empty());

  auto b = files.create("");
  ASSERT_TRUE(b);
  rt::close_fd(b->fd);
  files.remove_all(false, [&](const std::string&) { ADD_FAILURE(); });
  EXPECT_FALSE(fs::exists(b->name));
}

// Names the shell would take apart are quoted, and only those, so that
// command lines stay as they were for the usual TMPDIR.
TEST(ShellWord, QuotesOnlyWhatTheShellWouldTakeApart) {
  // Inside single quotes a quote cannot be escaped, so it is written as close, escaped quote,
  // reopen. An empty name needs '' to remain a word at all.
  const struct {
    const char* name;
    const char* word;
  } cases[] = {
      {"/tmp/mk1A2B.aab", "/tmp/mk1A2B.aab"},
      {"/a-b/c_d/e+f,g:h=i@j%k^l", "/a-b/c_d/e+f,g:h=i@j%k^l"},
      {"/my tmp/mk1A2B.aab", "'/my tmp/mk1A2B.aab'"},
      {"/it's/x", "'/it'\\''s/x'"},
      {"/a$b;c*d", "'/a$b;c*d'"},
      {"", "''"},
  };
  for (const auto& c : cases) EXPECT_EQ(shell_word(c.name), c.word) << c.name;
}

}  // namespace
}  // namespace mk

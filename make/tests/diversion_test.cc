/*
 * Feeds command lines with <+ ... +> diversions to a DiversionWriter and checks the command that
 * is left, the text written to each file and the error for malformed input. The fixture supplies
 * the callback that opens the files and records their names in opened_, so index 0 is the first
 * diversion's file for both the expected command and content(). A command may take several feeds;
 * the tests take it once is_open() is false. The last test covers diversion_open_after, which only
 * follows the open state from line to line.
 */
#include "make/diversion.h"
#include "runtime/file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace mk {
namespace {

// Opens numbered files in a private directory, so the test sees exactly
// what each diversion wrote.
class DiversionTest : public ::testing::Test {
 protected:
  // The test's name in the path keeps tests from sharing files: a d0 left by another would make
  // the exclusive open fail.
  void SetUp() override {
    directory_ = (std::filesystem::temp_directory_path() /
                  ("diversion-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                     .string();
    std::filesystem::create_directories(directory_);
  }
  void TearDown() override { std::filesystem::remove_all(directory_); }
  DiversionWriter writer() {
    // The callback holds this, so a writer must not outlive its fixture. A name is recorded only
    // after its file was opened, which keeps the numbers without gaps.
    return DiversionWriter([this]() -> std::optional<TempFile> {
      std::string name = directory_ + "/d" + std::to_string(opened_.size());
      int fd = rt::open_file(name, O_WRONLY | O_CREAT | O_EXCL, 0600);
      if (fd < 0) return std::nullopt;
      opened_.push_back(name);
      return TempFile{name, fd};
    });
  }
  std::string content(std::size_t index) {
    std::ifstream in(opened_.at(index));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::string directory_;
  std::vector<std::string> opened_;
};

TEST_F(DiversionTest, OneLineDiversionLeavesFileNameInCommand) {
  DiversionWriter w = writer();
  ASSERT_EQ(w.feed("ld @<+a.o b.o+> -o x"), DiversionError::kNone);
  EXPECT_FALSE(w.is_open());
  EXPECT_EQ(w.take_command(), "ld @" + opened_.at(0) + " -o x");
  EXPECT_EQ(content(0), "a.o b.o");
}

TEST_F(DiversionTest, DiversionOverSeveralLinesMakesOneCommand) {
  DiversionWriter w = writer();
  // Nothing follows "<+" here, but the end of the line still counts, which is why the file begins
  // with a newline.
  ASSERT_EQ(w.feed("cc @<+"), DiversionError::kNone);
  EXPECT_TRUE(w.is_open());
  ASSERT_EQ(w.feed("   -c x.c"), DiversionError::kNone);
  ASSERT_EQ(w.feed("\t\\ -O2 +> -o x"), DiversionError::kNone);
  EXPECT_FALSE(w.is_open());
  EXPECT_EQ(w.take_command(), "cc @" + opened_.at(0) + " -o x");
  // Leading blanks of each line dropped; "\ " keeps one blank.
  EXPECT_EQ(content(0), "\n-c x.c\n -O2 ");
}

TEST_F(DiversionTest, BackslashNewlineJoinsUnlessEscaped) {
  DiversionWriter w = writer();
  // One backslash before the newline removes both; two leave one backslash and keep the newline.
  ASSERT_EQ(w.feed("<+one\\\ntwo\\\\\nthree+>"), DiversionError::kNone);
  EXPECT_EQ(content(0), "onetwo\\\nthree");
}

TEST_F(DiversionTest, TwoDiversionsOnOneLineMakeTwoFiles) {
  DiversionWriter w = writer();
  ASSERT_EQ(w.feed("cat <+a+> <+b+>"), DiversionError::kNone);
  EXPECT_EQ(w.take_command(), "cat " + opened_.at(0) + " " + opened_.at(1));
  EXPECT_EQ(content(0), "a");
  EXPECT_EQ(content(1), "b");
}

TEST_F(DiversionTest, MalformedDiversionsAreErrors) {
  // Each case gets a new writer, so no state is carried over from the error before.
  EXPECT_EQ(writer().feed("x <+ a <+ b +> +>"), DiversionError::kNested);
  EXPECT_EQ(writer().feed("x a +>"), DiversionError::kMissingOpen);
  DiversionWriter failing([]() -> std::optional<TempFile> { return std::nullopt; });
  EXPECT_EQ(failing.feed("<+x+>"), DiversionError::kCannotOpen);
  EXPECT_STREQ(diversion_message(DiversionError::kNested), "<+ diversion cannot be nested");
}

TEST(DiversionOpenAfter, FollowsOpeningAndClosingAcrossLines) {
  struct Row {
    const char* line;
    bool before;
    bool after;
  };
  // Pairs are taken from left to right: in "<+>" the plus is used up by "<+", so no "+>" remains
  // and the diversion stays open. A stray "+>" leaves the state closed here, where feed reports
  // kMissingOpen.
  const Row rows[] = {
      {"cc @<+", false, true},
      {"-o x", true, true},  // inside: a leading - is text, not a prefix
      {"x.o +> -lm", true, false},
      {"cat <+a+> <+b", false, true},
      {"echo a+>b", false, false},
      // A pair taken is not the start of another.
      {"<+>", false, true},
      {"+>+", true, false},
      {"<<+", false, true},
      {"a <", false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    EXPECT_EQ(diversion_open_after(row.line, row.before), row.after);
  }
}

}  // namespace
}  // namespace mk

// The wait scripts: their text for both shells and every close mode, their
// names in the temporary directory, and how they are handed to the shell.
#include "cmdpanel/wait_script.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "testsupport/test_support.h"

namespace cmdpanel {
namespace {

using test_support::ScratchDir;

// Whole texts are compared, so a changed blank or line end shows. The pager rows ask for close
// mode 1 and yet expect no wait lines, since the pipe takes their place.
TEST(WaitScript, TextForEachShellCloseModeAndPager) {
  const std::string read = "read cpn?'Press <enter> to close window...'";
  struct {
    const char* name;
    bool shell_mode;
    bool pipe_to_more;
    int close_mode;
    const char* command;
    std::string text;
  } rows[] = {
      {"ksh, always wait", true, false, 0, "make", "$ROOTDIR/bin/make -S all 2>&1 \n" + read + "\n"},
      {"ksh, wait after failure", true, false, 1, "make",
       "$ROOTDIR/bin/make -S all 2>&1 \nif [ $? -ne 0 ] ; then\n" + read + "\nfi\n"},
      {"ksh, no wait", true, false, 2, "make", "$ROOTDIR/bin/make -S all 2>&1 \n"},
      {"ksh, more waits instead", true, true, 1, "make", "$ROOTDIR/bin/make -S all 2>&1 |more -P 'VLM Make'\n"},
      {"ksh, more for man", true, true, 1, "man", "$ROOTDIR/bin/make -S all 2>&1 |more -A -s -P 'VLM Make'\n"},
      {"COMMAND.COM, always wait", false, false, 0, "make", "echo off\r\ncls\r\n$ROOTDIR/bin/make -S all \r\npause\r\n"},
      {"COMMAND.COM, wait after failure", false, false, 1, "make",
       "echo off\r\ncls\r\n$ROOTDIR/bin/make -S all \r\nif errorlevel 1 pause\r\n"},
      {"COMMAND.COM, more", false, true, 1, "make", "echo off\r\ncls\r\n$ROOTDIR/bin/make -S all |more -P 'VLM Make'\r\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ScriptRequest r{row.shell_mode, "$ROOTDIR/bin/make", "-S all ", row.pipe_to_more, row.close_mode, "VLM Make",
                    row.command};
    EXPECT_EQ(wait_script_text(r), row.text);
  }
  // With no arguments the blank after the program still stands. The quote in the title closes the
  // quoted string, follows as an escaped quote and opens a new string, so ksh reads it's as one
  // word.
  ScriptRequest quote{true, "makeq", "", true, 1, "it's", "make"};
  EXPECT_EQ(wait_script_text(quote), "makeq 2>&1 |more -P 'it'\\''s'\n");
}

// Running the text in a real ksh shows that $? still holds the program's status when the script
// tests it. A missing ksh fails the test instead of skipping it.
TEST(WaitScript, KshWaitsAfterFailureOnlyUnderCloseMode1) {
  ASSERT_TRUE(test_support::have_tool("ksh")) << "ksh is not installed: run scripts/install-deps";
  ScratchDir dir("ksh");
  struct {
    const char* program;
    int close_mode;
    const char* read;  // what the script's read took from the input
  } rows[] = {{"false", 1, "typed"}, {"true", 1, ""}, {"true", 0, "typed"}, {"false", 2, ""}};
  for (const auto& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.program << " under close mode " << row.close_mode);
    dir.write("cpn1.ksh", wait_script_text({true, row.program, "", false, row.close_mode, "VLM Make", "make"}));
    // The script is sourced, so the cpn its read sets is still there for echo; a child process
    // would lose it. Input waits in every row, so an empty result means the script did not read.
    // The status checked is echo's, hence 0 even after false.
    auto r = test_support::run_program({"ksh", "-c", ". ./cpn1.ksh; echo \"read=$cpn\""}, {dir.path(), {}, "typed\n", 10});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, std::string("read=") + row.read + "\n");
  }
}

TEST(WaitScript, DirectoryAndShellParameters) {
  EXPECT_EQ(script_directory(nullptr), "./");
  EXPECT_EQ(script_directory(""), "./");
  EXPECT_EQ(script_directory("/tmp"), "/tmp/");
  EXPECT_EQ(script_directory("/Tmp/X/"), "/Tmp/X/");  // never lower-cased
  // ksh parses this string again, so special characters must arrive quoted: bare, /t/my
  // dir/cpn4.ksh would make it source /t/my.
  EXPECT_EQ(shell_parameters(true, "./cpn4.ksh"), (std::vector<std::string>{"-c", ". ./cpn4.ksh"}));
  EXPECT_EQ(shell_parameters(true, "/t/my dir/cpn4.ksh"), (std::vector<std::string>{"-c", ". '/t/my dir/cpn4.ksh'"}));
  EXPECT_EQ(shell_parameters(true, "/t/a'b;c/cpn4.ksh"), (std::vector<std::string>{"-c", ". '/t/a'\\''b;c/cpn4.ksh'"}));
  EXPECT_EQ(shell_parameters(false, "cpn4.bat"), (std::vector<std::string>{"/c", "cpn4.bat"}));
}

TEST(WaitScript, DigitsFollowTheStoredOneAndWrap) {
  EXPECT_EQ(script_digits(3), (std::vector<int>{4, 5, 6, 7, 8, 9, 0, 1, 2}));
  EXPECT_EQ(script_digits(9), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  // A value out of range is not reduced modulo 10: 42 gives the list that starts at 1, not the one
  // for 2, which starts at 3.
  EXPECT_EQ(script_digits(42), script_digits(0));
  EXPECT_EQ(script_digits(-1), script_digits(0));
}

class ScriptNames : public ::testing::Test {
 protected:
  // write_wait_script joins directory and name as they stand, so without the "/" the script would
  // land beside the scratch directory instead of in it.
  WrittenScript write(const std::string& text = "x\n", bool shell_mode = true) {
    return write_wait_script(dir_.str() + "/", shell_mode, text, settings_);
  }
  std::string temp_num() { return settings_.get_text("TempNum"); }
  ScratchDir dir_{"scripts"};
  IniFile ini_;
  ProfileSection settings_{ini_, "cmdpanel"};
};

TEST_F(ScriptNames, NextFreeDigitIsUsedAndStored) {
  struct {
    const char* stored;
    const char* expected;
  } rows[] = {{"3", "4"}, {"9", "0"}, {"", "1"}, {"x", "1"}, {"12", "1"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.stored);
    settings_.put_text("TempNum", row.stored);
    WrittenScript script = write("echo hi\n");
    ASSERT_TRUE(script) << script.problem;
    EXPECT_EQ(script.path, dir_.str() + "/cpn" + row.expected + ".ksh");
    EXPECT_EQ(test_support::read_file(script.path), "echo hi\n");
    EXPECT_EQ(temp_num(), row.expected);
    // The last three rows all expect digit 1; were the script left here, the next row would skip
    // cpn1.ksh as in use and take 2.
    std::filesystem::remove(script.path);
  }
  settings_.put_text("TempNum", "0");
  EXPECT_EQ(write("x", false).path, dir_.str() + "/cpn1.bat");
}

TEST_F(ScriptNames, ExistingScriptsAreSkippedThenReused) {
  settings_.put_text("TempNum", "3");
  for (int d : {4, 5}) dir_.write("cpn" + std::to_string(d) + ".ksh", "old");
  EXPECT_EQ(write().path, dir_.str() + "/cpn6.ksh");
  // With all ten present, the oldest in the rotation is overwritten.
  for (int d = 0; d < 10; ++d) dir_.write("cpn" + std::to_string(d) + ".ksh", "old one, longer than new");
  // The write above stored 6, so 3 is put back to make the rotation start at 4. No name is free
  // now, and the reuse pass takes the first digit it tries.
  settings_.put_text("TempNum", "3");
  WrittenScript script = write("new\n");
  EXPECT_EQ(script.path, dir_.str() + "/cpn4.ksh");
  // The old text was longer, so this also fails if the file is not cut to nothing before it is
  // written.
  EXPECT_EQ(test_support::read_file(script.path), "new\n");
}

TEST_F(ScriptNames, ALinkOrADirectoryUnderTheNameIsNeverWrittenThrough) {
  ScratchDir elsewhere("victim");
  std::string victim = elsewhere.write("victim", "keep");
  settings_.put_text("TempNum", "0");
  // A link under the name makes the exclusive create fail with EEXIST, and the reuse pass refuses
  // to follow it. The directories take up the other names, as they cannot be opened for writing.
  ASSERT_EQ(symlink(victim.c_str(), (dir_ / "cpn1.ksh").c_str()), 0);
  for (int d = 2; d < 10; ++d) std::filesystem::create_directory(dir_ / ("cpn" + std::to_string(d) + ".ksh"));
  std::filesystem::create_directory(dir_ / "cpn0.ksh");
  WrittenScript none = write();
  EXPECT_FALSE(none);
  EXPECT_EQ(none.problem, "No wait script could be written in " + dir_.str() +
                              "/: every cpnN.ksh there is in use by a file cmdpanel does not overwrite");
  EXPECT_EQ(test_support::read_file(victim), "keep");
  // The digit is stored after a successful write, so a failed call leaves the rotation where it
  // was.
  EXPECT_EQ(temp_num(), "0");
}

// Permission bits do not stop root, so the directories that cannot be
// written are a missing one and a plain file.
TEST_F(ScriptNames, NoScriptWhereTheDirectoryIsMissingOrAFileAndTheReasonSaysSo) {
  dir_.write("plain", "");
  struct {
    const char* directory;
    const char* reason;
  } rows[] = {{"missing/", "No such file or directory"}, {"plain/", "Not a directory"}};
  for (const auto& row : rows) {
    std::string directory = dir_.str() + "/" + row.directory;
    // All nine digits fail here in both passes, yet the message must hold one reason, the one from
    // the first attempt.
    WrittenScript none = write_wait_script(directory, true, "x", settings_);
    EXPECT_FALSE(none);
    EXPECT_EQ(none.problem, "No wait script could be written in " + directory + ": " + row.reason);
  }
  EXPECT_EQ(temp_num(), "");
}

}  // namespace
}  // namespace cmdpanel

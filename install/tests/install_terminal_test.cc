// The installer as a person uses it: in a terminal (a private tmux server),
// installing a test product from a "diskette" directory (drive a) to a test
// drive (drive c).
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "install/tests/install_terminal_fixture.h"

namespace {

namespace fs = std::filesystem;
using test_support::TmuxSession;

// The tests lean on these values: nfloppy gives the text "1 diskette", while major and minor give
// "Version 4.1" and the start of the product record.
constexpr const char* kConfig =
    "product:Make Tools\nnfloppy:1\nmajor:4\nminor:1\nscript:install.scr\n"
    "tmpdir:\ndisplay:readme.txt\nautoconfig:\n";

// Every statement of the language.
constexpr const char* kScript =
    "# The test product's install script\n"
    "A = 1\n"
    "cputype C\n"
    "alert 1\nInstalling into $root, temporary files in $temp\nend alert\n"
    "yn A\nInstall the extras?\nend yn\n"
    "form B : F\n~!Options~!\n~[~] Documentation\n~<OK~>  ~<Cancel~>\nend form\n"
    "if A\nappend $root/etc/extras.txt\nextras from $install\ndrop this line\nend append\nend if\n"
    "if B && F == 1\nappend doc.txt\ndocumentation\nend append\nend if\n"
    "system\n$install:/tool \"one\" >$root/tool.out\nend system\n"
    "exist $root/tool.out E\n"
    "delete \"drop\" from etc/extras.txt\n"
    "addtopath $r/bin\n"
    "copy bin/prog\n"
    "remove tool.tmp\n"
    "list files.lst\ncopy set a\nselect a\nadd set a to b\nreplace a prog in b\ncopyable a prog P\n"
    "options\nX An extra option\nend options\n"
    "alert -1\nFinishing\nend alert\nclose\n"
    "if E == 0\nexit 9\nend if\n"
    "end if\n"
    "alert\nnever shown\nend alert\n";

using install::testing::kWait;

class InstallTerminal : public install::testing::InstallTerminalFixture {
 protected:
  // The base class makes drive c first, since pg and config write into it through the host path in
  // DRIVE_C. This pg only records its argument, so showing readme.txt needs no key press. A test
  // wanting another configuration puts install.cfg again before start().
  void SetUp() override {
    InstallTerminalFixture::SetUp();
    put("install.cfg", kConfig);
    put("install.scr", kScript);
    put("readme.txt", "Read me.\n");
    put("files.lst", "0\n");
    put("bin/prog", "the program\n");
    program("tool", "echo \"tool $# $1 $ROOTDIR\"\n");
    program("pg", "echo \"$1\" > \"$DRIVE_C/paged\"\n");
    program("config", "touch \"$DRIVE_C/configured\"\n");
  }
};

// Exit status 0 also proves that tool.out was found, because with E at 0 the script would run exit
// 9. The inner scope ends the first terminal before the files are read and the second one starts.
TEST_F(InstallTerminal, OneDisketteProductThenTheSameReleaseAgain) {
  {
    auto session = start();
    expect(*session, "Make Tools");
    expect(*session, "Version 4.1");
    expect(*session, "You should have 1 diskette in this set.");
    answer_root(*session);
    expect(*session, "This directory does not exist.");
    session->send_keys({"Enter"});
    expect(*session, "By default, this package will use c:/prod/tmp.");
    session->send_keys({"Enter"});
    expect(*session, "Do you want to create it?");
    session->send_keys({"Enter"});
    expect(*session, "Installing into c:/prod, temporary files in c:/prod/tmp");
    expect(*session, "Install the extras?");
    session->send_keys({"y"});
    expect(*session, "Documentation");
    // Space ticks the only check box, giving B = 1, and o presses the first button, giving F = 1.
    // The script writes doc.txt only when both hold.
    session->send_keys({"Space", "o"});
    expect(*session, "Select Files");
    session->send_keys({"c"});
    expect(*session, "An extra option");
    session->send_keys({"c"});
    // The boot file does not exist yet: the first accepted line creates it.
    expect(*session, "variable ROOTDIR (such as \"set ROOTDIR=c:/prod\")");
    session->send_keys({"y"});
    expect(*session, "Would you like it created?");
    session->send_keys({"y"});
    expect(*session, "to set your PATH?");
    session->send_keys({"y"});
    expect(*session, "Press ENTER to continue.");
    session->send_keys({"Enter"});
    expect(*session, "Installation completed successfully.");
    session->send_keys({"Enter"});
    EXPECT_EQ(session->wait_exit(kWait), 0) << session->capture();
  }
  // The block also held "drop this line", which the script's delete statement took out again.
  EXPECT_EQ(test_support::read_file(c + "/prod/etc/extras.txt"), "extras from a\n");
  EXPECT_EQ(test_support::read_file(c + "/prod/doc.txt"), "documentation\n");
  // The single argument arrives with its quotes still on, and the program sees ROOTDIR in DOS
  // form.
  EXPECT_EQ(test_support::read_file(c + "/prod/tool.out"), "tool 1 \"one\" c:/prod\n");
  EXPECT_EQ(test_support::read_file(c + "/prod/bin/prog"), "the program\n");
  // The script's addtopath gave the PATH line; the PATH after it is the terminal's.
  std::string autoexec = test_support::read_file(c + "/autoexec.bat");
  const std::string lines = "set ROOTDIR=c:/prod\nSET PATH=c:/prod/bin;";
  EXPECT_EQ(autoexec.substr(0, lines.size()), lines) << autoexec;
  EXPECT_EQ(autoexec.back(), '\n');
  EXPECT_TRUE(fs::is_directory(c + "/prod/tmp"));
  EXPECT_EQ(test_support::read_file(c + "/paged"), "a:/readme.txt\n");
  EXPECT_TRUE(fs::exists(c + "/configured"));
  std::string records = test_support::read_file(c + "/prod/etc/product.cfg");
  // The prefix is 18 characters: 3 for 4.1, a tab, 12 for the quoted name, a tab and a quote. The
  // last 11 include the line feed; what lies between is not checked.
  EXPECT_EQ(records.substr(0, 18), "4.1\t\"Make Tools\"\t\"") << records;
  EXPECT_EQ(records.substr(records.size() - 11), "\"00000000\"\n");

  // The record left by the first run makes the installer ask. Declining ends with status 1 and
  // must leave that record unchanged.
  auto again = start();
  answer_root(*again);
  expect(*again, "You are re-installing the same release.");
  again->send_keys({"n"});
  EXPECT_EQ(again->wait_exit(kWait), 1) << again->capture();
  EXPECT_EQ(test_support::read_file(c + "/prod/etc/product.cfg"), records);
}

TEST_F(InstallTerminal, ScriptErrorShowsFileAndLine) {
  put("install.cfg", "product:Make Tools\nnfloppy:1\nscript:install.scr\n");
  put("install.scr", "alert\nfine\nend alert\nyn\nquestion\nend yn\n");
  fs::create_directories(c + "/prod");
  auto session = start();
  answer_root(*session);
  expect(*session, "fine");
  session->send_keys({"Enter"});
  expect(*session, "\"a:/install.scr\" line 4");
  expect(*session, "Missing operand(s).");
  session->send_keys({"Enter"});
  EXPECT_EQ(session->wait_exit(kWait), 1);
  EXPECT_FALSE(fs::exists(c + "/prod/etc/product.cfg"));
}

// The root exists but holds no product record, so the dependency is unmet. The installer stops
// before it asks about the temporary directory.
TEST_F(InstallTerminal, DependencyStop) {
  put("install.cfg", std::string(kConfig) + "depend:Base Library\n");
  fs::create_directories(c + "/prod");
  auto session = start();
  answer_root(*session);
  expect(*session, "This product depends on the installation of the product");
  expect(*session, "Base Library");
  session->send_keys({"Enter"});
  EXPECT_EQ(session->wait_exit(kWait), 1);
}

TEST_F(InstallTerminal, ControlCAnsweredNoThenYes) {
  auto session = start();
  expect(*session, "This distribution set contains");
  session->send_keys({"C-c"});
  expect(*session, "Do you want to exit?");
  session->send_keys({"n"});
  // -1 means the program is still running. The wait is short because here the time is expected to
  // run out.
  ASSERT_TRUE(session->wait_exit(0.5) == -1);
  expect(*session, "This distribution set contains");
  session->send_keys({"C-c"});
  expect(*session, "Do you want to exit?");
  session->send_keys({"y"});
  EXPECT_EQ(session->wait_exit(kWait), 1);
}

TEST_F(InstallTerminal, BadConfigurationOnTheErrorOutput) {
  put("install.cfg", "product:Make Tools\n");
  // The leading blank is needed: start() appends the arguments directly to the program name. The
  // redirection keeps the message out of the terminal so that the file can be compared exactly.
  auto session = start(" 2>" + test_support::shell_quote(scratch / "err"));
  EXPECT_EQ(session->wait_exit(kWait), 1);
  EXPECT_EQ(test_support::read_file(scratch / "err"), "Incorrect configuration file format\n");
}

}  // namespace

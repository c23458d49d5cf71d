// PIF files: their format, the installed ones, and the terminal command made
// from them.
#include "cmdpanel/pif_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "testsupport/test_support.h"

namespace cmdpanel {
namespace {

using test_support::ScratchDir;

// Gives the file its execute bits and returns its full path, because the path search skips a file
// that may not be run, and the tests compare against that path.
std::string executable(const ScratchDir& dir, const std::string& name) {
  std::string path = dir.write(name, "#!/bin/sh\n");
  chmod(path.c_str(), 0755);
  return path;
}

TEST(PifFile, ReadsItsKeysAndNeedsATerminalAndAShell) {
  // The input mixes both comment marks, a CRLF end, blanks around a key and its value, and an
  // unknown key. None of these may disturb the four known values.
  auto pif = parse_pif("; comment\r\n# another\n terminal = xterm \ntitle=-T\nexecute=-e\nshell=ksh\nother=1\n");
  ASSERT_TRUE(pif);
  EXPECT_EQ(pif->terminal, "xterm");
  EXPECT_EQ(pif->title_option, "-T");
  EXPECT_EQ(pif->execute_option, "-e");
  EXPECT_EQ(pif->shell, "ksh");
  EXPECT_EQ(pif->minimized_option, "");
  EXPECT_FALSE(parse_pif("terminal=xterm\n"));
  EXPECT_FALSE(parse_pif("shell=ksh\n"));
  // The literal is split because a hex escape takes every hex digit after it, so the E would join
  // \x7f.
  EXPECT_FALSE(parse_pif("\x7f" "ELF binary junk"));
}

TEST(PifFile, InstalledFilesNameXtermWithKshAndACommandComInterpreter) {
  auto ksh = parse_pif(test_support::read_file(CMDPANEL_DATA_DIR "/cpnksh.pif"));
  auto com = parse_pif(test_support::read_file(CMDPANEL_DATA_DIR "/cpncom.pif"));
  ASSERT_TRUE(ksh);
  ASSERT_TRUE(com);
  EXPECT_EQ(ksh->terminal, "xterm");
  EXPECT_EQ(ksh->shell, "ksh");
  EXPECT_EQ(com->shell, "command.com");
  EXPECT_EQ(ksh->minimized_option, "-iconic");
}

TEST(PifFile, ProgramsAreFoundOnThePath) {
  ScratchDir a("path-a"), b("path-b");
  std::string in_b = executable(b, "tool");
  // Directory a comes first on the path, so the search must pass over this file and go on to b.
  a.write("tool", "not executable");
  std::filesystem::create_directory(a / "dir");
  EXPECT_EQ(find_program("tool", a.str() + ":" + b.str()), in_b);
  EXPECT_EQ(find_program("dir", a.str()), std::nullopt);
  // A name with a slash is used as it is: the empty path does not matter here, and below, b's tool
  // does not stand in.
  EXPECT_EQ(find_program(in_b, ""), in_b);
  EXPECT_EQ(find_program(a / "tool", b.str()), std::nullopt);
  EXPECT_EQ(find_program("missing", a.str() + ":" + b.str()), std::nullopt);
}

TEST(PifFile, TerminalCommandRunsTheShellWithItsParametersUnderTheTitle) {
  ScratchDir bin("bin");
  std::string term = executable(bin, "term");
  std::string sh = executable(bin, "sh");
  PifFile pif{"term", "-T", "-e", "sh", "-iconic"};
  EXPECT_EQ(terminal_command(pif, "VLM Make", {"-c", ". ./cpn1.ksh"}, bin.str()),
            (std::vector<std::string>{term, "-T", "VLM Make", "-e", sh, "-c", ". ./cpn1.ksh"}));
  // These three values put the minimized option between the title and the execute option; the call
  // above omits the argument and gets none.
  for (int minimized : {2, 6, 7}) {
    EXPECT_EQ(terminal_command(pif, "t", {}, bin.str(), minimized),
              (std::vector<std::string>{term, "-T", "t", "-iconic", "-e", sh}));
  }
  // An empty title option drops the title as well, so no stray empty argument or bare "t" reaches
  // the terminal.
  PifFile bare{"term", "", "", "sh", ""};
  EXPECT_EQ(terminal_command(bare, "t", {"x"}, bin.str()), (std::vector<std::string>{term, sh, "x"}));
  EXPECT_EQ(terminal_command(PifFile{"term", "-T", "-e", "ksh-missing", ""}, "t", {}, bin.str()), std::nullopt);
  EXPECT_EQ(terminal_command(PifFile{"term-missing", "-T", "-e", "sh", ""}, "t", {}, bin.str()), std::nullopt);
}

}  // namespace
}  // namespace cmdpanel

// The order make reads its sources in, the start-up file, and the checks
// before making.
#include <gtest/gtest.h>

#include "make/tests/make_command_fixture.h"

namespace mk {
namespace {

using testing::MakeRun;
// The suite adds nothing of its own; write, run, env and dir are inherited.
class RunFlowTest : public testing::MakeCommandTest {};

// From weakest to strongest the order is -D, start-up file, environment, makefile, command line.
// -e lifts the environment above the makefile, and -E leaves it out. In the `:=` case X is fixed
// while CC is still d, so neither the later `CC = m` nor the c from the command line changes it.
TEST_F(RunFlowTest, PrecedenceOfTheSourcesOfAMacro) {
  struct Case {
    const char* name;
    std::string startup;   // start-up file text
    std::string env_cc;    // CC in the environment, empty for none
    std::string makefile;  // lines before the rule
    std::vector<std::string> words;
    std::string out;
  } cases[] = {
      {"-D alone", "", "", "", {"-DCC=d"}, "d\n"},
      {"start-up file over -D", "CC = s\n", "", "", {"-E", "-DCC=d"}, "s\n"},
      // -D exports its value, so the environment import brings it back.
      {"-D returns through the environment", "CC = s\n", "", "", {"-DCC=d"}, "d\n"},
      {"makefile over -D", "", "", "CC = m\n", {"-DCC=d"}, "m\n"},
      {"environment over start-up file", "CC = s\n", "e", "", {}, "e\n"},
      {"makefile over environment", "CC = s\n", "e", "CC = m\n", {}, "m\n"},
      {"-e: environment over makefile", "", "e", "CC = m\n", {"-e"}, "e\n"},
      {"-E: environment not imported", "CC = s\n", "e", "", {"-E"}, "s\n"},
      {"command line over everything", "CC = s\n", "e", "CC = m\n", {"-e", "CC=c"}, "c\n"},
      {"makeflags assignment is a command-line macro", "", "", "CC = m\n", {}, "f\n"},
      {"-D is seen by :=, the command line is not", "", "", "X := [$(CC)]\nCC = m\n",
       {"-DCC=d", "CC=c"}, "[d]\n"},
      {"append from the command line", "", "", "CC = m\n", {"CC+=c"}, "m c\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The file is written even when its text is empty, because the runs without -r look for a
    // start-up file.
    write("startup.mk", c.startup);
    // env lasts from one case to the next, so both variables have to be removed before this case
    // sets its own.
    env.erase("CC");
    env.erase("MAKEFLAGS");
    if (!c.env_cc.empty()) env["CC"] = c.env_cc;
    // This case is recognised by the start of its name, so renaming it would also take away its
    // MAKEFLAGS setting.
    if (std::string(c.name).rfind("makeflags", 0) == 0) env["MAKEFLAGS"] = "CC=f";
    // A makefile that defines X is judged by X, the others by CC. The search needs the exact
    // spelling `X :=`, with the blank.
    bool uses_x = c.makefile.find("X :=") != std::string::npos;
    write("makefile", c.makefile + "all :\n\t@echo " + (uses_x ? "$(X)" : "$(CC)") + "\n");
    MakeRun r = run(c.words);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
  }
}

// The steps build on each other: env and the files under root stay as the previous step left them.
TEST_F(RunFlowTest, StartupFileChoice) {
  write("makefile", "all :\n\t@echo $(FROM)\n");
  write("named.mk", "FROM = named\n");
  write("root/etc/startup.mk", "FROM = root\n");

  env["MAKESTARTUP"] = "named.mk";
  MakeRun named = run({"-v"});
  EXPECT_NE(named.out.find(">>> named.mk: line 0:  Reading startup file 'named.mk'\n"), std::string::npos) << named.out;
  EXPECT_NE(named.out.find("\nnamed\n"), std::string::npos);

  // A start-up file that is not there: the macro's default under ROOTDIR.
  env["MAKESTARTUP"] = "absent.mk";
  env["ROOTDIR"] = (dir / "root").string();
  MakeRun root = run({});
  EXPECT_EQ(root.out, "root\n");

  // Now neither absent.mk nor the default under ROOTDIR exists, and that is what makes the run
  // fatal.
  std::filesystem::remove(dir / "root/etc/startup.mk");
  MakeRun none = run({});
  // The expected text has `<dir>` in the place of the test directory, whose real path is part of
  // ROOTDIR.
  EXPECT_EQ(none.err, "make: Error -- Configuration file `<dir>/root/etc/startup.mk' not found\n");
  EXPECT_EQ(none.status, 255);

  // With -r no start-up file is needed, so the same surroundings give no error. FROM is then
  // undefined and echo prints an empty line.
  MakeRun skipped = run({"-r"});
  EXPECT_EQ(skipped.out, "\n");
  EXPECT_EQ(skipped.status, 0);
}

// No makefile is written in this test, so the outcome depends on -r, the start-up file and the
// named goal alone.
TEST_F(RunFlowTest, MakefilePresenceAndTargets) {
  MakeRun bare = run({"-r"});
  EXPECT_EQ(bare.err, "make: Error -- No `makefile' present\n");
  EXPECT_EQ(bare.status, 255);

  // Without -r make goes on: the start-up file's rules serve a named goal,
  // but none of them is a goal by itself.
  write("startup.mk", "hello :\n\t@echo from startup\n");
  MakeRun named = run({"hello"});
  EXPECT_EQ(named.out, "from startup\n");
  EXPECT_EQ(named.status, 0);
  MakeRun unnamed = run({});
  EXPECT_EQ(unnamed.err, "make: Error -- No target\n");
  EXPECT_EQ(unnamed.status, 255);
}

// These errors carry no makefile name or line, unlike the ones met while parsing: the loop through
// a and b can be seen only when both rules are known.
TEST_F(RunFlowTest, ChecksBeforeMaking) {
  write("makefile", "a : b\nb : a\n");
  MakeRun cycle = run({"-r"});
  EXPECT_EQ(cycle.err, "make: Error -- Detected circular dependency using [a]\n");
  EXPECT_EQ(cycle.status, 255);

  write("makefile", ".SETDIR=nowhere :\nall :\n");
  MakeRun setdir = run({"-r"});
  EXPECT_EQ(setdir.err, "make: Error -- Unable to change directory to `nowhere'\n");
  EXPECT_EQ(setdir.status, 255);

  // x is the one file in sub, so a listing of just x proves that the recipe ran inside that
  // directory.
  write("sub/x", "");
  write("makefile", ".SETDIR=sub :\nall :\n\t@ls\n");
  MakeRun entered = run({"-r"});
  EXPECT_EQ(entered.out, "x\n");
}

TEST_F(RunFlowTest, OptionLettersThatSetMacrosAndTheEnvironment) {
  write("makefile", "V = exported\nall :\n\t@echo [$(.IGNORE)] [$(.SILENT)]\n\t@printenv V\n");
  MakeRun r = run({"-r", "-i", "-s", "-x"});
  EXPECT_EQ(r.out, "[1] [1]\nexported\n");
  EXPECT_EQ(r.status, 0);
  // Without -x the macro stays inside make.
  MakeRun plain = run({"-r"});
  EXPECT_EQ(plain.out, "[] []\n");
  // printenv fails when V is not in its environment, and without -i that failure reaches the exit
  // status.
  EXPECT_NE(plain.status, 0);
}

// -E keeps the environment out, yet ROOTDIR still comes through, and leaving it unset gives an
// empty value without a message. OS is DOS in both runs although the makefile does not set it.
TEST_F(RunFlowTest, BuiltInRulesImportRootdirEvenUnderMinusE) {
  write("makefile", "all :\n\t@echo [$(ROOTDIR)] [$(OS)]\n");
  env["ROOTDIR"] = "/some/root";
  MakeRun r = run({"-E", "-r"});
  EXPECT_EQ(r.out, "[/some/root] [DOS]\n");
  env.erase("ROOTDIR");
  MakeRun none = run({"-E", "-r"});
  EXPECT_EQ(none.out, "[] [DOS]\n");
  EXPECT_EQ(none.err, "");
}

// No makefile exists at first. The start-up rule copies the template into place, and make then
// reads the result and takes its goal, `all`, from there.
TEST_F(RunFlowTest, MissingMakefileIsMadeFromTheStartupFile) {
  write("startup.mk", "makefile :\n\t@cp template.mk makefile\n");
  write("template.mk", "all :\n\t@echo from made makefile\n");
  MakeRun r = run({});
  EXPECT_EQ(r.out, "from made makefile\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

// Under -n the command line is shown in spite of .SILENT, and it is not run, as `hi` is not in the
// output.
TEST_F(RunFlowTest, NoExecuteClearsGlobalSilent) {
  write("makefile", ".SILENT :\nall :\n\techo hi\n");
  EXPECT_EQ(run({"-r"}).out, "hi\n");
  EXPECT_EQ(run({"-r", "-n"}).out, "echo hi\n");
}

// The assignment is refused with a warning and not an error, so the run goes on and the recipe
// sees the old value.
TEST_F(RunFlowTest, MakecmdIsPrecious) {
  write("makefile", "MAKECMD = other\nall :\n\t@echo $(MAKECMD)\n");
  MakeRun r = run({"-r"});
  EXPECT_EQ(r.err, "make: makefile: line 1:  Warning -- Macro `MAKECMD' cannot be redefined\n");
  EXPECT_EQ(r.out, "make\n");
}

TEST_F(RunFlowTest, FatalErrorsRunErrorTarget) {
  write("makefile", ".ERROR :\n\t@echo error ran\nall :\n\t@echo $(X:q)\nB = $(X:q)\nc : $(B)\n");
  MakeRun r = run({"-r"});
  EXPECT_EQ(r.err, "make: makefile: line 6:  Error -- Illegal modifier (q) in macro \"               (X:q)\"\n");
  EXPECT_EQ(r.out, "error ran\n");
  EXPECT_EQ(r.status, 255);
}

}  // namespace
}  // namespace mk

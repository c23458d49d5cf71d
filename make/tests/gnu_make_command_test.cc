// This make among GNU makes: the real GNU make of the machine as parent and
// as child, MAKEFLAGS in both directions, the job budget across them, and
// the directory lines and options in GNU make's wording.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "make/tests/job_log.h"
#include "make/tests/make_command_fixture.h"

namespace mk::testing {
namespace {

constexpr char kGnuMake[] = "/usr/bin/make";

class GnuMakeTest : public MakeCommandTest {
 protected:
  void SetUp() override {
    MakeCommandTest::SetUp();
    if (!test_support::have_tool("make")) GTEST_SKIP() << "no GNU make";
    write("startup.mk", kShellStartup);
    write("barrier.sh", kBarrier);
    env["OURMAKE"] = MAKE_PATH;
  }
  // GNU make with the words, in the test directory, with the test's
  // environment.
  MakeRun gnu(const std::vector<std::string>& words) {
    std::vector<std::string> argv = {kGnuMake};
    argv.insert(argv.end(), words.begin(), words.end());
    test_support::RunOptions options;
    options.directory = dir;
    options.environment = env;
    test_support::RunResult ran = test_support::run_program(argv, options);
    return {ran.status, replace_dir(ran.out), replace_dir(ran.err)};
  }
  std::string log() const { return read_text(dir / "log"); }
};

// A GNU make parent (-w -C sub -j4) whose + lines run this make: every
// option word GNU make hands down is understood or passed over, this make's
// recipes share the parent's four jobs, and its directory lines say level 1.
TEST_F(GnuMakeTest, AGnuParentWithDirectoryLinesAndFourJobsRunsThisMake) {
  write("sub/Makefile", "all: a b\na b:\n\t+@$(OURMAKE) -C $@\n");
  for (const char* inner : {"a", "b"}) {
    std::string leaves = std::string(inner) + "0 " + inner + "1 " + inner + "2 " + inner + "3";
    write(std::string("sub/") + inner + "/makefile",
          "all : " + leaves + "\n" + leaves + " :\n\t@sh ../../barrier.sh " + (dir / "log").string() + " $@ 4\n");
  }
  MakeRun r = gnu({"-w", "-C", "sub", "-j4", "-l", "50", "-I", "inc", "-r", "-R", "-B"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(most_at_once(log()), 4) << log();
  for (const char* line : {"make: Entering directory '<dir>/sub'\n", "make[1]: Entering directory '<dir>/sub/a'\n",
                           "make[1]: Leaving directory '<dir>/sub/b'\n", "make: Leaving directory '<dir>/sub'\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
}

// What GNU make hands down for a command line, and what this make takes of
// it: the letters both share and the assignments, whole; the rest is passed
// over without a word, and GNU make's r does not skip the start-up file.
TEST_F(GnuMakeTest, WhatThisMakeTakesOfTheMakeflagsOfAGnuParent) {
  write("startup.mk", std::string(kShellStartup) + "FROM_STARTUP := yes\n");
  write("Makefile", "all:\n\t+@$(OURMAKE) -f ours.mk\n");
  write("ours.mk", "all :\n\t@echo '[$(MFLAGS)] X=[$(X)] Y=[$(Y)] $(FROM_STARTUP)'; true\n");
  struct Case {
    std::vector<std::string> words;
    std::string out;
  } cases[] = {
      {{}, "[] X=[] Y=[] yes\n"},
      {{"-k", "-i"}, "[-ik] X=[] Y=[] yes\n"},
      {{"-r"}, "[] X=[] Y=[] yes\n"},
      {{"-r", "-R", "-B", "-L", "-e"}, "[-e] X=[] Y=[] yes\n"},
      {{"X=a b", "Y=c\\d e$$f"}, "[] X=[a b] Y=[c\\d e$f] yes\n"},
      {{"-Otarget", "-I", "inc", "-l", "3", "--no-print-directory", "--trace", "--warn-undefined-variables"},
       "[] X=[] Y=[] yes\n"},
      {{"-s", "-j2", "-k", "X=1"}, "[-ks] X=[1] Y=[] yes\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words.empty() ? "nothing" : c.words[0]);
    MakeRun r = gnu(c.words);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // GNU make's own lines (the --trace ones) come before this make's.
    EXPECT_EQ(r.out.substr(r.out.find('[')), c.out);
  }
}

// This make's command-line macros reach a GNU make child as they were
// given, even against the child's own assignments, and this make's own
// children read them whole too.
TEST_F(GnuMakeTest, CommandLineMacrosReachChildrenOfEitherMakeWhole) {
  const std::string child = "CC = cc\nCFLAGS = -O2\nall:\n\t@printf '%s\\n' '[$(CC)] [$(CFLAGS)] [$(P)]'; true\n";
  write("gnu.mk", child);
  write("ours.mk", child);
  for (const char* line : {"/usr/bin/make -s -f gnu.mk", "$(OURMAKE) -f ours.mk"}) {
    SCOPED_TRACE(line);
    write("makefile", std::string("all :\n\t@") + line + "\n");
    MakeRun r = run({"CC=gcc", "CFLAGS=-O1 -g", "P=a\\b\tc"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "[gcc] [-O1 -g] [a\\b\tc]\n");
    EXPECT_EQ(r.err, "");
  }
}

// Three levels, alternating one way and the other: the macros, the -k and
// the job budget go down through both makes, and the bottom make's
// directory lines carry its level.
TEST_F(GnuMakeTest, ThreeLevelsAlternating) {
  struct Case {
    const char* name;
    std::string top, middle, bottom;  // each one's program: ours or GNU make's
  } cases[] = {
      {"this, GNU, this", MAKE_PATH, kGnuMake, MAKE_PATH},
      {"GNU, this, GNU", kGnuMake, MAKE_PATH, kGnuMake},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir / "log");
    env["MIDDLE"] = c.middle;
    env["BOTTOM"] = c.bottom;
    // Rules both makes read alike.
    // The directories are not the targets, which never exist.
    write("top.mk", "all : a b\na b :\n\t+@$(MIDDLE) -f ../middle.mk -C d$@\n");
    write("middle.mk", "all :\n\t+@$(BOTTOM) -f ../../bottom.mk -C low\n");
    write("bottom.mk",
          "all : l0 l1\nl0 l1 :\n\t@echo \"$(X) [$(MFLAGS)]\"; sh " + (dir / "barrier.sh").string() + " " +
              (dir / "log").string() + " $@ 4\n");
    for (const char* inner : {"da/low", "db/low"}) std::filesystem::create_directories(dir / inner);
    std::vector<std::string> argv = {c.top, "-f", "top.mk", "-j4", "-k", "X=two words"};
    test_support::RunOptions options;
    options.directory = dir;
    options.environment = env;
    test_support::RunResult r = test_support::run_program(argv, options);
    EXPECT_EQ(r.status, 0) << r.err << r.out;
    EXPECT_EQ(most_at_once(log()), 4) << log();
    const std::string out = replace_dir(r.out);
    EXPECT_NE(out.find("two words [-k"), std::string::npos) << out;
    EXPECT_NE(out.find("make[2]: Entering directory '<dir>/da/low'\n"), std::string::npos) << out;
    EXPECT_NE(out.find("make[2]: Leaving directory '<dir>/db/low'\n"), std::string::npos) << out;
  }
}

// -C, -w and --no-print-directory print what GNU make prints, for a
// makefile both makes read alike, at the top and in a nested make.
TEST_F(GnuMakeTest, DirectoryLinesAsGnuMakePrintsThem) {
  write("sub/makefile", "all :\n\t@echo in sub\n");
  write("nest.mk", "all :\n\t+@$(NESTED) -C sub\n");
  const std::vector<std::vector<std::string>> lines = {
      {"-C", "sub"},
      {"-w", "-C", "sub"},
      {"-s", "-C", "sub"},
      {"-w", "-s", "-C", "sub"},
      {"--no-print-directory", "-C", "sub"},
      {"--print-directory", "-f", "sub/makefile"},
      {"-w", "--no-print-directory", "-f", "sub/makefile"},
      {"-f", "nest.mk"},
      {"-s", "-f", "nest.mk"},
  };
  for (const std::vector<std::string>& words : lines) {
    std::string name;
    for (const std::string& word : words) name += word + " ";
    SCOPED_TRACE(name);
    env["NESTED"] = MAKE_PATH;
    MakeRun ours = run(words);
    env["NESTED"] = kGnuMake;
    MakeRun theirs = gnu(words);
    EXPECT_EQ(ours.out, theirs.out);
    EXPECT_NE(ours.out.find("in sub\n"), std::string::npos);
    EXPECT_EQ(ours.status, 0) << ours.err;
  }
}

// The directory lines frame the run whatever way it ends.
TEST_F(GnuMakeTest, TheLeavingLineFollowsAFailure) {
  write("sub/makefile", "all :\n\t@false\n");
  MakeRun r = run({"-C", "sub"});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, "make: Entering directory '<dir>/sub'\nmake: Leaving directory '<dir>/sub'\n");
  EXPECT_EQ(r.err, "make: Error code 1 \n");
}

}  // namespace
}  // namespace mk::testing

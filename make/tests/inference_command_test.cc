// %-meta-rule inference run through the built make, in a fresh directory,
// without start-up rules (-r) and with recipes that run without a shell.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "make/tests/make_command_fixture.h"

namespace mk::testing {
namespace {

namespace fs = std::filesystem;

// The makefiles' relative names and the names given to exists() both refer to dir, where make
// runs.
class InferenceCommandTest : public MakeCommandTest {
 protected:
  bool exists(const std::string& name) const { return fs::exists(dir / name); }
};

// Only x.y exists, so make has to go through x.c, which no rule names explicitly. Inside the
// .REMOVE recipe $< is the file to delete, which gives the final "rm x.c".
TEST_F(InferenceCommandTest, ChainBuildsFromTheOnlySourceAndRemovesTheIntermediate) {
  write("makefile",
        ".REMOVE :\n\trm $<\n"
        "%.obj : %.c\n\tcp $< $@\n"
        "%.c : %.y\n\tcp $< $@\n");
  write("x.y", "grammar\n");
  MakeRun r = run({"-r", "x.obj"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "cp x.y x.c\ncp x.c x.obj\nrm x.c\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(read_text(dir / "x.obj"), "grammar\n");
  EXPECT_FALSE(exists("x.c"));
  EXPECT_TRUE(exists("x.y"));

  // An intermediate that was there before is not the removal run's to delete.
  write("x.c", "kept\n");
  // With x.obj gone it must be rebuilt, this time directly from the x.c on disk. The expected
  // output has neither a copy from x.y nor an rm.
  fs::remove(dir / "x.obj");
  r = run({"-r", "x.obj"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "cp x.c x.obj\n");
  EXPECT_TRUE(exists("x.c"));
}

// x.c exists as a file while x.src is only a target of the makefile. Targets are tried in a first
// pass over the rules and files in a second, so x.src wins in both rule orders.
TEST_F(InferenceCommandTest, TargetInMakefileBeatsExistingFileWhateverTheOrder) {
  const std::string file_rule = "%.obj : %.c\n\techo from-file $< $@\n";
  const std::string target_rule = "%.obj : %.src\n\techo from-target $< $@\n";
  // The recipe only echoes and never creates x.src, so the second round of the loop starts from
  // the same files as the first.
  const std::string source_target = "x.src :\n\techo making x.src\n";
  write("x.c", "");
  for (const std::string& rules : {file_rule + target_rule, target_rule + file_rule}) {
    SCOPED_TRACE(rules);
    write("makefile", rules + source_target);
    MakeRun r = run({"-r", "x.obj"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Without -s or @ each recipe line is printed before it runs, so every echo shows up twice.
    EXPECT_EQ(r.out, "echo making x.src\nmaking x.src\necho from-target x.src x.obj\nfrom-target x.src x.obj\n");
  }
  // Among files the first rule of the makefile wins.
  write("x.src", "");
  // Now x.src is a file and no longer a target, so both sources are found in the same pass and
  // rule order decides.
  write("makefile", target_rule + file_rule);
  MakeRun r = run({"-r", "x.obj"});
  EXPECT_EQ(r.out, "echo from-target x.src x.obj\nfrom-target x.src x.obj\n");
}

TEST_F(InferenceCommandTest, BestPatternAndItsStem) {
  struct Case {
    const char* what;
    std::string makefile;
    const char* goal;
    const char* out;
    const char* err;
  };
  // The pattern with more literal text wins: for xa.o, x%.o gives the stem a and %.o would give
  // xa. With a%.o and %b.o the lengths tie on ab.o; the later rule is taken, so the stem is a and
  // the source a.c. The last row shows that % may span a slash and a dot.
  const Case cases[] = {
      {"longer pattern wins, defined last", "%.o : %.c\n\t@echo plain $*\nx%.o : %.c\n\t@echo prefixed $*\n",
       "xa.o", "prefixed a\n", ""},
      {"longer pattern wins, defined first", "x%.o : %.c\n\t@echo prefixed $*\n%.o : %.c\n\t@echo plain $*\n",
       "xa.o", "prefixed a\n", ""},
      {"equal lengths: the newer wins with a warning",
       "a%.o : %.c\n\t@echo first $* $<\n%b.o : %.c\n\t@echo second $* $<\n", "ab.o", "second a a.c\n",
       "make: Warning -- Ambiguity in % targets [a%.o%b.o], chose %b.o\n"},
      {"library stem", "lib%.a : %.c\n\t@echo stem $* from $<\n", "libm.a", "stem m from m.c\n", ""},
      {"directory in the stem", "%.o : %.c\n\t@echo stem $* from $<\n", "sub/a.b.o",
       "stem sub/a.b from sub/a.b.c\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // All sources exist in each case, so in the tie both a.c and b.c are available and the choice
    // can't come from a missing file.
    for (const char* source : {"a.c", "b.c", "ab.c", "m.c", "sub/a.b.c"}) write(source, "");
    write("makefile", c.makefile);
    MakeRun r = run({"-r", c.goal});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

TEST_F(InferenceCommandTest, SingleFallBackLeavesSomeNamesUnmatched) {
  // %aab cannot re-align inside the text behind the %: aaab is no match.
  write("makefile", "%aab : %.c\n\techo made $@\n");
  // An ordinary wildcard would match aaab with the stem a; a.c is there so that the failure can
  // only come from the matching.
  write("a.c", "");
  write("x.c", "");
  MakeRun r = run({"-r", "-s", "xaab"});
  EXPECT_EQ(r.out, "made xaab\n");
  r = run({"-r", "-s", "aaab"});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.err, "make: Error -- Don't know how to make aaab\n");
}

// Two rules count as duplicates when target pattern and prerequisite are both the same. With a
// single colon the later recipe takes over; with a double colon both run, in makefile order.
TEST_F(InferenceCommandTest, SingleColonReplacesDoubleColonKeepsBoth) {
  write("x.c", "");
  write("makefile", "%.o : %.c\n\techo old $@\n%.o : %.c\n\techo new $@\n");
  MakeRun r = run({"-r", "-s", "x.o"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "new x.o\n");
  r = run({"-r", "-s", "-v", "x.o"});
  EXPECT_NE(r.out.find(">>> makefile: line 3:  WARNING: duplicate meta-rule [%.o : %.c] new rule replaces old\n"),
            std::string::npos)
      << r.out;

  write("makefile", "%.o :: %.c\n\techo one $@\n%.o :: %.c\n\techo two $@\n");
  r = run({"-r", "-s", "x.o"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "one x.o\ntwo x.o\n");
}

TEST_F(InferenceCommandTest, RuleWithoutPrerequisiteOnlyWhenNothingElseMatches) {
  write("makefile", "%.o :\n\techo generated $@\n%.o : %.c\n\techo compiled $@\n");
  write("a.c", "");
  MakeRun r = run({"-r", "-s", "a.o", "b.o"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "compiled a.o\ngenerated b.o\n");
}

// The whole -v trace of one inference through a closure, line by line.
TEST_F(InferenceCommandTest, VerboseTraceOfAChain) {
  write("makefile",
        ".REMOVE :\n\trm $<\n"
        "%.obj : %.c\n\tcp $< $@\n"
        "%.c : %.y\n\tcp $< $@\n");
  write("x.y", "");
  MakeRun r = run({"-r", "-v", "x.obj"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Cuts out the part from the start of x.obj to the point where its prerequisites are processed,
  // leaving out the start-up trace and the recipes.
  const std::size_t from = r.out.find(">>> Making target [x.obj]\n");
  const std::size_t to = r.out.find(">>> Processing prerequisites for [x.obj]\n");
  // Both positions must be valid before the substr below, which throws when it starts at npos.
  ASSERT_NE(from, std::string::npos) << r.out;
  ASSERT_NE(to, std::string::npos) << r.out;
  // The closure joins %.obj : %.c and %.c : %.y into %.obj : %.y. Neither x.c nor x.y is a target,
  // so the first pass fails; in the second x.c is missing and x.y is found. The chain is then laid
  // out link by link, and each link is tested for removal: x.c did not exist and goes on the
  // .REMOVE list, x.y did and stays off.
  const std::vector<std::string> expected = {
      ">>> Making target [x.obj]",
      ">>> No explicit rule found for [x.obj], trying meta-rules",
      ">>> Matched [x.obj] to meta-rule head [%.obj], (% = 'x')",
      ">>> Computing transitive closure for [%.obj] rules",
      ">>> - adding closure rule [%.obj : %.y]",
      ">>> Completed closure",
      ">>> First pass - checking targets named in makefile...",
      ">>> Trying rule [%.obj : %.c]",
      ">>> Trying rule [%.obj : %.y]",
      ">>> Second pass - checking existing files...",
      ">>> Trying rule [%.obj : %.c]",
      ">>> checking for x.c - file does not exist",
      ">>> Trying rule [%.obj : %.y]",
      ">>> checking for x.y - file exists",
      ">>> Inference succeeded matching file x.y",
      ">>> Checking to see if x.c should be added to .REMOVE list",
      ">>> checking for x.c - file does not exist",
      ">>> x.c added to .REMOVE list",
      ">>> Added inferred prerequisite x.c to x.obj",
      ">>> Checking to see if x.y should be added to .REMOVE list",
      ">>> checking for x.y - file exists",
      ">>> x.y not added to .REMOVE list",
      ">>> Added inferred prerequisite x.y to x.c",
      ">>> checking for x.obj - file does not exist",
  };
  std::vector<std::string> lines;
  std::string block = r.out.substr(from, to - from);
  // Splits at newlines without keeping them. The block ends with one, so no last line is lost.
  for (std::size_t at = 0, end; (end = block.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(block.substr(at, end - at));
  EXPECT_EQ(lines, expected);
  // The intermediate's own make finds its recipe already there.
  EXPECT_EQ(r.out.find("No explicit rule found for [x.c]"), std::string::npos);
}

TEST_F(InferenceCommandTest, BadPatternsAndCycles) {
  struct Case {
    const char* what;
    std::string makefile;
    std::vector<std::string> words;
    int status;
    std::string out;
    std::string err;
  };
  // The limit is 252 characters including the %: this one is refused, while the one below with 251
  // x's still works and matches its goal with the stem a.
  const std::string long_name = "%" + std::string(252, 'x');  // 253 characters
  const std::string longest = "%" + std::string(251, 'x');
  // A bad pattern stops make while it reads the makefile, before any recipe runs. Under -k only
  // that rule is lost, and the run still ends with status 0. In the last row making x.o leads to
  // x.c and that back to x.o, which is reported instead of recursing.
  const Case cases[] = {
      {"second % in a target", "%a%.o : %.c\n\techo $@\nall :\n\techo done\n", {"-r", "all"}, 255, "",
       "make: makefile: line 1:  Error -- Only a single % allowed in a target pattern\n"},
      {"second % under -k goes on", "%a%.o : %.c\n\techo $@\nall :\n\techo done\n", {"-r", "-k", "all"}, 0,
       "echo done\ndone\n", "make: makefile: line 1:  Error -- Only a single % allowed in a target pattern\n"},
      {"pattern too long", long_name + " : %.c\n\techo $@\n", {"-r", "x.o"}, 255, "",
       "make: makefile: line 1:  Error -- meta-rule too long: \"" + long_name + "\"\n"},
      {"longest pattern", longest + " : %.c\n\techo $*\n", {"-r", "a" + std::string(251, 'x')}, 0,
       "echo a\na\n", ""},
      {"rules that make each other", "%.o : %.c\n\techo o $@\n%.c : %.o\n\techo c $@\n", {"-r", "x.o"}, 255,
       "", "make: Error -- Inference rules result in circular dependency for [x.c]\n"},
  };
  // Both files of the cycle exist, so each of its two rules finds its source; a.c serves the
  // longest pattern.
  write("x.c", "");
  write("x.o", "");
  write("a.c", "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write("makefile", c.makefile);
    MakeRun r = run(c.words);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

// The shipped start-up file: a makefile that names only objects builds from
// C and C++ sources, by meta-rules and, in POSIX mode, by suffix rules.
TEST_F(InferenceCommandTest, ShippedStartupBuildsAMakefileThatOnlyListsObjects) {
  use_shipped_startup();
  // a.c declares b and c as plain C functions, so the C++ sources define them as extern "C"; with
  // mangled names the link would fail.
  write("a.c", "#include <stdio.h>\nint b(void);\nint c(void);\nint main(void) { printf(\"%d\\n\", b() + c()); return 0; }\n");
  write("b.cc", "extern \"C\" int b() { return 1; }\n");
  write("c.cpp", "extern \"C\" int c() { return 2; }\n");
  const std::string objects_only = "prog : a.o b.o c.o\n\t$(CXX) -o $@ a.o b.o c.o\n";
  write("makefile", objects_only);
  // -n prints the recipes without running them, so the POSIX run below starts with the same files
  // and its output can be compared whole.
  MakeRun dry = run({"-n"});
  write("makefile", ".POSIX :\n" + objects_only);
  MakeRun posix = run({"-n"});
  EXPECT_EQ(posix.status, 0) << posix.err;
  EXPECT_EQ(posix.out, dry.out);
  // The newline at the end of each text pins the source as the last word of its compile line.
  for (const char* compile : {"-o a.o a.c\n", "-o b.o b.cc\n", "-o c.o c.cpp\n"})
    EXPECT_NE(dry.out.find(compile), std::string::npos) << dry.out;

  write("makefile", objects_only);
  MakeRun build = run({});
  ASSERT_EQ(build.status, 0) << build.err;
  // The real build must print what the dry run announced and nothing more.
  EXPECT_EQ(build.out, dry.out);
  test_support::RunOptions here;
  here.directory = dir;
  test_support::RunResult program = test_support::run_program({"./prog"}, here);
  EXPECT_EQ(program.status, 0);
  // b() + c() is 1 + 2, so the output shows that both C++ objects were linked in.
  EXPECT_EQ(program.out, "3\n");
}

}  // namespace
}  // namespace mk::testing

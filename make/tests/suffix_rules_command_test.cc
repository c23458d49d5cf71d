// Suffix rules run through the built make, in a fresh directory, without
// start-up rules (-r).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "make/tests/make_command_fixture.h"

namespace mk::testing {
namespace {

// Most recipes here just echo their macros, so the output tells which rule was chosen and which
// source it found. Where the choice itself matters, trace_lines picks the steps of the search out
// of the -v output.
class SuffixRulesCommandTest : public MakeCommandTest {
 protected:
  // The -v trace lines that hold the text, in order, without ">>> ".
  static std::vector<std::string> trace_lines(const std::string& out, const std::string& text) {
    std::vector<std::string> lines;
    // The loop moves from one line end to the next, so text after the last newline is not looked
    // at.
    for (std::size_t at = 0, end; (end = out.find('\n', at)) != std::string::npos; at = end + 1) {
      std::string line = out.substr(at, end - at);
      // Recipe output is mixed in with the trace. The prefix test at position 0 keeps it out, and
      // substr(4) then drops the four characters of the prefix.
      if (line.rfind(">>> ", 0) == 0 && line.find(text) != std::string::npos) lines.push_back(line.substr(4));
    }
    return lines;
  }
};

// Each case gives the files that exist and the words to run with, and status, stdout and stderr
// are all compared exactly. In the library case the goal lib.a(x.obj) splits into lib.a for $@ and
// x.obj for $%, and the stem x leads to x.c.
TEST_F(SuffixRulesCommandTest, WhichRuleMakesTheTarget) {
  struct Case {
    const char* what;
    std::string makefile;
    std::vector<std::string> files;
    std::vector<std::string> words;
    int status;
    std::string out;
    std::string err;
  };
  // The .c rule is defined first in every case that uses this text. When asm is chosen although
  // x.c exists too, that shows the order of .SUFFIXES decides and not the order of the rules.
  const std::string two_rules = ".c.obj :\n\t@echo c $< $@ $*\n.asm.obj :\n\t@echo asm $< $@ $*\n";
  const Case cases[] = {
      {"the list order decides", ".SUFFIXES : .obj .c .asm\n" + two_rules, {"x.c", "x.asm"}, {"x.obj"}, 0,
       "c x.c x.obj x\n", ""},
      {"the list order decides, reversed", ".SUFFIXES : .obj .asm .c\n" + two_rules, {"x.c", "x.asm"},
       {"x.obj"}, 0, "asm x.asm x.obj x\n", ""},
      {":^ puts suffixes in front", ".SUFFIXES : .obj .c\n.SUFFIXES :^ .asm\n" + two_rules,
       {"x.c", "x.asm"}, {"x.obj"}, 0, "asm x.asm x.obj x\n", ""},
      {"only an existing source counts", ".SUFFIXES : .obj .c .asm\n" + two_rules, {"x.asm"}, {"x.obj"}, 0,
       "asm x.asm x.obj x\n", ""},
      {"target suffix missing from the list", ".SUFFIXES : .c .asm\n" + two_rules, {"x.c"}, {"x.obj"}, 255,
       "", "make: Error -- Don't know how to make x.obj\n"},
      {"emptied list", ".SUFFIXES : .obj .c\n.SUFFIXES :\n" + two_rules, {"x.c"}, {"x.obj"}, 255, "",
       "make: Error -- Don't know how to make x.obj\n"},
      {"single-suffix rule", ".SUFFIXES : .c\n.c :\n\t@echo cc $< -o $@ stem $*\n", {"prog.c"}, {"prog"}, 0,
       "cc prog.c -o prog stem prog\n", ""},
      {"single-suffix rule in another directory", ".SUFFIXES : .c\n.c :\n\t@echo cc $< -o $@\n",
       {"../up.d/prog.c"}, {"../up.d/prog"}, 0, "cc ../up.d/prog.c -o ../up.d/prog\n", ""},
      {"s. file through a ~ suffix", ".SUFFIXES : .obj .c~\n.c~.obj :\n\t@echo get $< $@ $*\n", {"s.x.c"},
       {"x.obj"}, 0, "get s.x.c x.obj x\n", ""},
      {"source found through .SOURCE", ".SOURCE.c : src\n.SUFFIXES : .obj .c\n.c.obj :\n\t@echo cc $< $@\n",
       {"src/x.c"}, {"x.obj"}, 0, "cc src/x.c x.obj\n", ""},
      {"a name like .depend is a rule, not the goal", ".depend :\n\t@echo depend\nall :\n\t@echo all\n", {},
       {}, 0, "all\n", ""},
      {"meta-rules come first", ".SUFFIXES : .obj .c\n.c.obj :\n\t@echo suffix $<\n%.obj : %.c\n\t@echo meta $<\n",
       {"x.c"}, {"x.obj"}, 0, "meta x.c\n", ""},
      {"and are ignored in POSIX mode",
       ".POSIX :\n.SUFFIXES : .obj .c\n.c.obj :\n\t@echo suffix $<\n%.obj : %.c\n\t@echo meta $<\n", {"x.c"},
       {"x.obj"}, 0, "suffix x.c\n", ""},
      {"a second recipe for the same pair is an error",
       ".SUFFIXES : .obj .c\n.c.obj :\n\t@echo old\n.c.obj :\n\t@echo new\n", {"x.c"}, {"x.obj"}, 255, "",
       "make: makefile: line 5:  Error -- Multiply defined recipe for target .c.obj\n"},
      {"library member through .a", ".SUFFIXES : .a .c\n.c.a :\n\t@echo lib $@ member $% stem $* from $<\n",
       {"x.c"}, {"lib.a(x.obj)"}, 0, "lib lib.a member x.obj stem x from x.c\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A source left from an earlier case could make a rule fit that should not, so work is emptied
    // each time. Removing a directory that does not exist is no error.
    std::filesystem::remove_all(dir / "work");
    std::filesystem::create_directories(dir / "work");
    // Empty files are enough, because the search asks whether a source exists and the recipes do
    // not read it. A name such as ../up.d/prog.c lands beside work, outside the part that is
    // cleared.
    for (const std::string& file : c.files) write("work/" + file, "");
    write("work/makefile", c.makefile);
    // Run inside work/ so that ../ names stay in the test directory.
    std::vector<std::string> words = {"-r", "-c", "work"};
    // The case's own words follow the fixed ones, so its goal is looked up in the makefile inside
    // work.
    words.insert(words.end(), c.words.begin(), c.words.end());
    MakeRun r = run(words);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

// The search follows the list: .obj comes first but has no rule that leads to x.obj, .c has a rule
// but no x.c, and .asm has both a rule and a file. A suffix without a fitting rule costs no file
// check.
TEST_F(SuffixRulesCommandTest, SearchTrace) {
  write("makefile", ".SUFFIXES : .obj .c .asm\n.c.obj :\n\t@echo c\n.asm.obj :\n\t@echo asm\n");
  write("x.asm", "");
  MakeRun r = run({"-r", "-v", "x.obj"});
  // The rest of the test reads the trace, which would say little after a failed run.
  ASSERT_EQ(r.status, 0) << r.err;
  // find gives the first such line, the one for x.obj. The same line comes again later for x.asm,
  // which is searched for as a source in its own right.
  const std::size_t from = r.out.find(">>> No matching meta-rule found, trying suffix rules\n");
  const std::size_t to = r.out.find(">>> Processing prerequisites for [x.obj]\n");
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  // The piece ends just before the line at `to`, so the expected text stops at the last file
  // check.
  EXPECT_EQ(r.out.substr(from, to - from),
            ">>> No matching meta-rule found, trying suffix rules\n"
            ">>> Trying suffix [.obj]\n"
            ">>> Trying suffix [.c]\n"
            ">>> checking for x.c - file does not exist\n"
            ">>> Trying suffix [.asm]\n"
            ">>> checking for x.asm - file exists\n"
            ">>> Using double-suffix rule [.asm.obj]\n"
            ">>> checking for x.obj - file does not exist\n");
  // x.asm itself: every suffix tried, none fits.
  EXPECT_EQ(trace_lines(r.out, "No matching suffix rule found"),
            std::vector<std::string>{"No matching suffix rule found"});

  // The second half replaces the makefile to follow a rule with a single suffix, where the target
  // has no suffix and the source is the target name plus .c.
  write("makefile", ".SUFFIXES : .c\n.c :\n\t@echo cc\n");
  write("prog.c", "");
  r = run({"-r", "-v", "prog"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The filter is the word `suffix`, so file checks that do not contain it are not in the expected
  // list.
  EXPECT_EQ(trace_lines(r.out, "suffix"),
            (std::vector<std::string>{"No matching meta-rule found, trying suffix rules", "Trying suffix [.c]",
                                      "Found matching suffix, checking to see if 'prog.c' exists",
                                      "Using single-suffix rule [.c]",
                                      // and for prog.c itself
                                      "No matching meta-rule found, trying suffix rules", "Trying suffix [.c]",
                                      "No matching suffix rule found"}));
}

// The second .SUFFIXES line, without prerequisites, empties the list. a.obj and b.obj are named as
// targets without a recipe, so make accepts them even when no rule is found for them.
TEST_F(SuffixRulesCommandTest, EmptyListDisablesSuffixRulesWithOneNotice) {
  write("makefile",
        ".SUFFIXES : .obj .c\n.SUFFIXES :\n.c.obj :\n\t@echo c $@\n"
        "all : a.obj b.obj\n\t@echo all\na.obj b.obj :\n");
  // The sources exist, so .c.obj would run if the list were not empty; without them the test would
  // prove nothing.
  write("a.c", "");
  write("b.c", "");
  MakeRun r = run({"-r", "-v"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Both targets start a search, but the warning appears just after the first, so it is given once
  // per run and not once per target.
  EXPECT_EQ(trace_lines(r.out, "suffix"),
            (std::vector<std::string>{"No matching meta-rule found, trying suffix rules",
                                      "Warning -- empty .SUFFIXES target - suffix rules ignored.",
                                      "No matching meta-rule found, trying suffix rules"}));
  // The rule would have printed `c a.obj`. The newline in front limits the search to the start of
  // a line, so a c inside other text does not count.
  EXPECT_EQ(r.out.find("\nc "), std::string::npos);
  EXPECT_NE(r.out.find("\nall\n"), std::string::npos);
}

}  // namespace
}  // namespace mk::testing

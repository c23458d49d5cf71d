// Reading makefiles: recipes, group recipes, includes and their nesting.
#include <gtest/gtest.h>

#include "make/tests/make_command_fixture.h"

namespace mk {
namespace {

using testing::MakeRun;
class MakefileReaderTest : public testing::MakeCommandTest {
 protected:
  // Each call overwrites the file named makefile, so one test can try several texts in turn. The
  // -p option makes make print its macros and targets, which the checks then search.
  MakeRun dump(const std::string& text) {
    write("makefile", text);
    return run({"-p", "-q", "-r"});
  }
};

TEST_F(MakefileReaderTest, RecipesSurviveEmptyLinesAndComments) {
  // Empty lines, a comment and a line of blanks do not end the recipe; the unindented B = after
  // does. The blank behind the prefix -+ is dropped, so the dump shows -+echo two.
  MakeRun r = dump("all :\n\n\n\t@echo one\n# note\n   \n\t-+ echo two\nB = after\n");
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("# *** FIRST TARGET ***\nall : \n\t@echo one\n\t-+echo two\n\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(macro_lines(r.out, {"B"}), "B := after\n");
}

TEST_F(MakefileReaderTest, DiversionLinesKeepTheirPrefixCharacters) {
  // Up to +> the lines belong to the open diversion: they keep their own tab behind the one the
  // dump adds, and the dash of -o stays text. The dash of -echo is a prefix again.
  MakeRun r = dump("first :\nall :\n\t@cat @<+\n\t-o $@\n\t+>\n\t-echo next\n");
  EXPECT_NE(r.out.find("\nall : \n\t@cat @<+\n\t\t-o $@\n\t\t+>\n\t-echo next\n\n"), std::string::npos)
      << targets_part(r.out);
}

TEST_F(MakefileReaderTest, GroupRecipes) {
  // Inside the brackets a line needs no leading tab, and its own indentation is kept behind the
  // tab the dump adds.
  MakeRun r = dump("first :\nall :\n[@\n\techo one\n  not indented\n]\n");
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("all : \n[@\n\t\techo one\n\t  not indented\n]\n\n"), std::string::npos)
      << targets_part(r.out);

  // An unclosed group is reported at the last line read, here 3, while a forbidden mix is reported
  // at the line of the opening bracket.
  struct Case {
    std::string text;
    std::string err;
  } cases[] = {
      {"all :\n[\n\techo\n", "make: makefile: line 3:  Error -- Incomplete rule recipe group detected\n"},
      {"all :\n]\n", "make: makefile: line 2:  Error -- Found unmatched ']'\n"},
      {"all :\n\techo a\n[\n\techo b\n]\n",
       "make: makefile: line 3:  Error -- Cannot mix single and group recipe lines\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    MakeRun bad = dump(c.text);
    EXPECT_EQ(bad.err, c.err);
    EXPECT_EQ(bad.status, 255);
  }
}

TEST_F(MakefileReaderTest, IncludeDepthFollowsNesting) {
  // The := form expands at once, so each macro records the depth at its own place. D is read after
  // b.mk has ended and must be back at 1, not still 2.
  write("a.mk", "B := $(INCDEPTH)\n.INCLUDE : b.mk\nD := $(INCDEPTH)\n");
  write("b.mk", "C := $(INCDEPTH)\n");
  MakeRun r = dump("A := $(INCDEPTH)\ninclude a.mk\nE := $(INCDEPTH)\nall :\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(macro_lines(r.out, {"A", "B", "C", "D", "E"}),
            "A := 0\nB := 1\nC := 2\nD := 1\nE := 0\n");
}

TEST_F(MakefileReaderTest, IncludeSearchInIncludeDirs) {
  // A name in angle brackets is looked up in the listed directories, and the absent directory
  // nothere is passed over. The plain name y.mk finds the file beside the makefile before the one
  // in inc.
  write("inc/x.mk", "X = from-inc\n");
  write("y.mk", "Y = here\n");
  write("inc/y.mk", "Y = wrong\n");
  MakeRun r = dump(".INCLUDEDIRS : nothere inc\n.INCLUDE : <x.mk> y.mk\nall :\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(macro_lines(r.out, {"X", "Y"}), "X := from-inc\nY := here\n");

  // The file does exist in the current directory, which shows that angle brackets leave that
  // directory out of the search.
  write("z.mk", "Z = only here\n");
  MakeRun angle = dump(".INCLUDEDIRS : inc\n.INCLUDE : <z.mk>\n");
  EXPECT_EQ(angle.err, "make: makefile: line 2:  Error -- Include file z.mk, not found\n");
  EXPECT_EQ(angle.status, 255);
}

TEST_F(MakefileReaderTest, MissingIncludes) {
  MakeRun ignored = dump(".INCLUDE .IGNORE : missing.mk\nall :\n");
  EXPECT_EQ(ignored.err, "");

  // This run needs -v in place of -p, so it cannot go through dump.
  write("makefile", ".INCLUDE .IGNORE : missing.mk\nall :\n");
  MakeRun traced = run({"-v", "-q", "-r"});
  EXPECT_NE(traced.out.find(">>> makefile: line 1:  Include file missing.mk, not found\n"),
            std::string::npos)
      << traced.out;

  struct Case {
    std::string text;
    std::string err;
  } cases[] = {
      {"\n.INCLUDE : missing.mk\n", "make: makefile: line 2:  Error -- Include file missing.mk, not found\n"},
      {".INCLUDE :\n", "make: makefile: line 1:  Error -- No .INCLUDE file(s) specified\n"},
      {".INCLUDE : adir\n", "make: makefile: line 1:  Error -- file \"adir\": access denied\n"},
  };
  // The directory has to exist before the loop, otherwise the last case would report a file not
  // found.
  std::filesystem::create_directories(dir / "adir");
  for (const Case& c : cases) {
    MakeRun bad = dump(c.text);
    EXPECT_EQ(bad.err, c.err);
    EXPECT_EQ(bad.status, 255);
  }
}

TEST_F(MakefileReaderTest, ElevenOpenFilesAtMost) {
  // makefile includes f1, f1 includes f2, ... : with f10 eleven files are open.
  for (int i = 1; i <= 11; ++i)
    write("f" + std::to_string(i) + ".mk", "include f" + std::to_string(i + 1) + ".mk\n");
  // Replacing f10.mk ends the chain there: the makefile is at depth 0 and f10.mk at depth 10,
  // which makes eleven files.
  write("f10.mk", "TEN := $(INCDEPTH)\n");
  MakeRun ten = dump("include f1.mk\nall :\n");
  EXPECT_EQ(ten.err, "");
  EXPECT_EQ(macro_lines(ten.out, {"TEN"}), "TEN := 10\n");

  write("f10.mk", "include f11.mk\n");
  write("f11.mk", "ELEVEN = 1\n");
  MakeRun eleven = dump("include f1.mk\nall :\n");
  EXPECT_EQ(eleven.err, "make: f10.mk: line 1:  Error -- Too many open files. Max nesting level is 11.\n");
  EXPECT_EQ(eleven.status, 255);
}

TEST_F(MakefileReaderTest, ErrorsInIncludedFilesNameThem) {
  write("bad.mk", "OK = 1\n\n.END\n");
  MakeRun r = dump("A = 1\ninclude bad.mk\n");
  EXPECT_EQ(r.err, "make: bad.mk: line 3:  Error -- Unmatched .END\n");
  EXPECT_EQ(r.status, 255);
}

}  // namespace
}  // namespace mk

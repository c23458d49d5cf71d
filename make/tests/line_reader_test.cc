// Logical lines: comments, continuations, the line limits, binary input and
// the conditional directives, seen through the built make.
#include <gtest/gtest.h>

#include "make/tests/make_command_fixture.h"

namespace mk {
namespace {

using testing::MakeRun;
// Runs the built make on small makefiles and judges the reader by what comes out. macros_after
// expects no messages and compares the macro dump, while fatal_for expects status 255 and returns
// the message. The text given to fatal_for is written unchanged, so line numbers in the expected
// messages count from its first line.
class LineReaderTest : public testing::MakeCommandTest {
 protected:
  // Reads the makefile text and returns the dump lines of the macros.
  std::string macros_after(const std::string& text, const std::vector<std::string>& names) {
    // The target in front gives make something to work on, as most texts define only macros. It
    // also moves the text down by one line.
    write("makefile", "all :\n" + text);
    MakeRun r = run({"-p", "-q"});
    EXPECT_EQ(r.err, "") << text;
    return macro_lines(r.out, names);
  }
  // Reads the makefile text and returns stderr, checking status 255.
  std::string fatal_for(const std::string& text) {
    write("makefile", text);
    MakeRun r = run({});
    EXPECT_EQ(r.status, 255) << text;
    EXPECT_EQ(r.out, "");
    return r.err;
  }
};

TEST_F(LineReaderTest, CommentsAndContinuations) {
  // Dropping a backslash-newline adds and removes no blanks: in the E case, one blank before the
  // backslash and three on the next line give four in the value. A condition that expands to
  // nothing, or is left out, counts as false.
  struct Case {
    const char* name;
    std::string text;
    std::string macros;
  } cases[] = {
      // The comment line and its continuation x are dropped; a goes on to y.
      {"continued comment inside a continuation", "A = a\\\n# comment\\\nx\ny\n", "A := ay\n"},
      {"escaped hash and quoted hash", "B = x\\#y \"q # r\" # c\n", "B := x#y \"q # r\"\n"},
      // The empty line is returned, the CC line is the comment's continuation.
      {"comment continuation skips an empty line", "# c\\\n\nCC = gcc\nD = d\n", "D := d\n"},
      {"continued value loses backslash-newline", "E = one \\\n   two\n", "E := one    two\n"},
      {"last line without newline", "F = last", "F := last\n"},
      {"partial continued line at the end is dropped", "G = g\\\n", ""},
      {"directives of skipped text still nest",
       ".IF $(NOTSET)\n.IF 1\nH = wrong\n.ELSE\nH = wrong2\n.END\n.ELSE\nH = right\n.END\n",
       "H := right\n"},
      {"only the first true branch", ".IF\nI = 0\n.ELSIF 1\nI = 1\n.ELSIF 1\nI = 2\n.ELSE\nI = 3\n.END\n",
       "I := 1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every name is asked for in each case, so a macro that should have been skipped, such as CC
    // inside a continued comment, would show up as an extra line.
    EXPECT_EQ(macros_after(c.text, {"A", "B", "CC", "D", "E", "F", "G", "H", "I"}), c.macros);
  }
}

TEST_F(LineReaderTest, ReadingErrorsAreFatalWithThePrefix) {
  std::string nested;
  for (int i = 0; i < 26; ++i) nested += ".IF 1\n";
  struct Case {
    const char* name;
    // A std::string, because the binary cases contain a zero byte. Their lengths are given
    // explicitly; a plain C string would end at that byte.
    std::string text;
    // Messages carry the makefile name and line number, except for the missing .END, whose message
    // has neither.
    std::string err;
  } cases[] = {
      {"binary", std::string("A = 1\n\0\n", 8), "make: makefile: line 2:  Error -- file is binary\n"},
      {"binary after a long line", "A = " + std::string(300000, 'x') + "\n" + std::string("\0", 1),
       "make: makefile: line 2:  Error -- file is binary\n"},
      {"end without if", "A = 1\n.END\n", "make: makefile: line 2:  Error -- Unmatched .END\n"},
      {"else without if", ".ELSE\n", "make: makefile: line 1:  Error -- .ELSE without .IF\n"},
      {"26 nested ifs", nested, "make: makefile: line 26:  Error -- .IF .ELSE ... .END nesting too deep\n"},
      {"missing end", ".IF 1\nall :\n", "make: Error -- Missing .END for .IF\n"},
      {"neither macro nor rule", "\nhello there\n",
       "make: makefile: line 2:  Error -- Expecting macro or rule defn, found neither\n"},
      {"directive after a blank is not one", "J = j\n .IF 0\n",
       "make: makefile: line 2:  Error -- Expecting macro or rule defn, found neither\n"},
      {"include without blank", "includea.mk\n",
       "make: makefile: line 1:  Error -- Expecting macro or rule defn, found neither\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fatal_for(c.text), c.err);
  }
}

// Lines that cross the reader's buffer boundaries arrive whole.
TEST_F(LineReaderTest, LongMakefilesAreReadWhole) {
  std::string text = "all :\n";
  // Each definition covers two physical lines, and the growing numbers vary their length, so
  // buffer ends fall at different places in a line. V2999 has the value 2999 * 7 = 20993, followed
  // by the two blanks before tail.
  for (int i = 0; i < 6000; ++i) text += "V" + std::to_string(i) + " = value " + std::to_string(i * 7) + "\\\n  tail\n";
  write("makefile", text);
  MakeRun r = run({"-p", "-q"});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(macro_lines(r.out, {"V0", "V2999", "V5999"}),
            "V0 := value 0  tail\nV2999 := value 20993  tail\nV5999 := value 41993  tail\n");
  // Counts the definitions in the whole dump. The three compared above could be right while others
  // between them were lost or split.
  std::size_t count = 0;
  for (std::size_t at = 0; (at = r.out.find("  tail\n", at)) != std::string::npos; ++at) ++count;
  EXPECT_EQ(count, 6000u);
}

// No line length limit: one physical line, continued lines and a value of
// 700,000 characters, compared in a conditional.
TEST_F(LineReaderTest, LinesOfAnyLengthAreRead) {
  const std::string big(700000, 'v');
  std::string continued;
  for (int i = 0; i < 1000; ++i) continued += "part" + std::to_string(i) + " \\\n";
  // The comparison alone would also succeed if both values were cut at the same length. The
  // substitution guards against that: it turns every ten characters into one X, so a complete
  // value gives exactly 70,000.
  write("makefile",
        "BIG = " + big + "\n"
        "SAME = " + big + "\n"
        "LIST = " + continued + "end\n"
        ".IF $(BIG) == $(SAME)\nRESULT = equal\n.ELSE\nRESULT = different\n.END\n"
        "all :\n\t@echo $(RESULT) $(BIG:s/vvvvvvvvvv/X/) $(LIST)\n");
  MakeRun r = run({});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  std::string words;
  for (int i = 0; i < 1000; ++i) words += " part" + std::to_string(i);
  EXPECT_EQ(r.out, "equal " + std::string(70000, 'X') + words + " end\n");
}

TEST_F(LineReaderTest, TwentyFiveLevelsAndElsifAtTheDeepestAreAccepted) {
  std::string deep;
  for (int i = 0; i < 24; ++i) deep += ".IF 1\n";
  // The 25th .IF has an empty condition and is false, so K can only come from the .ELSIF branch.
  // That branch adds no level of its own, which keeps the depth at the limit.
  deep += ".IF\n.ELSIF 1\nK = deep\n.END\n";
  for (int i = 0; i < 24; ++i) deep += ".END\n";
  EXPECT_EQ(macros_after(deep, {"K"}), "K := deep\n");
}

TEST_F(LineReaderTest, PosixTurnsDirectivesAndGroupsIntoOrdinaryLines) {
  // After .POSIX the .IF line has no special meaning, and being neither a macro nor a rule it is
  // an error. Read as a directive, it would have given the missing .END message instead.
  write("makefile", ".POSIX :\n.IF 1\n");
  MakeRun r = run({});
  EXPECT_EQ(r.err, "make: makefile: line 2:  Error -- Expecting macro or rule defn, found neither\n");
  EXPECT_EQ(r.status, 255);
}

}  // namespace
}  // namespace mk

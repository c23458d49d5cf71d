/*
 * Drives conditional directives in-process, from recognising the keyword to choosing the lines
 * that are read. read_lines plays the part of the makefile reader: cond_keyword classifies the
 * first word and cond_directive updates the nesting. That nesting is kept in MakeState, so
 * directives must be applied in order and each table row takes a fresh CoreFixture.
 */
#include "make/conditionals.h"

#include <gtest/gtest.h>

#include "core_fixture.h"
#include "make/hash_tables.h"
#include "make/macros.h"

namespace mk {
namespace {

using testing::CoreFixture;

TEST(CondKeyword, ExactAndCaseSensitive) {
  struct Case {
    const char* token;
    int kind;
  } cases[] = {{".IF", kCondIf},     {".ELSE", kCondElse}, {".ELSIF", kCondElsif},
               {".END", kCondEnd},   {".if", 0},           {".IFX", 0},
               {"IF", 0},            {".ENDIF", 0},        {"", 0}};
  for (const Case& c : cases) EXPECT_EQ(cond_keyword(c.token), c.kind) << c.token;
}

TEST(CondEvaluate, ComparesExpandedTexts) {
  // Text without an operator is true when its expansion is not blank, so $(ZERO), which gives "0",
  // is true. "a == b != c" is split at ==, comparing "a" with "b != c", and is therefore false.
  struct Case {
    const char* text;
    bool result;
  } cases[] = {
      {"$(UNDEF)", false},  {"$(BLANK)", false},  {"$(ZERO)", true},     {"", false},
      {"$(BLANK) ==", true}, {"==", true},        {"a == b", false},     {"a != b", true},
      {"  a  ==  a  ", true}, {"a==a", true},     {"a == ", false},      {"!=", false},
      {"$(OP)", true},      {"x $(EQ) x", true},  {"a == b != c", false}, {"$(ZERO) == 0", true},
      {"A == a", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CoreFixture f;
    macro_line(f.s(), "BLANK =");
    macro_line(f.s(), "ZERO = 0");
    macro_line(f.s(), "EQ = ==");
    macro_line(f.s(), "OP = a != b");
    EXPECT_EQ(cond_evaluate(f.s(), c.text), c.result);
    // Even the rows that expand $(ZERO) must leave this flag clear: evaluating a condition does
    // not count as using the macro.
    EXPECT_FALSE(macro_lookup(f.s(), "ZERO")->flags & kMacroUsed);
  }
}

// Runs a sequence of lines through the state machine the way the reader
// does, and returns the ordinary lines that would be read.
std::vector<std::string> read_lines(MakeState& s, const std::vector<std::string>& lines) {
  std::vector<std::string> read;
  int skipping = 0;
  for (const std::string& line : lines) {
    std::string_view view = line;
    std::size_t blank = view.find(' ');
    std::string_view word = view.substr(0, blank);
    int kind = cond_keyword(word);
    if (kind) {
      // Directives are passed on even while lines are skipped, or the nested .IF and .END would
      // not be matched. A nonzero result means skip until the next directive. A bare .IF passes
      // empty text, which is false.
      skipping = cond_directive(s, kind, blank == std::string_view::npos ? "" : view.substr(blank + 1));
    } else if (!skipping) {
      read.push_back(line);
    }
  }
  return read;
}

TEST(CondDirective, BranchesAndNesting) {
  // In "elsif in skipped" the outer .IF is false, so no inner branch may be taken, not even .ELSIF
  // 1. After the inner .END the outer .ELSE applies and only "d" is read.
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::vector<std::string> read;
  } cases[] = {
      {"if-true", {".IF 1", "a", ".ELSE", "b", ".END", "c"}, {"a", "c"}},
      {"if-false", {".IF", "a", ".ELSE", "b", ".END"}, {"b"}},
      {"first elsif wins",
       {".IF a == b", "1", ".ELSIF x", "2", ".ELSIF y", "3", ".ELSE", "4", ".END"},
       {"2"}},
      {"nested in skipped",
       {".IF", "o1", ".IF 1", "i1", ".ELSE", "i2", ".END", "o2", ".ELSE", "o3", ".END"},
       {"o3"}},
      {"elsif in skipped",
       {".IF", ".IF", "a", ".ELSIF 1", "b", ".ELSE", "c", ".END", ".ELSE", "d", ".END"},
       {"d"}},
      {"taken then else", {".IF 1", "a", ".ELSIF 1", "b", ".ELSE", "c", ".END"}, {"a"}},
      {"nested active", {".IF 1", ".IF 1", "a", ".END", "b", ".END"}, {"a", "b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CoreFixture f;
    EXPECT_EQ(read_lines(f.s(), c.lines), c.read);
    EXPECT_FALSE(cond_open(f.s()));
  }
}

TEST(CondDirective, DepthLimit) {
  CoreFixture f;
  MakeState& s = f.s();
  // Fills the nesting to its limit of 25 levels, all of them true.
  for (int i = 0; i < 25; ++i) cond_directive(s, kCondIf, "1");
  // .ELSIF adds no level, so it is still allowed. It returns nonzero because the branch before it
  // was taken.
  EXPECT_EQ(cond_directive(s, kCondElsif, "1"), 2);  // accepted at depth 25
  EXPECT_TRUE(cond_open(s));
  EXPECT_EQ(f.exit_status([&] { cond_directive(s, kCondIf, "1"); }), 255);
  EXPECT_EQ(f.err.str(), "make: Error -- .IF .ELSE ... .END nesting too deep\n");
}

TEST(CondDirective, StrayDirectives) {
  struct Case {
    int kind;
    const char* message;
  } cases[] = {
      {kCondEnd, "make: Error -- Unmatched .END\n"},
      {kCondElse, "make: Error -- .ELSE without .IF\n"},
      {kCondElsif, "make: Error -- .ELSE without .IF\n"},
  };
  for (const Case& c : cases) {
    CoreFixture f;
    // A nonzero include depth makes messages carry the file and line.
    f.s().include_depth = 1;
    f.s().current_file = "makefile";
    f.s().current_line = 4;
    EXPECT_EQ(f.exit_status([&] { cond_directive(f.s(), c.kind, ""); }), 255);
    // "make: " is six characters long, so the position goes in just before "Error".
    EXPECT_EQ(f.err.str(), std::string(c.message).insert(6, "makefile: line 4:  "));
  }
}

}  // namespace
}  // namespace mk

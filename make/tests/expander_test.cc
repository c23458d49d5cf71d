/*
 * Checks text_expand, which replaces macro references, applies their modifiers and, with
 * brace_expand set, multiplies out brace groups, and word_cross, which joins the words of two
 * lists. Most tests are tables of an input and its exact result. Their rows get a fresh state
 * each, so used flags, settings and messages do not carry over from one row to the next. Rows that
 * should succeed also require an empty err, while failing rows go through exit_status, which turns
 * a stop of make into a number to compare.
 */
#include "make/expander.h"

#include <gtest/gtest.h>

#include "core_fixture.h"
#include "make/hash_tables.h"
#include "make/macros.h"

namespace mk {
namespace {

using testing::CoreFixture;

// Values are shaped for the edge cases: CC ends in .cc so that .c is no suffix of it, F has two
// dots, W2 has a run of blanks, T ends in blanks, and V holds the start of another macro's name. X
// and x both exist, so names must be told apart by case. Changing a value affects several tables
// at once.
const char* const kDefinitions[] = {
    "X = a.c b.c",
    "CC = a.cc",
    "F = src/dir/a.tar.Z",
    "L = x y",
    "G = a.c",
    "H = /a.c",
    "E =",
    "V = CC",
    "CC_FLAGS = -O",
    "M = $(L)",
    "S = $(X:.c=.o)",
    "SUF = .obj",
    "AA = aaa",
    "W2 = a/b.c   d/e.f",
    "x = one",
    "T = tail   ",
    "BS = c:\\dos\\file.txt",
};

struct ExpandFixture : CoreFixture {
  // Runs before a test adds lines of its own, so those may refer to or redefine these macros.
  ExpandFixture() {
    for (const char* line : kDefinitions) macro_line(s(), line);
  }
};

struct ExpandCase {
  const char* text;
  const char* expected;
};

// Braces stay plain text unless the caller asks for them. Because err must be empty, a row that
// gives the right text along with a warning still fails.
void expect_expansions(const std::vector<ExpandCase>& cases, bool braces = false) {
  for (const ExpandCase& c : cases) {
    SCOPED_TRACE(c.text);
    ExpandFixture f;
    f.s().brace_expand = braces;
    EXPECT_EQ(text_expand(f.s(), c.text), c.expected);
    EXPECT_EQ(f.err.str(), "");
  }
}

// An inner reference is expanded first: $($(V)_FLAGS) becomes $(CC_FLAGS) and then -O. The result
// of $$ is not scanned again, so $$(L) ends as $(L). Blanks at the end of a text or value are
// dropped, those inside are kept, and a lone $ at the end vanishes.
TEST(TextExpand, References) {
  expect_expansions({
      {"", ""},
      {"plain text", "plain text"},
      {"a   b  \t", "a   b"},
      {"$(L)", "x y"},
      {"${L}", "x y"},
      {"$L", "x y"},
      {"$x", "one"},
      {"$$(L)", "$(L)"},
      {"$$", "$"},
      {"a$", "a"},
      {"$(UNDEFINED)|$()|$(E)", "||"},
      {"$(M) and $(S)", "x y and a.o b.o"},
      {"$($(V)_FLAGS)", "-O"},
      {"$(T)|", "tail|"},
      {"$(L)$(L)", "x yx y"},
      {"[$(.SILENT)]", "[]"},
  });
}

// The left side must match the end of a word, so .c leaves a.cc alone, and it need not begin with
// a dot. An empty left side changes nothing.
TEST(TextExpand, SuffixSubstitution) {
  expect_expansions({
      {"$(X:.c=.o)", "a.o b.o"},
      {"$(CC:.c=.o)", "a.cc"},
      {"$(X:.c=)", "a b"},
      {"$(X:c=o)", "a.o b.o"},
      {"$(X:=.o)", "a.c b.c"},
      {"$(X:.c=$(SUF))", "a.obj b.obj"},
      {"${X:.c=${SUF}}", "a.obj b.obj"},
      {"$(X:.x=.y)", "a.c b.c"},
  });
}

TEST(TextExpand, ModifierList) {
  // The s modifier takes its pattern literally, so s/./-/ changes just the dot, and it does not
  // rescan what it inserted: s/a/aa/ turns aaa into six letters, not an endless run. Modifiers
  // separated by colons apply from left to right. Text given to t may hold escapes, with \101 as
  // octal for A.
  expect_expansions({
      {"$(F:b)", "a.tar"},
      {"$(F:d)", "src/dir"},
      {"$(F:f)", "a.tar.Z"},
      {"$(F:db)", "src/dir/a.tar"},
      {"$(F:df)", "src/dir/a.tar.Z"},
      {"$(F:bu)", "A.TAR"},
      {"$(F:du)", "SRC/DIR/A.TAR"},
      {"$(F:u)", "SRC/DIR/A.TAR.Z"},
      {"$(F:ul)", "src/dir/a.tar.z"},
      {"$(F:b:u)", "A.TAR"},
      {"$(F:DB)", "src/dir/a.tar"},
      {"$(G:d)", "."},
      {"$(H:d)", "/"},
      {"$(W2:f)", "b.c e.f"},
      {"$(W2:d)", "a d"},
      {"$(BS:b)", "file"},
      {"$(BS:d)", "c:\\dos"},
      {"$(X:s/c/o/)", "a.o b.o"},
      {"$(X:s/./-/)", "a-c b-c"},
      {"$(X:S|.c|$(SUF)|)", "a.obj b.obj"},
      {"$(AA:s/a/aa/)", "aaaaaa"},
      {"$(X:s//x/)", "a.c b.c"},
      {"$(L:^\"p/\")", "p/x p/y"},
      {"$(L:+\".o\")", "x.o y.o"},
      {"$(L:^\"a b\")", "ax ay bx by"},
      {"$(L:+\"$(SUF)\")", "x.obj y.obj"},
      {"$(L:t\"+\")", "x+y"},
      {"$(L:t\"\\n\")", "x\ny"},
      {"$(L:t\"\\101\\t\\\"\")", "xA\t\"y"},
      {"$(L:T\", \")", "x, y"},
      {"$(X:b:+\".o\")", "a.o b.o"},
      {"$(X:s/a/A/:u)", "A.C B.C"},
      {"$(E:b)", ""},
  });
}

// In a{b c}d{e f} the leftmost group varies slowest, giving abde before abdf. Macros are expanded
// before the group is split, so x{$(L)} yields two words. Doubled braces stand for one literal
// brace.
TEST(TextExpand, BraceGroups) {
  expect_expansions(
      {
          {"a{b c}d", "abd acd"},
          {"{{x}}", "{x}"},
          {"a{b c}d{e f}", "abde abdf acde acdf"},
          {"x{$(L)}", "xx xy"},
          {"{a{1 2} b}", "a1 a2 b"},
          {"pre {p q}", "pre p q"},
          {"${L}", "x y"},
          {"$${x}", "${x}"},
      },
      true);
  expect_expansions({{"a{b c}d", "a{b c}d"}}, false);
}

TEST(TextExpand, ConditionalEvaluationDoesNotMarkUsed) {
  ExpandFixture f;
  MakeState& s = f.s();
  s.evaluating_conditional = true;
  text_expand(s, "$(L)");
  // This check has to come first, since nothing here clears kMacroUsed once the second expansion
  // has set it.
  EXPECT_FALSE(macro_lookup(s, "L")->flags & kMacroUsed);
  s.evaluating_conditional = false;
  text_expand(s, "$(L)");
  EXPECT_TRUE(macro_lookup(s, "L")->flags & kMacroUsed);
}

struct FailureCase {
  std::vector<std::string> extra;
  const char* text;
  const char* message;
  int status;  // 255 when it stops make, -1 when -k lets it go on
  // Read only when status is -1; the rows that always stop make leave it null.
  const char* keep_going_result;
};

TEST(TextExpand, FailuresAndTheirMessages) {
  // In the "Illegal modifier" messages the reference is padded on the left to 20 characters: (X:q)
  // has 5 and gets 15 blanks, (L:bt"x") has 9 and gets 11.
  const std::vector<FailureCase> cases = {
      {{"A1 = $(B1)", "B1 = $(A1)"}, "$(A1)",
       "make: Error -- Detected circular macro expansion for \"A1\"\n", 255, nullptr},
      {{"R = $(R)"}, "x $(R)", "make: Error -- Detected circular macro expansion for \"R\"\n", 255,
       nullptr},
      {{}, "$(X:q)", "make: Error -- Illegal modifier (q) in macro \"               (X:q)\"\n", 255,
       nullptr},
      {{}, "$(L:t+)", "make: Error -- Argument string to (t) must be quoted with \"\n", 255, nullptr},
      {{}, "$(L:bt\"x\")",
       "make: Warning -- 't' can't be used in a modifier list - ignored\n"
       "make: Error -- Illegal modifier (\") in macro \"           (L:bt\"x\")\"\n",
       255, nullptr},
      {{}, "$(L:bs/x/y/)",
       "make: Warning -- Characters after substitution modifier ignored in $(L:bs/x/y/)\n"
       "make: Error -- Illegal modifier (/) in macro \"         (L:bs/x/y/)\"\n",
       255, nullptr},
      {{}, "a{b", "make: Error -- Mismatched braces in token 'a{b'\n", 255, nullptr},
      {{}, "$(L:t\"x)", "make: Error -- Expected closing '\"' for modifier 't' in $(L:t\"x)\n", -1,
       "x y"},
      {{}, "$(L:s/a/b)", "make: Error -- Expected closing '/' for modifier 's' in $(L:s/a/b)\n", -1,
       "x y"},
      {{}, "<$(L", "make: Error -- Badly specified macro\n", -1, "<x y"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.text);
    for (bool keep_going : {false, true}) {
      ExpandFixture f;
      MakeState& s = f.s();
      // Needed for the a{b row, as an unmatched brace is plain text while brace expansion is off.
      s.brace_expand = true;
      s.keep_going = keep_going;
      for (const std::string& line : c.extra) macro_line(s, line);
      std::string result;
      // The value is -1 when the expansion returns normally. If make stops instead, result is
      // never assigned, so it is compared only in the branch where the call came back.
      int status = f.exit_status([&] { result = text_expand(s, c.text); });
      EXPECT_EQ(f.err.str(), c.message);
      if (keep_going && c.status == -1) {
        EXPECT_EQ(status, -1);
        EXPECT_EQ(result, c.keep_going_result);
      } else {
        EXPECT_EQ(status, 255);
      }
    }
  }
}

// Expansions are bounded by memory alone; a bound set on the state (as
// fuzzing does) gives "Expansion too long".
TEST(TextExpand, ExpansionsOfAnySizeAndTheOptionalBound) {
  ExpandFixture f;
  MakeState& s = f.s();
  macro_line(s, "BIG = " + std::string(700000, 'b'));
  macro_line(s, "TWICE = $(BIG)$(BIG)");
  EXPECT_EQ(text_expand(s, "$(TWICE)").size(), 1400000u);
  // Each of the 700000 pairs of b becomes one c.
  EXPECT_EQ(text_expand(s, "$(TWICE:s/bb/c/)"), std::string(700000, 'c'));
  EXPECT_EQ(text_expand(s, std::string(5000, 'c')).size(), 5000u);
  EXPECT_EQ(f.err.str(), "");

  struct Case {
    std::string text;
  } too_long[] = {{"$(BIG)x"}, {std::string(1001, 'c')}, {"$(TWICE:s/b//)"}, {"a $(BIG:b)"}};
  for (const Case& c : too_long) {
    SCOPED_TRACE(c.text.substr(0, 20));
    ExpandFixture g;
    macro_line(g.s(), "BIG = " + std::string(1000, 'b'));
    macro_line(g.s(), "TWICE = $(BIG)$(BIG)");
    // Set after the definitions, so the error can come only from the text_expand call below.
    g.s().expansion_limit = 1000;
    EXPECT_EQ(g.exit_status([&] { text_expand(g.s(), c.text); }), 255);
    EXPECT_EQ(g.err.str(), "make: Error -- Expansion too long\n");
  }
}

TEST(TextExpand, SemicolonStop) {
  struct Case {
    const char* text;
    const char* expanded;
    // Index of the stopping semicolon in the unexpanded text, or npos if there is none. In "x :
    // $(SEMI) ; c" it is 12: the semicolon out of the macro's value does not stop the scan. Quotes
    // and a backslash protect a semicolon, but two backslashes leave it active.
    std::size_t position;
  } cases[] = {
      {"x : y ; cmd $(L)", "x : y", 6},
      {"x : \"a;b\" ; c", "x : \"a;b\"", 10},
      {"x : a\\;b;c", "x : a\\;b", 8},
      {"x : a\\\\;b", "x : a\\\\", 7},
      {"x : \\\";\";c", "x : \\\"", 6},
      {"x : $(SEMI) ; c", "x : a;b", 12},
      {"x : y", "x : y", std::string::npos},
      // Plain runs end exactly at each character that means something.
      {"a\\$(L);b", "a\\$(L)", 6},
      {"\"$(L);\";x", "\"x y;\"", 7},
      {"$(L)\\", "x y\\", std::string::npos},
      {"ab;", "ab", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ExpandFixture f;
    macro_line(f.s(), "SEMI = a;b");
    std::size_t position = 0;
    EXPECT_EQ(text_expand(f.s(), c.text, &position), c.expanded);
    EXPECT_EQ(position, c.position);
    // Without the stop the whole text is expanded.
    EXPECT_EQ(text_expand(f.s(), "a;b").size(), 3u);
  }
}

// The flag says whether the second list's words go after or before the first's; the first list
// varies slowest either way. If one list is empty the other is returned untouched, double blanks
// included.
TEST(WordCross, CombinesWords) {
  EXPECT_EQ(word_cross("a b", "1 2", true), "a1 a2 b1 b2");
  EXPECT_EQ(word_cross("a b", "1 2", false), "1a 2a 1b 2b");
  EXPECT_EQ(word_cross("", "1  2", true), "1  2");
  EXPECT_EQ(word_cross("a", "", true), "a");
}

}  // namespace
}  // namespace mk

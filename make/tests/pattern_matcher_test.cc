/*
 * Checks which of several % patterns fits a name, what stem results, and what is reported for ties
 * and bad patterns. Each test compiles its patterns into a Fixture and passes names to
 * best_pattern, which returns the winning cell with the stem. Compile order matters, because the
 * newest pattern wins among equals. Messages are collected in the fixture's err stream, so silence
 * can be checked as well as text.
 */
#include "make/pattern_matcher.h"

#include <gtest/gtest.h>

#include <sstream>

#include "make/hash_tables.h"
#include "make/make_state.h"

namespace mk {
namespace {

struct Fixture {
  MakeState state{std::vector<std::string>{}};
  std::ostringstream err;
  PatternMatchers matchers;

  // Warnings and errors go to the string stream, where the tests can compare them.
  Fixture() { state.err = &err; }
  void compile(std::initializer_list<const char*> patterns) {
    for (const char* p : patterns) {
      // The cell is created if needed and marked as a pattern before it is compiled.
      target_cell* cell = cell_lookup(state, p, kCreate);
      cell->status |= kCellMeta;
      compile_pattern(state, matchers, *cell);
    }
  }
};

TEST(PatternMatcher, StemsAndWinners) {
  struct Case {
    std::vector<const char*> patterns;  // in the order they were compiled
    const char* name;
    const char* winner;  // nullptr: no match
    const char* stem;
  };
  const Case cases[] = {
      {{"%.o"}, "x.o", "%.o", "x"},
      {{"%.o"}, "dir/a.b.o", "%.o", "dir/a.b"},
      {{"%.o"}, "x.c", nullptr, ""},
      {{"%.o"}, ".o", "%.o", ""},
      {{"lib%.a"}, "libm.a", "lib%.a", "m"},
      {{"lib%.a"}, "xlibm.a", nullptr, ""},
      {{"%"}, "anything", "%", "anything"},
      {{"%"}, "", "%", ""},
      {{"x%"}, "x", "x%", ""},
      {{"x%"}, "xabc", "x%", "abc"},
      {{"x%"}, "yx", nullptr, ""},
      {{"%.o", "x%.o"}, "xa.o", "x%.o", "a"},
      {{"x%.o", "%.o"}, "xa.o", "x%.o", "a"},
      {{"x%.o", "%.o"}, "ya.o", "%.o", "ya"},
      // A single fall-back state: the suffix cannot re-align inside the stem.
      {{"%aab"}, "aaab", nullptr, ""},
      {{"%aab"}, "xaab", "%aab", "x"},
      {{"%ab"}, "aab", "%ab", "a"},
      {{"%.c.o"}, "a.b.c.o", "%.c.o", "a.b"},
      {{"%.c.o"}, "a.c.c.o", nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    // Patterns are compiled one by one in the listed order. The pair %.o and x%.o appears both
    // ways round to show that the longer one wins whatever its age.
    for (const char* p : c.patterns) f.compile({p});
    PatternMatch match = best_pattern(f.state, f.matchers, c.name);
    // Without a match only the null pattern is checked; the stem of such a case is not looked at.
    if (c.winner == nullptr) {
      EXPECT_EQ(match.pattern, nullptr);
      continue;
    }
    ASSERT_NE(match.pattern, nullptr);
    EXPECT_EQ(match.pattern->name, c.winner);
    EXPECT_EQ(match.stem, c.stem);
    // A win by length, or by being the only match, gives no ambiguity warning.
    EXPECT_EQ(f.err.str(), "");
  }
}

TEST(PatternMatcher, EqualLengthsWarnAndTheNewestWins) {
  Fixture f;
  // Both patterns have four characters and fit ab.o, with stem b for the first and a for the
  // second. The warning lists the rivals and then the winner, with nothing between the names.
  f.compile({"a%.o", "%b.o"});
  PatternMatch match = best_pattern(f.state, f.matchers, "ab.o");
  ASSERT_NE(match.pattern, nullptr);
  EXPECT_EQ(match.pattern->name, "%b.o");
  EXPECT_EQ(match.stem, "a");
  EXPECT_EQ(f.err.str(), "make: Warning -- Ambiguity in % targets [a%.o%b.o], chose %b.o\n");
}

TEST(PatternMatcher, TieAmongSeveralNamesTheOthersNewestFirst) {
  Fixture f;
  // %.obj does not fit and is left out of the warning. The other three have four characters each;
  // the newest, ab%o, wins with the single dot as its stem.
  f.compile({"a%.o", "%b.o", "%.obj", "ab%o"});
  PatternMatch match = best_pattern(f.state, f.matchers, "ab.o");
  ASSERT_NE(match.pattern, nullptr);
  EXPECT_EQ(match.pattern->name, "ab%o");
  EXPECT_EQ(match.stem, ".");
  EXPECT_EQ(f.err.str(), "make: Warning -- Ambiguity in % targets [%b.oa%.oab%o], chose ab%o\n");
}

TEST(PatternMatcher, MatchersAreResetBetweenNames) {
  Fixture f;
  f.compile({"%.c", "%.h"});
  // Three searches share the same matchers. State left over from a.c or from the first b.h would
  // spoil the later results.
  EXPECT_EQ(best_pattern(f.state, f.matchers, "a.c").pattern->name, "%.c");
  EXPECT_EQ(best_pattern(f.state, f.matchers, "b.h").pattern->name, "%.h");
  EXPECT_EQ(best_pattern(f.state, f.matchers, "b.h").stem, "b");
}

TEST(PatternMatcher, PatternErrors) {
  {
    Fixture f;
    EXPECT_THROW(f.compile({"%a%"}), MakeExit);
    EXPECT_EQ(f.err.str(), "make: Error -- Only a single % allowed in a target pattern\n");
  }
  {
    Fixture f;
    // The % in front makes the pattern one character longer than kMaxPatternLength.
    std::string long_pattern = "%" + std::string(kMaxPatternLength, 'x');
    EXPECT_THROW(f.compile({long_pattern.c_str()}), MakeExit);
    EXPECT_EQ(f.err.str(), "make: Error -- meta-rule too long: \"" + long_pattern + "\"\n");
  }
}

TEST(PatternMatcher, StateOutsideTheTableIsAnInternalError) {
  Fixture f;
  f.compile({"%.o"});
  PatternMatcher& m = f.matchers.newest_last.back();
  // Valid states run from 0 to state_count - 1, so this is the first number outside; for %.o it is
  // 6, as the message shows.
  m.current = m.state_count;
  EXPECT_THROW(m.step(f.state, 'x', 0), MakeExit);
  EXPECT_EQ(f.err.str(), "make: Error -- Internal, bad current dfa state 6 in [%.o]\n");
}

}  // namespace
}  // namespace mk

// Rule lines: targets, attributes, operators, prerequisites, the recipe on
// the same line, the first targets and the parse-time errors.
#include <gtest/gtest.h>

#include <map>

#include "make/hash_tables.h"
#include "make/line_reader.h"
#include "make/makefile_reader.h"
#include "make/tests/core_fixture.h"
#include "make/tests/make_command_fixture.h"

namespace mk {
namespace {

using testing::MakeRun;
// These tests see the parser from outside: a makefile is written, the real command runs on it, and
// the dump or the messages it prints are compared. The link flags are read in-process by RuleFlags
// further down.
class RuleParserTest : public testing::MakeCommandTest {
 protected:
  // The word list is taken by value so that the fixed options can go in front of the caller's
  // words. Each call overwrites `makefile`, so a test can dump several texts in turn.
  MakeRun dump(const std::string& text, std::vector<std::string> words = {}) {
    write("makefile", text);
    words.insert(words.begin(), {"-p", "-q", "-r"});
    return run(words);
  }
  // The rules of the dump: targets part up to the suffix rules.
  static std::string rules(const MakeRun& r) {
    std::string part = targets_part(r.out);
    // When the marker does not occur, find gives npos and the whole part is kept.
    return part.substr(0, part.find("#---"));
  }
};

// These two entries turn up in the dump although the user's text does not name them. They are
// matched byte for byte, with the blank before the line end and the empty line after it.
const char kBuiltinTargets[] = ".MAKEFILES : makefile \n\n";
const char kSourceTarget[] = ".SOURCE : .NULL \n\n";

// The expected text covers the whole of the user's targets, so order counts too. In the first case
// `h : a` and `:^ b c` give b c a; then `:^ a d` finds a already there and puts just d in front,
// giving d b c a.
TEST_F(RuleParserTest, OperatorsAndPrerequisiteLists) {
  struct Case {
    const char* name;
    std::string text;
    std::string rules;  // the dump of the user's targets, in table order
  } cases[] = {
      {"caret inserts ahead in order, keeps present ones",
       "h : a\nh :^ b c\nh :^ a d\n", "h : d b c a \n\n"},
      {"minus clears first", "h : a b\nh :- c\n", "h : c \n\n"},
      {"bang is kept", "i :! j k\n", "i :! j k \n\n"},
      {"bar acts as colon", "i :| j\n", "i : j \n\n"},
      {"double colon after colon is a second rule", "d : e\nd :: f\n", "d :: f \n\nd :: e \n\n"},
      {"recipe after a semicolon is not expanded", "x : y ; echo $@ \\; z\n\techo more\n",
       "x : y \n\techo $@ \\; z\n\techo more\n\n"},
      {"a % after a dollar or bracket is not a pattern", "x : $$$$(%:b)\n", "x : $$(%:b) \n\n"},
      {"backslash before blank separates", "x : a\\ b\n", "x : a b \n\n"},
      {"quoted prerequisite with blanks", "x : \"a b\" c\n", "x : a b c \n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeRun r = dump(c.text);
    std::string got = rules(r);
    std::string first = "# *** FIRST TARGET ***\n";
    // Searching backwards from position 0 makes this a plain prefix test. It has to be an ASSERT,
    // because the erase below cuts by length and would remove the wrong text if the header were
    // different.
    ASSERT_EQ(got.rfind("# Dump of targets:\n\n" + first, 0), 0u) << got;
    got.erase(0, std::string("# Dump of targets:\n\n").size() + first.size());
    // Drop the two built-in targets wherever the hash order put them.
    for (const char* builtin : {kBuiltinTargets, kSourceTarget}) {
      std::size_t at = got.find(builtin);
      // Erasing at npos would throw, so the test has to stop here when a built-in entry is not
      // found.
      ASSERT_NE(at, std::string::npos);
      got.erase(at, std::string(builtin).size());
    }
    EXPECT_EQ(got, c.rules);
  }
}

// The special targets and the % rule come first in the text but are passed over, so `a b` supplies
// the goals. They are made in reverse, b before a, and c is not made at all.
TEST_F(RuleParserTest, FirstRuleLineGivesTheGoalsLastNamedFirst) {
  write("makefile",
        ".SOURCE : .\n.PRECIOUS : z\n%.o : %.c\n\techo never\n"
        "a b :\n\t@echo $@\nc :\n\t@echo c\n");
  MakeRun r = run({"-r"});
  EXPECT_EQ(r.out, "b\na\n");
  EXPECT_EQ(r.status, 0);
  // The dump shows the same choice from the parser's side: b stands directly under the
  // first-target heading.
  MakeRun dumped = dump("a b :\n\t@echo $@\n");
  EXPECT_NE(rules(dumped).find("# *** FIRST TARGET ***\nb : \n"), std::string::npos) << dumped.out;
}

TEST_F(RuleParserTest, ParseErrorsAreFatal) {
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {"a : a\n", "Detected circular dependency using [a]"},
      {"d :: e\nd : f\n", "Target `d' cannot mix `:' and `::' rules"},
      {"x : %.h\n", "Syntax error in % rule, missing % target"},
      {"%.o : %.c\n", "Empty recipe for special target %.o"},
      {"a %.o : x\n", "Multiple targets are not allowed in % rules"},
      {".SOURCE% : x\n", "Special target must appear alone"},
      {": x\n", "Missing targets or attributes in rule"},
      {"a :\n\techo 1\na :\n\techo 2\n", "Multiply defined recipe for target a"},
      {".SETDIR=a .SETDIR=b x :\n", "Only one .SETDIR attribute allowed in rule line"},
      {"a : \"b\n", "Unmatched \"quote"},
      {"A = $(B)\nB = $(A)\nall : $(A)\n", "Detected circular macro expansion for \"A\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    MakeRun r = dump(c.text);
    std::size_t lines = std::count(c.text.begin(), c.text.end(), '\n');
    // Each error is met on the last line, also one found when the last rule
    // closes at the end of the file.
    std::string at_last = "make: makefile: line " + std::to_string(lines) + ":  Error -- " + c.message + "\n";
    // Comparing the whole of stderr also proves that parsing stops at the first error, with no
    // follow-up messages.
    EXPECT_EQ(r.err, at_last);
    EXPECT_EQ(r.status, 255);
    // Even with -p nothing is dumped, since the error ends the run before the dump is printed.
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(RuleParserTest, WarningsLeaveTheRuleInPlace) {
  MakeRun r = dump("a a : b b\n.SETDIR=x d :\n.SETDIR=y d :\n.SETDIR= e :\n.LIBRARY :\n");
  // Text from a later `make: Error` on is cut off, because this test is about the parser's
  // warnings. Without such an error the whole of stderr is compared.
  EXPECT_EQ(r.err.substr(0, r.err.find("make: Error")),
            "make: makefile: line 1:  Warning -- Duplicate entry [a] in target list\n"
            "make: makefile: line 1:  Warning -- Duplicate entry [b] in prerequisite list\n"
            "make: makefile: line 3:  Warning -- Multiple .SETDIR for d ignored\n"
            "make: makefile: line 5:  Warning -- Nonglobal attributes ignored\n");
  std::string got = rules(r);
  EXPECT_NE(got.find("a : b \n\n"), std::string::npos) << got;
  // The first .SETDIR wins, so d keeps x and the y of the later line is dropped.
  EXPECT_NE(got.find("d .SETDIR=x : \n\n"), std::string::npos) << got;
  EXPECT_NE(got.find("e : \n\n"), std::string::npos) << got;

  // Warnings are off under a global .SILENT.
  MakeRun quiet = dump(".SILENT :\na a : b\n");
  // The .SILENT line has to come first in the text, so that it is already in force when the
  // duplicate a is met.
  EXPECT_EQ(quiet.err.find("Warning"), std::string::npos) << quiet.err;
}

// Where an attribute stands decides whom it affects. Alone on the left it goes to the
// prerequisites a and b, next to a target it goes to that target, and with neither it becomes
// global.
TEST_F(RuleParserTest, AttributesGoToTargetsPrerequisitesOrEverything) {
  MakeRun r = dump(".PRECIOUS : a b\nc .IGNORE .SILENT : d\n.SILENT .ALWAYS :\nall :\n");
  std::string got = rules(r);
  EXPECT_NE(got.find("a .PRECIOUS : \n\n"), std::string::npos) << got;
  EXPECT_NE(got.find("b .PRECIOUS : \n\n"), std::string::npos) << got;
  EXPECT_NE(got.find("c .IGNORE .SILENT : d \n\n"), std::string::npos) << got;
  // Just the global .SILENT sets its macro to 1. Those given to single targets or prerequisites
  // leave .PRECIOUS and .IGNORE empty.
  EXPECT_EQ(macro_lines(r.out, {".SILENT", ".PRECIOUS", ".IGNORE"}),
            ".SILENT := 1\t# Attribute setting\n"
            ".PRECIOUS := \t# Attribute setting\n"
            ".IGNORE := \t# Attribute setting\n");
}

// The with-recipe and without-recipe flags that ending a rule puts on its
// prerequisite links, read in-process after a makefile given as text.
std::map<std::string, int> link_flags(MakeState& state, const std::string& target) {
  std::map<std::string, int> flags;
  target_cell* cell = cell_lookup(state, target);
  // A target without a cell or a rule gives an empty map, so the comparison in the test fails
  // instead of the walk following a null pointer.
  if (!cell || !cell->rule) return flags;
  // The map is keyed by name, so the order of the links is lost and a repeated name would keep the
  // flags of its last link.
  for (prereq_link* link = cell->rule->prereqs; link; link = link->next) flags[link->cell->name] = link->flags;
  return flags;
}

// A link ends with 0x01 when its line had the recipe and 0x80 when it had none. If a line without
// a recipe follows, the earlier link gains 0x80 as well, which is how b reaches 0x81 in the second
// case. A later line with a recipe does not add 0x01 to links already marked.
TEST(RuleFlags, LinksCarryWhetherTheirLineHadTheRecipe) {
  struct Case {
    const char* name;
    std::string text;
    std::map<std::string, int> flags;  // of target a
  } cases[] = {
      {"recipe on the later line", "a : b\na : c\n\tcmd\n", {{"b", 0x80}, {"c", 0x01}}},
      {"recipe on the earlier line", "a : b\n\tcmd\na : c\n", {{"b", 0x81}, {"c", 0x80}}},
      {"inserted in front after flagged lines", "a : b\na : c\na :^ d\n\tcmd\n",
       {{"b", 0x80}, {"c", 0x80}, {"d", 0x01}}},
      {"list cleared", "a : b\na :- c\n\tcmd\n", {{"c", 0x01}}},
      {"many lines without recipe", "a : b\na : c\na : d\na : b\n", {{"b", 0x80}, {"c", 0x80}, {"d", 0x80}}},
      // The member's link is added to a by member_cell, outside a's own lines.
      {"library member added in between", "a : x\na(m.o) : m.c\na : y\n\tcmd\n",
       {{"x", 0x80}, {"m.o", 0x01}, {"y", 0x01}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case has its own fixture, so cells and rules from one text cannot reach the next.
    testing::CoreFixture fixture;
    MakeState& state = fixture.s();
    int status = fixture.exit_status([&] {
      // The text has to be opened first, as parse_makefile is not handed any text itself.
      open_text(state, "makefile", c.text);
      parse_makefile(state, true);
    });
    // A parse that runs through is expected to give -1 here, not 0.
    EXPECT_EQ(status, -1) << fixture.err.str();
    EXPECT_EQ(link_flags(state, "a"), c.flags);
  }
}

}  // namespace
}  // namespace mk

/*
 * Calls the suffix-rule functions directly on a core fixture, without running the command. Names
 * go through recognise_suffix_rule, and the results are read from the linked list in the state's
 * inference part and from the flags of the cell. Building a source name from a stem and a suffix
 * is tested apart from that, as it needs no rules.
 */
#include "make/suffix_rules.h"

#include <gtest/gtest.h>

#include "make/hash_tables.h"
#include "make/meta_rules.h"
#include "make/tests/core_fixture.h"

namespace mk {
namespace {

TEST(SuffixRuleNames, WhichNamesAreRules) {
  struct Case {
    const char* name;
    bool rule;
    const char* first;   // target suffix, or the suffix of a single rule
    const char* second;  // source suffix
  };
  const Case cases[] = {
      {".c.obj", true, ".obj", ".c"},
      {".c~.obj", true, ".obj", ".c~"},
      {".c", true, ".c", ""},
      {".depend", true, ".depend", ""},
      {".c.a", true, ".a", ".c"},
      {"..c", false, "", ""},
      {"./x", false, "", ""},
      {".a.b.c", false, "", ""},
      {".c obj", false, "", ""},
      {".c.", false, "", ""},
      {"x.c.o", false, "", ""},
      {".", false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new state per case means that the list starts empty, so its head is either null or the
    // rule just recognised.
    testing::CoreFixture f;
    target_cell* cell = cell_lookup(f.s(), c.name, kCreate);
    EXPECT_EQ(recognise_suffix_rule(f.s(), *cell), c.rule);
    SuffixRule* rule = f.s().inference.suffix_rules;
    if (!c.rule) {
      EXPECT_EQ(rule, nullptr);
      // A refused name must also leave the cell an ordinary target, with neither flag set.
      EXPECT_EQ(cell->status & (kCellMeta | kCellSpecial), 0);
      continue;
    }
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->first, c.first);
    EXPECT_EQ(rule->second, c.second);
    EXPECT_EQ(rule->rule_cell, cell);
    // Comparing with the full mask demands both flags; a test for non-zero would pass with one.
    EXPECT_EQ(cell->status & (kCellMeta | kCellSpecial), kCellMeta | kCellSpecial);
  }
}

TEST(SuffixRuleNames, SamePairKeepsItsPlaceAndTakesTheNewCell) {
  testing::CoreFixture f;
  target_cell* first = cell_lookup(f.s(), ".c.o", kCreate);
  recognise_suffix_rule(f.s(), *first);
  recognise_suffix_rule(f.s(), *cell_lookup(f.s(), ".s.o", kCreate));
  // A lookup of .c.o would return the first cell again. A separate cell with the same name makes
  // the change of pointer visible.
  target_cell scratch;
  scratch.name = ".c.o";
  recognise_suffix_rule(f.s(), scratch);
  // New rules go to the front, so .s.o stays ahead of .c.o, and the repeated pair neither moves
  // nor adds a third entry.
  SuffixRule* newest = f.s().inference.suffix_rules;
  EXPECT_EQ(newest->second, ".s");
  ASSERT_NE(newest->next, nullptr);
  EXPECT_EQ(newest->next->rule_cell, &scratch);
  EXPECT_EQ(newest->next->next, nullptr);
}

// A final ~ is removed and s. goes before the file name, after any directory: dir/x with .y~ gives
// dir/s.x.y. One ~ is taken off, so .c~~ still leaves one.
TEST(SuffixRuleNames, Candidates) {
  testing::CoreFixture f;
  EXPECT_EQ(suffix_candidate(f.s(), "x", ".c"), "x.c");
  EXPECT_EQ(suffix_candidate(f.s(), "x", ".c~"), "s.x.c");
  EXPECT_EQ(suffix_candidate(f.s(), "dir/x", ".c"), "dir/x.c");
  EXPECT_EQ(suffix_candidate(f.s(), "dir/x", ".y~"), "dir/s.x.y");
  EXPECT_EQ(suffix_candidate(f.s(), "x", ".c~~"), "s.x.c~");
}

}  // namespace
}  // namespace mk

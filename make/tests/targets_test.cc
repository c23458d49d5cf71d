/*
 * Exercises the dependency graph of make: cells looked up by name, prerequisite lists on their
 * rules, the map from members to libraries, cycle detection and recipe prefixes. Tests that touch
 * state build their own CoreFixture and work on its MakeState, so cells and lists do not carry
 * over from one test to the next. Links go in through prereq_add and are read back as plain names,
 * so the expectations pin down order as well as content.
 */
#include "make/targets.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core_fixture.h"
#include "make/hash_tables.h"

namespace mk {
namespace {

// Follows the links in list order; a null head gives an empty vector.
std::vector<std::string> names(const prereq_link* link) {
  std::vector<std::string> list;
  for (; link; link = link->next) list.push_back(link->cell->name);
  return list;
}

// The text before the parenthesis becomes the library cell and the text inside it the member cell,
// which is also entered as a prerequisite of the library.
TEST(MemberCell, LibraryMemberNames) {
  testing::CoreFixture f;
  MakeState& s = f.s();
  target_cell* result = member_cell(s, "lib.a(x.o)");
  target_cell* library = cell_lookup(s, "lib.a");
  target_cell* member = cell_lookup(s, "x.o");
  ASSERT_NE(library, nullptr);
  ASSERT_NE(member, nullptr);
  EXPECT_EQ(result, library);
  EXPECT_EQ(library->attributes & (kAttrLibrary | kAttrIsLibrary), kAttrLibrary | kAttrIsLibrary);
  EXPECT_TRUE(member->attributes & kAttrLibMember);
  EXPECT_EQ(names(library->rule->prereqs), std::vector<std::string>({"x.o"}));
  EXPECT_EQ(library_of(s, member), library);

  // The flag changes which cell is returned, the member instead of the library; y.o is still
  // appended behind x.o.
  s.want_member_cells = true;
  target_cell* y = member_cell(s, "lib.a(y.o)");
  EXPECT_EQ(y, cell_lookup(s, "y.o"));
  EXPECT_EQ(names(library->rule->prereqs), std::vector<std::string>({"x.o", "y.o"}));
}

TEST(MemberMap, NewestPairAnswersAndRemovalRestoresTheOlder) {
  testing::CoreFixture f;
  MakeState& s = f.s();
  member_cell(s, "one.a(m.o)");
  target_cell* m = cell_lookup(s, "m.o");
  target_cell* one = cell_lookup(s, "one.a");
  target_cell* two = cell_lookup(s, "two.a", kCreate);
  // m.o already belongs to one.a through member_cell, so this second pair goes in front of the
  // first and hides it.
  member_map_add(s, m, two);
  EXPECT_EQ(library_of(s, m), two);
  EXPECT_EQ(s.members->library, two);
  member_map_remove(s, m, two);
  EXPECT_EQ(library_of(s, m), one);
  EXPECT_EQ(s.members->library, one);
  EXPECT_EQ(s.members->next, nullptr);
  member_map_remove(s, m, one);
  EXPECT_EQ(library_of(s, m), nullptr);
  // A cell that was only ever a library has no library of its own.
  EXPECT_EQ(library_of(s, one), nullptr);
}

TEST(MemberCell, SymbolAndNoAutoDepend) {
  testing::CoreFixture f;
  MakeState& s = f.s();
  s.no_auto_depend = true;
  // Doubled parentheses name a symbol, so the cell is _main without any parentheses and carries
  // kAttrSymbol.
  target_cell* result = member_cell(s, "lib((_main))");
  target_cell* symbol = cell_lookup(s, "_main");
  ASSERT_NE(symbol, nullptr);
  EXPECT_EQ(result, symbol);
  EXPECT_TRUE(symbol->attributes & kAttrSymbol);
  target_cell* library = cell_lookup(s, "lib");
  ASSERT_NE(library->rule, nullptr);
  EXPECT_EQ(library->rule->prereqs, nullptr);  // not made a prerequisite
}

// Without a library name, a non-empty member and a closing parenthesis, the whole text stays the
// name of one ordinary cell and the member map is left untouched.
TEST(MemberCell, PlainNames) {
  for (const char* name : {"$(X)", "(a)", "lib()", "lib(a", "a.o"}) {
    SCOPED_TRACE(name);
    testing::CoreFixture f;
    target_cell* cell = member_cell(f.s(), name);
    EXPECT_EQ(cell->name, name);
    EXPECT_EQ(f.s().members, nullptr);
  }
}

TEST(PrereqAdd, KeepsOneLinkPerCellAndHonoursPosition) {
  testing::CoreFixture f;
  MakeState& s = f.s();
  prereq_link* head = nullptr;
  target_cell* a = cell_lookup(s, "a", kCreate);
  target_cell* b = cell_lookup(s, "b", kCreate);
  target_cell* c = cell_lookup(s, "c", kCreate);
  prereq_link* first = prereq_add(s, head, a, false);
  prereq_add(s, head, b, false);
  // a is already linked, so its existing link comes back and the request for the front does not
  // move it; c is new and does go to the front, giving c, a, b.
  EXPECT_EQ(prereq_add(s, head, a, true), first);
  prereq_add(s, head, c, true);
  EXPECT_EQ(names(head), std::vector<std::string>({"c", "a", "b"}));
  // The owner is the address of the head variable itself, not of the first link.
  EXPECT_EQ(first->owner, &head);
}

TEST(PrereqAdd, LongListsStayExactWhenChangedBehindTheIndex) {
  testing::CoreFixture f;
  MakeState& s = f.s();
  std::vector<target_cell*> cells;
  for (int i = 0; i < 200; ++i) cells.push_back(cell_lookup(s, "o" + std::to_string(i), kCreate));
  rule_block* rule = rule_of(s, *cell_lookup(s, "all", kCreate));
  // The second round offers the same 200 cells again and must add nothing.
  for (int round = 0; round < 2; ++round) {
    for (target_cell* cell : cells) prereq_add(s, rule->prereqs, cell, false);
  }
  target_cell* front = cell_lookup(s, "front", kCreate);
  prereq_add(s, rule->prereqs, front, true);
  // front keeps its place although the back is asked for now, so the list holds 200 + 1 links.
  prereq_add(s, rule->prereqs, front, false);
  std::vector<std::string> list = names(rule->prereqs);
  ASSERT_EQ(list.size(), 201u);
  EXPECT_EQ(list.front(), "front");
  EXPECT_EQ(list[1], "o0");
  EXPECT_EQ(list.back(), "o199");

  // Cleared (as :- does): the list starts again.
  rule->prereqs = nullptr;
  // o5 was on the old list, but that must not count: answering with its old link would leave the
  // new list empty.
  prereq_add(s, rule->prereqs, cells[5], false);
  EXPECT_EQ(names(rule->prereqs), std::vector<std::string>({"o5"}));

  // A link's cell replaced by other code, which says so.
  for (target_cell* cell : cells) prereq_add(s, rule->prereqs, cell, false);
  target_cell* dynamic = cell_lookup(s, "dyn", kCreate);
  // The list now runs o5, o0, o1 and so on, since o5 was there first and was not added twice.
  rule->prereqs->next->cell = dynamic;  // o0 -> dyn
  // After this call dyn is found on the altered link, while o0 counts as absent and is appended:
  // 200 links become 201.
  prereq_list_changed(s, rule->prereqs);
  prereq_add(s, rule->prereqs, dynamic, false);
  prereq_add(s, rule->prereqs, cells[0], false);
  list = names(rule->prereqs);
  EXPECT_EQ(std::count(list.begin(), list.end(), "dyn"), 1);
  EXPECT_EQ(list.back(), "o0");
  EXPECT_EQ(list.size(), 201u);

  // Replaced without a word: the old cell is no longer on the list, so it
  // is added again rather than answered by the changed link.
  prereq_link* changed = rule->prereqs;
  while (changed->cell != cells[2]) changed = changed->next;
  changed->cell = cell_lookup(s, "quiet", kCreate);
  EXPECT_NE(prereq_add(s, rule->prereqs, cells[2], false), changed);
  list = names(rule->prereqs);
  EXPECT_EQ(std::count(list.begin(), list.end(), "o2"), 1);
  EXPECT_EQ(list.back(), "o2");
}

TEST(PrereqAdd, PatternCellIsRefused) {
  testing::CoreFixture f;
  MakeState& s = f.s();
  prereq_link* head = nullptr;
  target_cell* pattern = cell_lookup(s, "%.o", kCreate);
  // Set by hand, so the test does not rely on cell_lookup to recognise a pattern name.
  pattern->status |= kCellMeta;
  EXPECT_EQ(f.exit_status([&] { prereq_add(s, head, pattern, false); }), 255);
  EXPECT_EQ(f.err.str(), "make: Error -- Special target [%.o] cannot be a prerequisite\n");
  // A suffix-rule cell (meta and special) is accepted.
  pattern->status |= kCellSpecial;
  EXPECT_NE(prereq_add(s, head, pattern, false), nullptr);
}

TEST(TargetList, AddsOnceAndOrdersAsAdded) {
  testing::CoreFixture f;
  MakeState& s = f.s();
  // x comes twice but may be listed only once, at its first position.
  for (const char* name : {"x", "y", "x", "z"}) target_list_add(s, cell_lookup(s, name, kCreate));
  target_list_order(s);
  std::vector<std::string> order;
  for (target_cell* c = s.target_list; c; c = c->next_target) {
    order.push_back(c->name);
    EXPECT_TRUE(c->status & kCellRequested);
  }
  EXPECT_EQ(order, std::vector<std::string>({"x", "y", "z"}));
}

// c is reached through both a and b, which is sharing and not a cycle. Only the later link from d
// to b closes one: b, c, d, b.
TEST(CycleCheck, FindsCyclesAndClearsMarks) {
  testing::CoreFixture f;
  MakeState& s = f.s();
  auto depend = [&](const char* target, std::initializer_list<const char*> prereqs) {
    target_cell* cell = cell_lookup(s, target, kCreate);
    rule_block* rule = rule_of(s, *cell);
    for (const char* p : prereqs) prereq_add(s, rule->prereqs, cell_lookup(s, p, kCreate), false);
    return cell;
  };
  target_cell* top = depend("all", {"a", "b"});
  depend("a", {"a", "c"});  // a self-reference is skipped
  depend("b", {"c"});
  depend("c", {"d"});
  EXPECT_EQ(cycle_check(s, top), nullptr);
  depend("d", {"b"});
  target_cell* found = cycle_check(s, top);
  ASSERT_NE(found, nullptr);
  // Which cell of the cycle is reported is left open; all and a lead into it but do not lie on it.
  EXPECT_TRUE(found->name == "b" || found->name == "c" || found->name == "d");
  // The marks must be gone after a search that found a cycle too, not just after one that ran to
  // its end.
  for (const target_cell& cell : s.targets.store) EXPECT_FALSE(cell.status & kCellVisiting);
}

TEST(CycleCheck, DeepChainsAndWideLattices) {
  testing::CoreFixture f;
  MakeState& s = f.s();
  // A chain of 100,000 cells must not exhaust the stack.
  for (int i = 0; i < 100000; ++i) {
    // Each cell depends on the next, n0 on n1 up to n99999 on n100000, so a walk that recursed per
    // link would nest 100,000 calls deep.
    target_cell* cell = cell_lookup(s, "n" + std::to_string(i), kCreate);
    prereq_add(s, rule_of(s, *cell)->prereqs, cell_lookup(s, "n" + std::to_string(i + 1), kCreate),
               false);
  }
  EXPECT_EQ(cycle_check(s, cell_lookup(s, "n0")), nullptr);
  // 40 layers of two cells each fully linked to the next: 2^40 paths.
  for (int layer = 0; layer < 40; ++layer) {
    // Cells already found free of cycles have to be remembered, as following every path separately
    // would not finish in practical time. The last layer, 40, has no prerequisites.
    for (int k = 0; k < 2; ++k) {
      target_cell* cell = cell_lookup(s, "L" + std::to_string(layer) + "_" + std::to_string(k), kCreate);
      for (int j = 0; j < 2; ++j) {
        prereq_add(s, rule_of(s, *cell)->prereqs,
                   cell_lookup(s, "L" + std::to_string(layer + 1) + "_" + std::to_string(j), kCreate),
                   false);
      }
    }
  }
  EXPECT_EQ(cycle_check(s, cell_lookup(s, "L0_0")), nullptr);
}

// The result is the length of the leading run of blanks and prefix characters: "@ - +cmd" gives 5
// and leaves "cmd". A plus sign directly before ">" ends the run, so "@+>file" gives 1.
TEST(RecipePrefix, ReadsTheFlagRun) {
  struct Case {
    const char* text;
    std::uint16_t flags;
    const char* rest;
  } cases[] = {
      {"\techo", 0, "echo"},
      {"\t@echo", kPrefixSilent, "echo"},
      {"@ - +cmd", kPrefixSilent | kPrefixIgnore | kPrefixAlways, "cmd"},
      {"-@x", kPrefixSilent | kPrefixIgnore, "x"},
      {"+>file", 0, "+>file"},
      {"@+>file", kPrefixSilent, "+>file"},
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::uint16_t flags = 0;
    std::string_view text = c.text;
    std::size_t length = recipe_prefix(text, flags);
    EXPECT_EQ(flags, c.flags);
    EXPECT_EQ(text.substr(length), c.rest);
  }
  testing::CoreFixture f;
  // A new line takes its successor as an argument, so the chain is built from the last line to the
  // first.
  recipe_line* second = recipe_line_new(f.s(), "two", nullptr, 0);
  recipe_line* first = recipe_line_new(f.s(), "one", second, kPrefixSilent);
  EXPECT_EQ(first->next, second);
  EXPECT_EQ(first->text, "one");
}

}  // namespace
}  // namespace mk

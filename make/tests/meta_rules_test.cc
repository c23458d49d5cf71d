/*
 * Checks how pattern rules are registered, joined into chains and used to infer prerequisites.
 * Rules are built directly as cells and blocks, without makefile text. The first tests register
 * rules, call compute_closure on a pattern and compare the edges that hang on it; a rule
 * registered later makes that closure stale, so it has to be computed again. The later tests put
 * files on an in-memory disk, let the update engine build a target, then compare the recipe lines
 * run, the cells' state and the verbose trace.
 */
#include "make/meta_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "make/inference.h"
#include "make/tests/engine_fixture.h"

namespace mk {
namespace {

using testing::Harness;

// Serves both as the base of InferTest and as a local object. Tests that go through several cases
// build one per case, so that no cells, edges or output carry over from the case before.
struct MetaHarness : Harness {
  // target-pattern : prereq-pattern (empty: none) with a recipe.
  MetaRule* meta(const std::string& target, const std::string& prereq,
                 std::initializer_list<std::string> recipe = {"touch $@"},
                 bool double_colon = false) {
    target_cell& p = cell(target);
    // The pattern cell is marked by hand before registration, since no parser has done so.
    p.status |= kCellMeta | kCellRuleTarget;
    MetaRule* m = register_meta_rule(state, double_colon, p, prereq.empty() ? nullptr : &cell(prereq));
    // Registration yields no rule for a plain prerequisite such as config.h, and the recipe is
    // then dropped. Otherwise the recipe goes to the last block, which for a repeated double-colon
    // rule is the new one, so the earlier recipe stays as it was.
    if (m) give_recipe(*last_rule(*m), recipe);
    return m;
  }
  void give_recipe(rule_block& r, std::initializer_list<std::string> recipe) {
    // The tail always points at the link to fill next, so lines keep their order and the first one
    // needs no special case. Writing starts at the head, so a recipe already in the block is
    // replaced, not extended.
    recipe_line** tail = &r.recipe;
    for (const std::string& text : recipe) {
      *tail = recipe_line_new(state, text, nullptr, 0);
      tail = &(*tail)->next;
    }
  }
  // The pattern's ring, one entry per edge: "prereq: T<-P T<-P ..." along
  // the edge's chain ("-" for a missing prerequisite pattern).
  std::vector<std::string> ring(const std::string& pattern) {
    std::vector<std::string> out;
    // An edge is named by the far end of its chain. With %.o from %.c and %.c from %.y, the
    // closure adds "%.y: %.o<-%.c %.c<-%.y": %.y reaches %.o by way of %.c, and the first rule
    // listed is the one that makes the pattern itself.
    for_each_edge(cell(pattern), [&](const inference_edge& e) {
      std::string text = (e.prereq_pattern ? e.prereq_pattern->name : "-") + ":";
      for (const MetaRule* m = e.rule; m; m = m->next_in_chain)
        text += " " + m->target_pattern->name + "<-" +
                (m->prereq_pattern ? m->prereq_pattern->name : "-");
      out.push_back(text);
    });
    return out;
  }
};

TEST(MetaRuleClosure, Chains) {
  struct Case {
    const char* what;
    // The order matters, because the expected rings are compared entry by entry and direct edges
    // stand in the order their rules were defined.
    std::vector<std::pair<const char*, const char*>> rules;  // in definition order
    const char* pattern;
    std::vector<std::string> ring;  // after the closure
  };
  const Case cases[] = {
      {"two steps",
       {{"%.obj", "%.c"}, {"%.c", "%.y"}},
       "%.obj",
       {"%.c: %.obj<-%.c", "%.y: %.obj<-%.c %.c<-%.y"}},
      {"three steps",
       {{"%.o", "%.c"}, {"%.c", "%.y"}, {"%.y", "%.l"}},
       "%.o",
       {"%.c: %.o<-%.c", "%.y: %.o<-%.c %.c<-%.y", "%.l: %.o<-%.c %.c<-%.y %.y<-%.l"}},
      {"a pattern reached directly gets no chain",
       {{"%.o", "%.c"}, {"%.o", "%.y"}, {"%.c", "%.y"}},
       "%.o",
       {"%.c: %.o<-%.c", "%.y: %.o<-%.y"}},
      {"patterns that make each other end the walk",
       {{"%.a", "%.b"}, {"%.b", "%.a"}},
       "%.a",
       {"%.b: %.a<-%.b"}},
      {"a chain may end in a rule without prerequisite",
       {{"%.o", "%.c"}, {"%.c", ""}},
       "%.o",
       {"%.c: %.o<-%.c", "-: %.o<-%.c %.c<--"}},
      {"no chain without rules behind the prerequisite",
       {{"%.o", "%.c"}, {"%.o", "%.s"}},
       "%.o",
       {"%.c: %.o<-%.c", "%.s: %.o<-%.s"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MetaHarness h;
    for (auto [target, prereq] : c.rules) h.meta(target, prereq);
    // Registration alone gives only the direct edges; the longer chains appear in the ring after
    // this call.
    compute_closure(h.state, h.cell(c.pattern));
    EXPECT_EQ(h.ring(c.pattern), c.ring);
    // On a pattern cell this bit says that its closure is up to date. Registering another rule for
    // the pattern clears it.
    EXPECT_TRUE(h.cell(c.pattern).status & kCellTimeValid);
    // No pattern is left marked by the walk.
    for (auto [target, prereq] : c.rules) {
      EXPECT_FALSE(h.cell(target).status & kCellVisiting) << target;
      // An empty string stands for no prerequisite pattern, so there is no cell to look at.
      if (*prereq) {
        EXPECT_FALSE(h.cell(prereq).status & kCellVisiting) << prereq;
      }
    }
  }
}

// The closure is asked for %.o alone, yet %.c must come out finished as well, with its own chains
// starting at %.c and not at %.o.
TEST(MetaRuleClosure, PrerequisitePatternsGetTheirClosureToo) {
  MetaHarness h;
  h.meta("%.o", "%.c");
  h.meta("%.c", "%.y");
  h.meta("%.y", "%.l");
  compute_closure(h.state, h.cell("%.o"));
  EXPECT_TRUE(h.cell("%.c").status & kCellTimeValid);
  EXPECT_EQ(h.ring("%.c"), (std::vector<std::string>{"%.y: %.c<-%.y", "%.l: %.c<-%.y %.y<-%.l"}));
}

TEST(MetaRuleClosure, NewRuleInvalidatesAndOnlyNewPatternsAreAdded) {
  MetaHarness h;
  h.meta("%.o", "%.c");
  h.meta("%.c", "%.y");
  compute_closure(h.state, h.cell("%.o"));
  h.meta("%.o", "%.s");
  h.meta("%.s", "%.t");
  EXPECT_FALSE(h.cell("%.o").status & kCellTimeValid);
  // The second closure runs over a ring that already holds the %.c and %.y entries. They must stay
  // in place without being doubled, with %.s and the chain to %.t behind them.
  compute_closure(h.state, h.cell("%.o"));
  EXPECT_EQ(h.ring("%.o"), (std::vector<std::string>{"%.c: %.o<-%.c", "%.y: %.o<-%.c %.c<-%.y",
                                                     "%.s: %.o<-%.s", "%.t: %.o<-%.s %.s<-%.t"}));
}

TEST(MetaRuleRegistration, PlainPrerequisitesAreFixedOnceNewestFirst) {
  MetaHarness h;
  EXPECT_EQ(h.meta("%.o", "config.h"), nullptr);
  EXPECT_EQ(h.meta("%.o", "defs.h"), nullptr);
  // The repeated config.h neither adds a link nor moves to the front: after config.h, defs.h,
  // config.h the list is still defs.h, config.h.
  EXPECT_EQ(h.meta("%.o", "config.h"), nullptr);
  std::vector<std::string> fixed;
  for (prereq_link* l = fixed_prereqs_of(h.cell("%.o")); l; l = l->next) fixed.push_back(l->cell->name);
  EXPECT_EQ(fixed, (std::vector<std::string>{"defs.h", "config.h"}));
  EXPECT_TRUE(h.ring("%.o").empty());
}

TEST(MetaRuleRegistration, SingleColonReplacesWholly) {
  MetaHarness h;
  h.state.verbose = true;
  MetaRule* first = h.meta("%.o", "%.c", {"old"});
  rule_block* r = last_rule(*first);
  // The flag and attribute are set on the old block so that the checks below can tell a full
  // replacement from one that only swaps the recipe.
  r->flags |= kRuleGroup;
  r->attributes |= kAttrIgnore;
  MetaRule* again = h.meta("%.o", "%.c", {"new"});
  EXPECT_EQ(again, first);
  EXPECT_EQ(h.ring("%.o"), (std::vector<std::string>{"%.c: %.o<-%.c"}));
  EXPECT_EQ(again->rules->next, nullptr);
  EXPECT_EQ(again->rules->recipe->text, "new");
  EXPECT_EQ(again->rules->flags, 0);
  EXPECT_EQ(again->rules->attributes, 0);
  EXPECT_NE(h.out.str().find(">>> WARNING: duplicate meta-rule [%.o : %.c] new rule replaces old\n"),
            std::string::npos);
  // Two rules without a prerequisite are duplicates of each other too; the warning then shows
  // nothing after the colon.
  h.meta("%.o", "");
  h.meta("%.o", "");
  EXPECT_NE(h.out.str().find(">>> WARNING: duplicate meta-rule [%.o : ] new rule replaces old\n"),
            std::string::npos);
}

TEST(MetaRuleRegistration, DoubleColonKeepsEveryRule) {
  MetaHarness h;
  h.state.verbose = true;
  MetaRule* first = h.meta("%.o", "%.c", {"one"}, true);
  MetaRule* again = h.meta("%.o", "%.c", {"two"}, true);
  // Both definitions share one edge; the second only appends a block to it, in definition order,
  // and draws no duplicate warning.
  EXPECT_EQ(again, first);
  ASSERT_NE(first->rules->next, nullptr);
  EXPECT_EQ(first->rules->recipe->text, "one");
  EXPECT_EQ(first->rules->next->recipe->text, "two");
  EXPECT_TRUE(h.cell("%.o").status & kCellDoubleColon);
  EXPECT_EQ(h.out.str().find("duplicate"), std::string::npos);
  EXPECT_EQ(edge_text(h.cell("%.o"), &h.cell("%.c")), "[%.o :: %.c]");
}

// ---- inference through the update engine, on the in-memory disk

struct InferTest : ::testing::Test, MetaHarness {
  std::vector<std::string> removal_list() {
    std::vector<std::string> names;
    if (target_cell* r = cell_lookup(state, ".REMOVE"); r && r->rule)
      for (prereq_link* l = r->rule->prereqs; l; l = l->next) names.push_back(l->cell->name);
    return names;
  }
};

TEST_F(InferTest, ChainMakesTheIntermediateAndKeepsTheSource) {
  meta("%.obj", "%.c", {"touch $@"});
  meta("%.c", "%.y", {"touch $@"});
  // Only x.y exists, so x.obj can be reached just through the two-step chain. x.c is made on the
  // way, and x.y is marked precious, which keeps the source from being removed.
  disk->write("x.y", 500);
  EXPECT_EQ(make({"x.obj"}), 0);
  EXPECT_EQ(runner->lines(), (std::vector<std::string>{"touch x.c", "touch x.obj"}));
  EXPECT_TRUE(cell("x.c").status & kCellInferred);
  EXPECT_TRUE(cell("x.y").attributes & kAttrPrecious);
  EXPECT_FALSE(cell("x.c").attributes & kAttrPrecious);
  EXPECT_EQ(cell("x.obj").rule->stem, "x");
  EXPECT_EQ(cell("x.c").rule->stem, "x");
}

TEST_F(InferTest, IntermediateGoesToRemoveOnlyWhenMissingAndNotPrecious) {
  struct Case {
    const char* what;
    bool exists, precious, global_precious, unconditional, added;
  };
  const Case cases[] = {
      {"missing", false, false, false, false, true},
      {"present", true, false, false, false, false},
      {"precious", false, true, false, false, false},
      {"globally precious", false, false, true, false, false},
      {"-u", false, false, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MetaHarness h;
    h.state.verbose = true;
    h.meta("%.obj", "%.c", {"touch $@"});
    h.meta("%.c", "%.y", {"touch $@"});
    h.rule(".REMOVE", {}, {"echo removing $<"});
    h.disk->write("x.y", 500);
    // At 400 the file is older than x.y at 500, so x.c is out of date. It still stays off the
    // list, because it was there before the run.
    if (c.exists) h.disk->write("x.c", 400);
    if (c.precious) h.cell("x.c").attributes |= kAttrPrecious;
    if (c.global_precious) h.state.global_attributes |= kAttrPrecious;
    h.state.unconditional = c.unconditional;
    EXPECT_EQ(h.make({"x.obj"}), 0);
    const std::string verdict = c.added ? ">>> x.c added to .REMOVE list\n" : ">>> x.c not added to .REMOVE list\n";
    EXPECT_NE(h.out.str().find(verdict), std::string::npos) << h.out.str();
    bool removed = false;
    for (const std::string& line : h.runner->lines()) removed |= line == "echo removing x.c";
    EXPECT_EQ(removed, c.added);
    // The source at the end of the chain is kept off the list in each of the five cases.
    EXPECT_NE(h.out.str().find(">>> x.y not added to .REMOVE list\n"), std::string::npos);
  }
}

TEST_F(InferTest, AttributesAndFixedPrerequisitesComeWithTheRule) {
  state.verbose = true;
  MetaRule* obj = meta("%.obj", "%.c", {"touch $@"});
  cell("%.obj").attributes |= kAttrSilent | kAttrSymbol | kAttrIgnore;
  last_rule(*obj)->attributes |= kAttrSilent | kAttrEpilog;
  meta("%.obj", "config.h");
  meta("%.c", "%.y", {"echo $< to $@"});
  meta("%.c", "grammar.h");
  cell("%.c").attributes |= kAttrPrecious;
  disk->write("x.y", 500);
  disk->write("config.h", 500);
  disk->write("grammar.h", 500);
  EXPECT_EQ(make({"x.obj"}), 0);
  target_cell& x = cell("x.obj");
  // Of the pattern's three attributes the target takes silent and ignore but not symbol. In the
  // same way, the rule below takes silent from the meta-rule's block but not epilog.
  EXPECT_EQ(x.attributes & (kAttrSilent | kAttrSymbol | kAttrIgnore), kAttrSilent | kAttrIgnore);
  EXPECT_EQ(x.rule->attributes, kAttrSilent);
  std::vector<std::string> prereqs;
  for (prereq_link* l = x.rule->prereqs; l; l = l->next) prereqs.push_back(l->cell->name);
  EXPECT_EQ(prereqs, (std::vector<std::string>{"config.h", "x.c"}));
  prereqs.clear();
  for (prereq_link* l = cell("x.c").rule->prereqs; l; l = l->next) prereqs.push_back(l->cell->name);
  // The fixed one comes first, and $< is still the inferred source.
  EXPECT_EQ(prereqs, (std::vector<std::string>{"grammar.h", "x.y"}));
  EXPECT_EQ(runner->lines()[0], "echo x.y to x.c");
  // The intermediate takes the attributes of its own pattern.
  EXPECT_TRUE(cell("x.c").attributes & kAttrPrecious);
  // Only the intermediate's fixed prerequisites are traced, the text ending
  // in a line feed of its own; that line takes the place of the next
  // "Added inferred" line.
  EXPECT_NE(out.str().find(">>> Added inferred prerequisite x.c to x.obj\n"
                           ">>> Added explicit prerequisite from meta-rule [grammar.h]\n\n"
                           ">>> checking for x.obj"),
            std::string::npos)
      << out.str();
  EXPECT_EQ(out.str().find("meta-rule [config.h]"), std::string::npos);
}

TEST_F(InferTest, CandidateFoundByBaseNameNewestFirst) {
  meta("%.obj", "%.src", {"echo $< to $@"});
  rule("old/x.src", {}, {"touch $@"});
  rule("new/x.src", {}, {"touch $@"});
  // Calls the inference step directly, without running the engine, and returns the prerequisite it
  // attached to the target's rule block.
  auto inferred_source = [&](const std::string& name) {
    rule_block& r = *rule_of(state, cell(name));
    EXPECT_TRUE(infer_by_meta_rule(state, cell(name), r));
    return r.prereqs ? r.prereqs->cell->name : std::string();
  };
  // Both cells have the base name x.src, and the one defined last wins.
  EXPECT_EQ(inferred_source("x.obj"), "new/x.src");
  // A cell made after the first search is found too.
  rule("dir/y.src", {}, {"touch $@"});
  EXPECT_EQ(inferred_source("y.obj"), "dir/y.src");
}

TEST_F(InferTest, RuleWithoutPrerequisiteComesLast) {
  state.verbose = true;
  // Defined first on purpose: a.o must still be compiled from a.c, and only b.o, which has no b.c,
  // falls back to this rule.
  meta("%.o", "", {"echo generated $@"});
  meta("%.o", "%.c", {"echo compiled $@"});
  disk->write("a.c", 500);
  EXPECT_EQ(make({"a.o", "b.o"}), 0);
  EXPECT_EQ(runner->lines(), (std::vector<std::string>{"echo compiled a.o", "echo generated b.o"}));
  EXPECT_NE(out.str().find(">>> Second pass - checking existing files...\n"
                           ">>> Trying rule [%.o : %.c]\n"
                           ">>> checking for b.c - file does not exist\n"
                           ">>> Checking meta-rules with no prerequisite\n"
                           ">>> Trying rule [%.o : (null)]\n"),
            std::string::npos)
      << out.str();
}

TEST_F(InferTest, ClosureTraceOfAChainEndingWithoutPrerequisite) {
  state.verbose = true;
  meta("%.o", "%.c");
  meta("%.c", "");
  EXPECT_EQ(make({"x.o"}), 0);
  EXPECT_EQ(runner->lines(), (std::vector<std::string>{"touch x.c", "touch x.o"}));
  EXPECT_NE(out.str().find(">>> Computing transitive closure for [%.o] rules\n"
                           ">>> - adding closure rule with no prerequisite %.o\n"
                           ">>> Completed closure\n"),
            std::string::npos)
      << out.str();
}

TEST_F(InferTest, DoubleColonPatternAppliesEveryEdgeThatSucceeds) {
  meta("%.o", "%.c", {"echo from-c $<"}, true);
  meta("%.o", "%.h", {"echo from-h $<"}, true);
  disk->write("x.c", 500);
  disk->write("x.h", 500);
  EXPECT_EQ(make({"x.o"}), 0);
  EXPECT_EQ(runner->lines(), (std::vector<std::string>{"echo from-c x.c", "echo from-h x.h"}));
  EXPECT_TRUE(cell("x.o").status & kCellDoubleColon);
}

TEST_F(InferTest, DoubleColonRulesInAChainEachGetTheIntermediate) {
  state.verbose = true;
  meta("%.obj", "%.c", {"echo one $<"}, true);
  meta("%.obj", "%.c", {"echo two $<"}, true);
  meta("%.c", "%.y", {"touch $@"});
  disk->write("x.y", 500);
  EXPECT_EQ(make({"x.obj"}), 0);
  // The two rules share one edge, so x.c is made once, ahead of both recipes, and each sees it as
  // $<.
  EXPECT_EQ(runner->lines(), (std::vector<std::string>{"touch x.c", "echo one x.c", "echo two x.c"}));
  const std::string trace = out.str();
  const std::string added = ">>> Added inferred prerequisite x.c to x.obj\n";
  ASSERT_NE(trace.find(added), std::string::npos) << trace;
  // Searching again from one past the first hit must find nothing, which shows the prerequisite
  // was added a single time.
  EXPECT_EQ(trace.find(added, trace.find(added) + 1), std::string::npos) << trace;
}

TEST_F(InferTest, TwoPercentPrerequisiteFitsOnlyShortStems) {
  // The stem replaces both percent signs, so a.o with stem a looks for a/a.c.
  meta("%.o", "%/%.c", {"echo $<"});
  disk->write("a/a.c", 500);
  disk->directories.insert("/w/a");
  EXPECT_EQ(make({"a.o"}), 0);
  EXPECT_EQ(runner->lines(), (std::vector<std::string>{"echo a/a.c"}));

  MetaHarness h;
  h.meta("%.o", "%/%.c", {"echo $<"});
  // The stem ab would give ab/ab.c, and the run ends with an error instead of trying that name.
  EXPECT_EQ(h.make({"ab.o"}), 255);
  EXPECT_EQ(h.err.str(), "make: Error -- Expansion too long\n");
}

}  // namespace
}  // namespace mk

#pragma once
// Rule lines: targets, attributes, one operator and prerequisites, recorded
// in the target table; the pending rule collects the recipe that follows.
#include <cstdint>
#include <string>
#include <string_view>

namespace mk {

struct MakeState;

// What parse_rule_line found.
enum RuleLineResult : int {
  kRuleNoRecipe = 0,   // a special-target line that takes no recipe
  kRuleWithRecipe = 1, // a rule; recipe lines may follow
  kNotRuleLine = 2,    // no operator
};

// Parses the line (the reader's line buffer: a ";" that starts a recipe on
// the same line is turned into a tab and the rest pushed back as the next
// input line).
int parse_rule_line(MakeState& state, std::string& line);

// Appends a raw recipe line to the pending rule; lines outside a group have
// their @ - + prefix taken off.
void add_recipe_line(MakeState& state, std::string_view text, bool in_group);
// ORs the @ - + characters (and skips "[") at the start of text into the
// pending rule's attributes.
void collect_recipe_prefixes(MakeState& state, std::string_view text);
// Attaches the pending recipe to the pending targets; group_flag is the
// group-recipe rule flag or 0.
void end_rule(MakeState& state, std::uint16_t group_flag);

}  // namespace mk

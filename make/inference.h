#pragma once
// Where the update engine asks for a rule when a target has no recipe:
// %-meta-rules first, then suffix rules. Each may add prerequisites, a
// recipe and a stem to the rule; both leave it unchanged when nothing
// matches.
#include "make/records.h"

namespace mk {

struct MakeState;

// true when a meta-rule gave the target a recipe.
bool infer_by_meta_rule(MakeState& state, target_cell& target, rule_block& rule);
// true when a suffix rule gave the target a recipe.
bool infer_by_suffix_rule(MakeState& state, target_cell& target, rule_block& rule);

}  // namespace mk

#pragma once
// Suffix rules: ".c.obj" makes x.obj from x.c, ".c" makes x from x.c. The
// suffixes that take part, and their order of preference, are the
// prerequisites of .SUFFIXES; a suffix ending in "~" names an "s." file.
#include <string>
#include <string_view>

#include "make/records.h"

namespace mk {

struct MakeState;
struct SuffixRule;

// Called for every ordinary target of a rule line: registers a cell whose
// name has suffix-rule form and gives it the meta, special and time-valid
// flags. true when it was one.
bool recognise_suffix_rule(MakeState& state, target_cell& cell);

// The candidate source name: for a suffix ending in "~", "s." + base +
// suffix without its last "~" ("s." goes before the file name: dir/s.x.c);
// else base + suffix.
std::string suffix_candidate(const MakeState& state, std::string_view base, std::string_view suffix);

// true when a suffix rule gave the target a recipe.
bool infer_by_suffix(MakeState& state, target_cell& target, rule_block& rule);

}  // namespace mk

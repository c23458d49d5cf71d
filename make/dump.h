#pragma once
// -p: every macro and every rule after the makefiles were read, in table
// order, as makefile text.
#include <string>

#include "make/records.h"

namespace mk {

struct MakeState;

// The whole dump as text.
std::string dump_text(MakeState& state);
// Writes it to the output stream.
void dump_all(MakeState& state);

// One rule of a cell as the dump prints it (prerequisite, when given, is
// printed before the rule's own prerequisites).
void dump_rule(MakeState& state, std::string& out, const target_cell& cell, const rule_block& rule,
               const target_cell* prerequisite = nullptr);

}  // namespace mk

#pragma once
// Reading one makefile (or the built-in rules) to its end: every logical
// line goes to the macro definitions, the rule-line parser or the recipe of
// the rule just read.
namespace mk {

struct MakeState;

// Reads the makefile on top of the open-file stack and pops it at its end;
// with from_file false, reads the built-in rules instead.
void parse_makefile(MakeState& state, bool from_file);

}  // namespace mk

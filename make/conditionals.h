#pragma once
// .IF / .ELSIF / .ELSE / .END: the reader asks for the new skip state after
// each directive line. The state lives in MakeState::conditionals.
#include <string_view>

namespace mk {

struct MakeState;

enum CondKind : int { kNotConditional = 0, kCondIf = 1, kCondElse = 2, kCondElsif = 3, kCondEnd = 4 };

// The directive a token names (exact, case-sensitive), or 0.
int cond_keyword(std::string_view token);

// Acts on a directive with the rest of its line and returns the skip state
// of the innermost level: 0 read lines, non-zero discard them.
int cond_directive(MakeState& state, int kind, std::string_view rest);

// The condition of an .IF / .ELSIF line (expanded without marking macros
// used).
bool cond_evaluate(MakeState& state, std::string_view text);

// True while an .IF is open (the "Missing .END for .IF" check).
bool cond_open(const MakeState& state);

}  // namespace mk

#pragma once
// The script's expressions: signed 16-bit values, C-like operators, and
// assignments that chain right to left. An expression never reads past the
// end of its line.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "install/session.h"

namespace install {

// A variable name at `pos` (after blanks): `debug` in any case not followed
// by a letter, or a letter. Its number (Variables), or -1 with `pos` kept.
int scan_variable(std::string_view text, std::size_t& pos);

// Evaluates an assignment or expression starting at `pos`; `pos` ends after
// the last token read.
std::int16_t evaluate(std::string_view text, std::size_t& pos, Variables& variables);

// An expression alone (no assignment at its top).
std::int16_t evaluate_expression(std::string_view text, std::size_t& pos, Variables& variables);

}  // namespace install

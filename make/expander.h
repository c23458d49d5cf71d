#pragma once
// Macro expansion: $x, $(name), ${name}, modifiers, substitutions, computed
// names and (with .BRACEEXPAND) brace groups.
#include <cstddef>
#include <string>
#include <string_view>

namespace mk {

struct MakeState;

// The expansion of text. With semicolon_stop given, the expansion stops at
// the first ";" that is neither inside double quotes nor after a backslash;
// its position in text is stored there (npos when there is none).
std::string text_expand(MakeState& state, std::string_view text,
                        std::size_t* semicolon_stop = nullptr);

// Every word a of A with every word b of B: a+b with prefix, b+a without;
// words separated by one blank. An empty side gives a copy of the other.
std::string word_cross(std::string_view a, std::string_view b, bool prefix);

}  // namespace mk

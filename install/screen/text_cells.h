#pragma once
// Texts are UTF-8 outside the layer and one code point per screen cell
// inside it.
#include <string>
#include <string_view>

namespace screen {

// Decodes UTF-8. A byte that is not part of a valid sequence is taken as a
// PC character: 251 the check mark, 7 the bullet, anything else "?".
std::u32string to_cells(std::string_view utf8);
std::string to_utf8(std::u32string_view cells);
// The text without its trailing blanks.
std::u32string trim_right(std::u32string_view cells);

}  // namespace screen

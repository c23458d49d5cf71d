#pragma once
// Backslash escapes and "$" names in text blocks and operand words.
#include <string>
#include <string_view>

#include "install/session.h"

namespace install {

// Copies the text with "\\x" standing for x (a backslash before a line feed
// or at the end is kept) and "$name" replaced by the first built-in text
// (boot, product, root, home, temp, install) that begins with the name; an
// unknown name keeps its "$". A carriage return at the very end is dropped.
std::string expand_text(Session& session, std::string_view text);

}  // namespace install

#pragma once
// Small text steps between an expanded recipe line and a started program.
#include <string>
#include <string_view>
#include <vector>

namespace mk {

// The shell runs a group file, everything in POSIX mode, and any command
// holding one of the shell's metacharacters; the rest is started directly.
bool needs_shell(std::string_view command, std::string_view shell_metas, bool group, bool posix);

// Words separated by blanks, tabs and newlines; no quoting.
std::vector<std::string> split_words(std::string_view text);

// Backslash-newline becomes one blank (the blanks after it are dropped),
// two backslashes become one, any other backslash stays with its character.
std::string rewrite_backslashes(std::string_view command);

}  // namespace mk

#pragma once
// Small text routines shared by the make units.
#include <string>
#include <string_view>

namespace mk {

struct MakeState;

// Appends separator (unless list is empty or separator is NUL) and text to
// list; an empty text leaves list as it is.
void text_join(std::string& list, char separator, std::string_view text);
// "a b".
std::string concat_with_blank(std::string_view a, std::string_view b);
// Position of the first character that is not a blank or tab (or newline,
// when also_newlines).
std::size_t skip_blanks(std::string_view text, std::size_t position = 0, bool also_newlines = false);
// text without leading and trailing blanks and tabs.
std::string_view trim_blanks(std::string_view text);

inline bool is_white(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
inline bool is_blank(char c) { return c == ' ' || c == '\t'; }

// c is one of the current DIRSEPSTR characters.
bool is_dir_separator(const MakeState& state, char c);
// The text after the last DIRSEPSTR character (all of it when none).
std::string_view file_name_part(const MakeState& state, std::string_view name);

}  // namespace mk

/*
 * Joins, trims and splits text for make. The string_view results point into the caller's text,
 * which must outlive them.
 */
#include "make/text_routines.h"

#include "make/char_set.h"
#include "make/make_state.h"

namespace mk {

void text_join(std::string& list, char separator, std::string_view text) {
  if (text.empty()) return;
  if (!list.empty() && separator != '\0') list.push_back(separator);
  list.append(text);
}

std::string concat_with_blank(std::string_view a, std::string_view b) {
  std::string result;
  result.reserve(a.size() + 1 + b.size());
  result.append(a).append(" ").append(b);
  return result;
}

std::size_t skip_blanks(std::string_view text, std::size_t position, bool also_newlines) {
  while (position < text.size() &&
         (is_blank(text[position]) || (also_newlines && text[position] == '\n'))) {
    ++position;
  }
  return position;
}

std::string_view trim_blanks(std::string_view text) {
  std::size_t start = skip_blanks(text);
  // For text of blanks alone start already equals the size, so the loop does not run and the
  // result is empty.
  std::size_t end = text.size();
  while (end > start && is_blank(text[end - 1])) --end;
  return text.substr(start, end - start);
}

bool is_dir_separator(const MakeState& state, char c) {
  // NUL is ruled out first, so it never counts as a separator whatever dirsepstr holds.
  return c != '\0' && state.dirsepstr.find(c) != std::string::npos;
}

std::string_view file_name_part(const MakeState& state, std::string_view name) {
  const std::string& separators = state.dirsepstr;
  // This is hot: every new target cell and every inference candidate asks
  // for it.
  const CharSet separator_set(separators);
  // Scans backwards: with "/" as separator, "a/b.c" stops at 2 and gives "b.c", while "a/" gives
  // an empty name.
  std::size_t start = name.size();
  while (start > 0 && !separator_set.has(name[start - 1])) --start;
  return name.substr(start);
}

}  // namespace mk

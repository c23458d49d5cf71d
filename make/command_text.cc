/*
 * Decides whether a recipe line goes to the shell, cuts text into words and folds backslash
 * sequences, keeping no state between calls.
 */
#include "make/command_text.h"

namespace mk {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

bool needs_shell(std::string_view command, std::string_view shell_metas, bool group, bool posix) {
  if (group || posix) return true;
  // An empty set means that no command goes to the shell on account of its text.
  if (shell_metas.empty()) return false;
  return command.find_first_of(shell_metas) != std::string_view::npos;
}

std::vector<std::string> split_words(std::string_view text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_space(text[i])) ++i;
    std::size_t start = i;
    while (i < text.size() && !is_space(text[i])) ++i;
    if (i > start) words.emplace_back(text.substr(start, i - start));
  }
  return words;
}

std::string rewrite_backslashes(std::string_view command) {
  std::string out;
  out.reserve(command.size());
  for (std::size_t i = 0; i < command.size(); ++i) {
    char c = command[i];
    // A backslash in last place has no partner, so it is copied like an ordinary character.
    if (c != '\\' || i + 1 >= command.size()) {
      out += c;
      continue;
    }
    char next = command[i + 1];
    if (next == '\n') {
      out += ' ';
      i += 2;
      while (i < command.size() && (command[i] == ' ' || command[i] == '\t')) ++i;
      // The scan stopped on the first character to keep; step back so that the for loop's ++i
      // lands on it.
      --i;
    } else if (next == '\\') {
      out += '\\';
      ++i;
    } else {
      out += c;
      out += next;
      ++i;
    }
  }
  return out;
}

}  // namespace mk

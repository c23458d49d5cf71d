/*
 * Puts text in single quotes, and decides from a list of plain characters whether a shell word
 * needs them.
 */
#include "cmdpanel/quoting.h"

namespace cmdpanel {

std::string single_quoted(const std::string& text, bool escape) {
  std::string out = "'";
  for (char c : text) out += c == '\'' && escape ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string shell_word(const std::string& word) {
  // An empty word is not plain: it becomes '' and so still counts as an argument.
  bool plain = !word.empty() && word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                       "0123456789/._-+,:@%") == std::string::npos;
  return plain ? word : single_quoted(word, true);
}

}  // namespace cmdpanel

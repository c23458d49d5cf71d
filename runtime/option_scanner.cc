/*
 * Hands out one option letter per call from argv. option_index names the current word and
 * position_ the next letter in it, so "-abc" gives a, b and c over three calls. A call drops a
 * position that no longer fits, opens a new word when position_ is 0, then looks its letter up in
 * letters. A word is left behind once its last letter or an attached argument has been used.
 */
#include "option_scanner.h"

#include <cstdio>
#include <cstring>

namespace rt {

int OptionScanner::scan_option(int argc, char* const* argv, const char* letters) {
  option_argument = nullptr;
  if (letters == nullptr) letters = "";
  bool quiet = letters[0] == ':';
  if (quiet) ++letters;
  bool messages = option_messages && !quiet;

  // The caller may have moved option_index; a stale position starts over.
  if (position_ != 0 && (option_index >= argc || argv[option_index] == nullptr ||
                         position_ >= static_cast<int>(std::strlen(argv[option_index]))))
    position_ = 0;
  const char* self = argc > 0 && argv[0] != nullptr ? argv[0] : "";

  if (position_ == 0) {
    if (option_index < 1) option_index = 1;
    if (option_index >= argc || argv[option_index] == nullptr) return kEnd;
    const char* word = argv[option_index];
    if (word[0] != '-') return kEnd;
    if (word[1] == '\0') {
      if (std::strchr(letters, '-') != nullptr) {
        ++option_index;
        option_letter = '-';
        return '-';
      }
      return kEnd;
    }
    if (std::strcmp(word, "--") == 0) {
      ++option_index;
      return kEnd;
    }
    position_ = 1;
  }

  const char* word = argv[option_index];
  int letter = static_cast<unsigned char>(word[position_]);
  option_letter = letter;
  ++position_;
  bool word_ends = word[position_] == '\0';
  auto next_word = [&] {
    ++option_index;
    position_ = 0;
  };

  // The two markers are refused as letters, or "-:" would match the spec's own punctuation.
  const char* spec = (letter == ':' || letter == ';') ? nullptr : std::strchr(letters, letter);
  if (spec == nullptr) {
    if (messages) std::fprintf(stderr, "%s: Unknown option -%c\n", self, letter);
    if (word_ends) next_word();
    return '?';
  }

  if (spec[1] == ':') {
    if (!word_ends) {
      option_argument = word + position_;
      next_word();
    } else if (option_index + 1 < argc && argv[option_index + 1] != nullptr) {
      // The next word is taken whatever it looks like: with "o:", "-o -x" gives o the argument
      // "-x".
      option_argument = argv[option_index + 1];
      next_word();
      ++option_index;
    } else {
      // The index moves on even for this error, so the next call returns kEnd instead of reporting
      // the letter again.
      next_word();
      if (messages) std::fprintf(stderr, "%s: Option -%c argument missing\n", self, letter);
      return quiet ? ':' : '?';
    }
  } else if (spec[1] == ';') {
    if (!word_ends) option_argument = word + position_;
    next_word();
  } else if (word_ends) {
    next_word();
  }
  return letter;
}

}  // namespace rt

#include "make/makeflags.h"

#include <vector>

namespace mk {

namespace {

bool is_word_blank(char c) { return c == ' ' || c == '\t'; }

// Words at blanks and tabs; a backslash keeps the character after it in the
// word (both stay in the text), as GNU make writes blanks inside values.
std::vector<std::string_view> split_words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_word_blank(text[i])) ++i;
    std::size_t start = i;
    while (i < text.size() && !is_word_blank(text[i])) i += (text[i] == '\\' && i + 1 < text.size()) ? 2 : 1;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

bool is_assignment(std::string_view word) { return word.find('=') != std::string_view::npos; }

// GNU make writes these option letters, which this make does not have (w
// it has since, but only GNU make's value holds it without a leading "-").
constexpr std::string_view kGnuOnlyLetters = "BdLRw";
// The letters that mean the same in both makes.
constexpr std::string_view kSharedLetters = "eiknqstw";

// -jN or -j N: count is what follows the j in its word.
void take_job_count(std::string_view count, const std::vector<std::string_view>& words, std::size_t& w,
                    CommandLine& line) {
  if (count.empty() && w + 1 < words.size() && parse_job_count(words[w + 1]) > 0) count = words[++w];
  line.makeflags_jobs = parse_job_count(count);
}

// A word of option letters, read as this make reads its own.
void take_own_letters(std::string_view word, const std::vector<std::string_view>& words, std::size_t& w,
                      CommandLine& line) {
  std::size_t i = (!word.empty() && word[0] == '-') ? 1 : 0;
  for (; i < word.size(); ++i) {
    char letter = word[i];
    if (letter == 'p') continue;
    if (letter == 'j') {
      take_job_count(word.substr(i + 1), words, w, line);
      return;
    }
    if (takes_argument(letter)) {
      // The argument is the rest of the word, or the next word.
      if (i + 1 == word.size()) ++w;
      return;
    }
    line.option_letters.push_back(letter);
  }
}

// A word of GNU make's: its first word of letters, or an option word.
void take_gnu_word(std::string_view word, const std::vector<std::string_view>& words, std::size_t& w,
                   CommandLine& line) {
  if (word[0] == '-') {
    if (word.size() > 1 && word[1] == 'j') take_job_count(word.substr(2), words, w, line);
    return;  // -I, -O, -l and the like mean nothing here
  }
  for (char letter : word) {
    if (kSharedLetters.find(letter) != std::string_view::npos) line.option_letters.push_back(letter);
  }
}

// A long option of a MAKEFLAGS word; the others are passed over.
void take_long_option(std::string_view option, CommandLine& line) {
  for (std::string_view name : {"--jobserver-auth=", "--jobserver-fds="}) {
    if (option.starts_with(name)) line.jobserver_auth = option.substr(name.size());
  }
  if (option == "--no-print-directory") line.no_print_directory = true;
  if (option == "--print-directory") line.option_letters.push_back('w');
}

}  // namespace

bool makeflags_from_gnu_make(std::string_view makeflags, bool mflags_beside) {
  if (makeflags.starts_with("-")) return false;
  if (mflags_beside) return true;
  for (std::string_view word : split_words(makeflags)) {
    if (word.starts_with("--") || word.starts_with("-I") || word.starts_with("-O") ||
        word.starts_with("-l"))
      return true;
    if (word[0] != '-' && !is_assignment(word) && word.find_first_of(kGnuOnlyLetters) != std::string_view::npos)
      return true;
  }
  return false;
}

void scan_makeflags(std::string_view makeflags, CommandLine& line, bool mflags_beside) {
  const bool gnu = makeflags_from_gnu_make(makeflags, mflags_beside);
  line.makeflags_from_gnu = gnu;
  std::vector<std::string_view> words = split_words(makeflags);
  auto take_letters = gnu ? take_gnu_word : take_own_letters;
  bool assignments_only = false;  // after a "--" word
  for (std::size_t w = 0; w < words.size(); ++w) {
    std::string_view word = words[w];
    if (assignments_only) {
      if (is_assignment(word)) line.macros.push_back(makeflags_assignment(word));
      continue;
    }
    if (word == "--") {
      assignments_only = true;
      continue;
    }
    if (word.starts_with("--")) {
      std::string_view option = word.substr(0, word.find('\n'));
      take_long_option(option, line);
      if (option.size() == word.size()) continue;
      word.remove_prefix(option.size());
    }
    if (!is_assignment(word)) {
      take_letters(word, words, w, line);
      continue;
    }
    // This make's older form: the letters, then each assignment on a line
    // of its own, all in one word when no value holds a blank.
    for (std::size_t start = 0; start <= word.size();) {
      std::size_t end = word.find('\n', start);
      if (end == std::string_view::npos) end = word.size();
      std::string_view part = word.substr(start, end - start);
      if (is_assignment(part)) {
        line.macros.emplace_back(part);
      } else if (!part.empty()) {
        // Nothing after a line is an argument of its letters.
        std::vector<std::string_view> single = {part};
        std::size_t at = 0;
        take_letters(part, single, at, line);
      }
      start = end + 1;
    }
  }
}

std::string mflags_value(const CommandLine& line) {
  return line.option_letters.size() > 1 ? line.option_letters : std::string();
}

std::string makeflags_value(const CommandLine& line, std::string_view job_words) {
  std::string value = line.option_letters.substr(1);
  if (!job_words.empty()) {
    value.push_back(' ');
    value += job_words;
    // A blank keeps the last job word apart from the first assignment.
    if (!line.macros.empty()) value.push_back(' ');
  }
  for (const std::string& macro : line.macros) {
    value.push_back('\n');
    value += macro;
  }
  return value;
}

std::string makeflags_word(std::string_view assignment) {
  std::string word;
  for (char c : assignment) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\\') word.push_back('\\');
    if (c == '$') word.push_back('$');
    word.push_back(c);
  }
  return word;
}

std::string makeflags_assignment(std::string_view word) {
  std::string text;
  for (std::size_t i = 0; i < word.size(); ++i) {
    char c = word[i];
    if (c == '\\' && i + 1 < word.size()) {
      text.push_back(word[++i]);
    } else {
      text.push_back(c);
      if (c == '$' && i + 1 < word.size() && word[i + 1] == '$') ++i;
    }
  }
  return text;
}

std::string makeflags_for_children(const CommandLine& line, std::string_view job_words) {
  std::string value = line.option_letters;
  if (!job_words.empty()) {
    value.push_back(' ');
    value += job_words;
  }
  if (line.no_print_directory) value += " --no-print-directory";
  if (!line.macros.empty()) value += " --";
  for (const std::string& macro : line.macros) {
    value.push_back(' ');
    value += makeflags_word(macro);
  }
  return value == "-" ? std::string() : value;
}

}  // namespace mk

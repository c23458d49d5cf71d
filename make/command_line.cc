#include "make/command_line.h"

namespace mk {

namespace {

// Records an option that takes an argument. Returns false on failure.
bool take_option_argument(char letter, std::string argument, CommandLine& line) {
  switch (letter) {
    case 'C':
      line.gnu_change_directory = true;
      [[fallthrough]];
    case 'c':
      line.immediate.push_back({ImmediateOption::kChangeDirectory, std::move(argument)});
      break;
    case 'D':
      line.immediate.push_back({ImmediateOption::kDefine, std::move(argument)});
      break;
    case 'f':
      if (static_cast<int>(line.makefiles.size()) >= kMaxMakefiles) {
        line.failure = CommandLine::kTooManyMakefiles;
        line.failed_letter = letter;
        return false;
      }
      line.makefiles.push_back(std::move(argument));
      break;
  }
  return true;
}

// The long options of GNU make that this make has. Returns false when
// scanning stops (an unknown option, or one that acts at once).
bool take_long_option(const std::string& word, CommandLine& line) {
  if (word == "--version" || word == "--help") {
    line.immediate.push_back({word == "--help" ? ImmediateOption::kHelp : ImmediateOption::kVersion, {}});
    return false;
  }
  if (word == "--print-directory") {
    line.option_letters.push_back('w');
  } else if (word == "--progress") {
    line.progress = true;
  } else if (word == "--no-print-directory") {
    line.no_print_directory = true;
  } else {
    line.failure = CommandLine::kUnknownLongOption;
    line.failed_word = word;
    return false;
  }
  return true;
}

}  // namespace

bool takes_argument(char letter) { return letter == 'c' || letter == 'C' || letter == 'f' || letter == 'D'; }

// Zero stands for both a bad count and a literal 0. At most six digits are accepted, so the result
// stays at or below 999999: "12" goes 1, then 1 * 10 + 2 = 12, while "4x" gives 0.
int parse_job_count(std::string_view text) {
  if (text.empty() || text.size() > 6) return 0;
  int count = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    count = count * 10 + (c - '0');
  }
  return count;
}

void scan_arguments(const std::vector<std::string>& words, CommandLine& line) {
  std::size_t w = 0;
  for (; w < words.size(); ++w) {
    const std::string& word = words[w];
    if (word.empty() || word[0] != '-') {
      if (word.find('=') != std::string::npos) {
        line.macros.push_back(word);
        continue;
      }
      break;
    }
    if (word == "--") {
      ++w;
      break;
    }
    if (word.size() > 2 && word[1] == '-') {
      if (!take_long_option(word, line)) return;
      continue;
    }
    for (std::size_t i = 1; i < word.size(); ++i) {
      char letter = word[i];
      if (takes_argument(letter)) {
        std::string argument;
        if (i + 1 < word.size()) {
          argument = word.substr(i + 1);
        } else if (w + 1 < words.size()) {
          argument = words[++w];
        } else {
          line.failure = CommandLine::kMissingArgument;
          line.failed_letter = letter;
          return;
        }
        if (!take_option_argument(letter, std::move(argument), line)) return;
        break;
      }
      if (letter == 'p') {
        line.dump = true;
        continue;
      }
      if (letter == 'j') {
        // The count is the rest of the word or the next word, and must be
        // there: an unbounded number of jobs is never the default.
        std::string count;
        if (i + 1 < word.size()) {
          count = word.substr(i + 1);
        } else if (w + 1 < words.size()) {
          count = words[++w];
        } else {
          line.failure = CommandLine::kMissingArgument;
          line.failed_letter = letter;
          return;
        }
        line.jobs = parse_job_count(count);
        if (line.jobs == 0) {
          line.failure = CommandLine::kBadJobCount;
          line.failed_letter = letter;
          return;
        }
        break;
      }
      if (letter == 'v') {
        line.verbose = true;
        break;
      }
      if (letter == 'V' || letter == 'h') {
        line.immediate.push_back({letter == 'V' ? ImmediateOption::kBanner : ImmediateOption::kHelp, {}});
        return;
      }
      line.option_letters.push_back(letter);
    }
  }
  for (; w < words.size(); ++w) {
    if (words[w].find('=') != std::string::npos)
      line.macros.push_back(words[w]);
    else
      line.targets.push_back(words[w]);
  }
}

}  // namespace mk

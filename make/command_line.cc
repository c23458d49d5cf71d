#include "make/command_line.h"

namespace mk {

namespace {

bool takes_argument(char letter) { return letter == 'c' || letter == 'f' || letter == 'D'; }

std::vector<std::string_view> split_blanks(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    std::size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

// Records an option that takes an argument. Returns false on failure.
bool take_option_argument(char letter, std::string argument, CommandLine& line) {
  switch (letter) {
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

}  // namespace

int parse_job_count(std::string_view text) {
  if (text.empty() || text.size() > 6) return 0;
  int count = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    count = count * 10 + (c - '0');
  }
  return count;
}

void scan_makeflags(std::string_view makeflags, CommandLine& line) {
  std::vector<std::string_view> words = split_blanks(makeflags);
  for (std::size_t w = 0; w < words.size(); ++w) {
    std::string_view word = words[w];
    if (word.substr(0, 2) == "--") {
      // Long options come from job-server parents; only these are read.
      std::string_view option = word.substr(0, word.find('\n'));
      for (std::string_view name : {"--jobserver-auth=", "--jobserver-fds="}) {
        if (option.substr(0, name.size()) == name) line.jobserver_auth = option.substr(name.size());
      }
      if (option.size() == word.size()) continue;
      // Assignments follow on the next lines of the same word.
      word.remove_prefix(option.size());
    }
    if (word.find('=') != std::string_view::npos) {
      line.macros.emplace_back(word);
      continue;
    }
    std::size_t i = (word[0] == '-') ? 1 : 0;
    for (; i < word.size(); ++i) {
      char letter = word[i];
      if (letter == 'p') continue;
      if (letter == 'j') {
        std::string_view count = word.substr(i + 1);
        if (count.empty() && w + 1 < words.size() && parse_job_count(words[w + 1]) > 0)
          count = words[++w];
        line.makeflags_jobs = parse_job_count(count);
        break;
      }
      if (takes_argument(letter)) {
        // The argument is the rest of the word, or the next word.
        if (i + 1 == word.size()) ++w;
        break;
      }
      line.option_letters.push_back(letter);
    }
  }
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
    if (word == "--progress") {
      line.progress = true;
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
      if (letter == 'V') {
        line.immediate.push_back({ImmediateOption::kBanner, {}});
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

}  // namespace mk

#pragma once
// The text functions of the $(name args) call form: pure operations on
// words, with GNU make's results (whitespace between words folded into one
// blank wherever GNU make folds it).
#include <string>
#include <string_view>
#include <vector>

namespace mk::words {

// The words of a text, split at blanks, tabs and newlines.
std::vector<std::string_view> split(std::string_view text);

std::string subst(std::string_view from, std::string_view to, std::string_view text);
// pattern and replacement hold at most one "%" that counts: the first.
std::string patsubst(std::string_view pattern, std::string_view replacement, std::string_view text);
std::string strip(std::string_view text);
std::string findstring(std::string_view find, std::string_view text);
// Words matching (keep) or not matching (!keep) any of the patterns.
std::string filter(std::string_view patterns, std::string_view text, bool keep);
std::string sort(std::string_view text);
std::string firstword(std::string_view text);
std::string lastword(std::string_view text);
std::string words_count(std::string_view text);
// Words first..last (1-based, inclusive); first is at least 1.
std::string wordlist(long first, long last, std::string_view text);

// File-name parts of every word.
std::string dir(std::string_view text);
std::string notdir(std::string_view text);
std::string suffix(std::string_view text);
std::string basename(std::string_view text);
std::string addsuffix(std::string_view suffix, std::string_view text);
std::string addprefix(std::string_view prefix, std::string_view text);
std::string join(std::string_view first, std::string_view second);
// Each word made absolute against directory, with "." and ".." and
// repeated "/" resolved by text alone.
std::string abspath(std::string_view text, std::string_view directory);

}  // namespace mk::words

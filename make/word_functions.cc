/*
 * Computes the word functions of the call form, each taking text and returning a new string
 * without keeping state. split cuts the text into words; functions that change word by word pass
 * through each_word, while those that choose or pair words collect them with text_join. The words
 * and the Pattern parts are views, so the text they were cut from must outlive them. patsubst and
 * filter share Pattern for "%" matching, and suffix and basename share suffix_dot.
 */
#include "make/word_functions.h"

#include <algorithm>

#include "make/text_routines.h"

namespace mk::words {

namespace {

// The words, each changed by part and joined with one blank; a word that
// part turns into nothing still counts (two blanks in a row).
template <class Part>
std::string each_word(std::string_view text, Part part) {
  // A flag and not an empty result tells the first word: basename of ".c a.c" turns the first word
  // into nothing and must still give a blank before "a".
  std::string result;
  bool first = true;
  for (std::string_view word : split(text)) {
    if (!first) result.push_back(' ');
    first = false;
    part(result, word);
  }
  return result;
}

std::string joined(const std::vector<std::string_view>& list) {
  std::string result;
  for (std::string_view word : list) text_join(result, ' ', word);
  return result;
}

// A "%" pattern split at its first "%".
struct Pattern {
  explicit Pattern(std::string_view text) : whole(text), percent(text.find('%')) {}
  bool has_percent() const { return percent != std::string_view::npos; }
  std::string_view prefix() const { return whole.substr(0, percent); }
  // Meaningful only with a "%": without one, percent + 1 wraps round to 0 and the whole text comes
  // back. Callers ask has_percent first.
  std::string_view suffix() const { return whole.substr(percent + 1); }
  // Whether word matches; the stem then goes to stem.
  bool match(std::string_view word, std::string_view& stem) const {
    // Without a "%" the word must be equal to the pattern, and stem is left untouched.
    if (!has_percent()) return word == whole;
    std::string_view p = prefix(), s = suffix();
    // Prefix and suffix may not overlap: "a%a" matches "aa" with an empty stem but not "a". The
    // test also keeps the subtractions below from wrapping.
    if (word.size() < p.size() + s.size()) return false;
    if (word.substr(0, p.size()) != p || word.substr(word.size() - s.size()) != s) return false;
    stem = word.substr(p.size(), word.size() - p.size() - s.size());
    return true;
  }
  std::string_view whole;
  std::size_t percent;
};

std::size_t last_slash(std::string_view word) { return word.rfind('/'); }

// The position of the suffix's "." in word, npos when the file part has none.
std::size_t suffix_dot(std::string_view word) {
  std::size_t dot = word.rfind('.');
  if (dot == std::string_view::npos) return dot;
  std::size_t slash = last_slash(word);
  // In "a.b/c" the last dot belongs to the directory, so the word has no suffix. In ".c" the dot
  // is at 0 and the whole name is the suffix.
  if (slash != std::string_view::npos && slash > dot) return std::string_view::npos;
  return dot;
}

}  // namespace

std::vector<std::string_view> split(std::string_view text) {
  std::vector<std::string_view> list;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_white(text[i])) ++i;
    std::size_t start = i;
    while (i < text.size() && !is_white(text[i])) ++i;
    // White space at the end of the text leaves start at the end, and no empty word is added;
    // callers may rely on words being non-empty.
    if (i > start) list.push_back(text.substr(start, i - start));
  }
  return list;
}

std::string subst(std::string_view from, std::string_view to, std::string_view text) {
  std::string result;
  // An empty from would be found at the same place forever; instead to is appended once at the
  // end.
  if (from.empty()) {
    result.assign(text);
    result.append(to);
    return result;
  }
  std::size_t at = 0;
  // The search goes on behind each hit, so hits do not overlap and inserted text is not searched:
  // "aa" to "b" turns "aaa" into "ba".
  for (std::size_t hit; (hit = text.find(from, at)) != std::string_view::npos; at = hit + from.size()) {
    result.append(text.substr(at, hit - at));
    result.append(to);
  }
  result.append(text.substr(at));
  return result;
}

std::string patsubst(std::string_view pattern, std::string_view replacement, std::string_view text) {
  Pattern from(pattern);
  Pattern to(replacement);
  return each_word(text, [&](std::string& out, std::string_view word) {
    std::string_view stem;
    if (!from.match(word, stem)) {
      out.append(word);
    } else if (from.has_percent() && to.has_percent()) {
      // With "%.c" and "%.o" the word "src/a.c" has the stem "src/a" and becomes "src/a.o".
      out.append(to.prefix()).append(stem).append(to.suffix());
    } else {
      // When either side lacks a "%", the replacement is taken literally, so a "%" in it stays as
      // a character.
      out.append(replacement);
    }
  });
}

std::string strip(std::string_view text) { return joined(split(text)); }

std::string findstring(std::string_view find, std::string_view text) {
  return text.find(find) != std::string_view::npos ? std::string(find) : std::string();
}

std::string filter(std::string_view patterns, std::string_view text, bool keep) {
  std::vector<Pattern> list;
  for (std::string_view pattern : split(patterns)) list.emplace_back(pattern);
  std::string result;
  for (std::string_view word : split(text)) {
    std::string_view stem;
    bool matched = std::any_of(list.begin(), list.end(),
                               [&](const Pattern& p) { return p.match(word, stem); });
    // One test serves both directions: keep picks the words that match, !keep those that match
    // none. Order and duplicates stay.
    if (matched == keep) text_join(result, ' ', word);
  }
  return result;
}

std::string sort(std::string_view text) {
  std::vector<std::string_view> list = split(text);
  std::sort(list.begin(), list.end());
  // unique drops only equal neighbours, so it needs the sorted list: "b a b" gives "a b".
  list.erase(std::unique(list.begin(), list.end()), list.end());
  return joined(list);
}

std::string firstword(std::string_view text) {
  std::vector<std::string_view> list = split(text);
  return list.empty() ? std::string() : std::string(list.front());
}

std::string lastword(std::string_view text) {
  std::vector<std::string_view> list = split(text);
  return list.empty() ? std::string() : std::string(list.back());
}

std::string words_count(std::string_view text) { return std::to_string(split(text).size()); }

std::string wordlist(long first, long last, std::string_view text) {
  std::vector<std::string_view> list = split(text);
  std::string result;
  // A last beyond the end is cut to the list, so 2 to 9 of "a b c" gives "b c"; first above last
  // gives nothing. A first of 0 would index before the list.
  for (long i = first; i <= last && i <= static_cast<long>(list.size()); ++i)
    text_join(result, ' ', list[static_cast<std::size_t>(i - 1)]);
  return result;
}

std::string dir(std::string_view text) {
  return each_word(text, [](std::string& out, std::string_view word) {
    std::size_t slash = last_slash(word);
    // The slash stays with the directory: "src/a.c b" gives "src/ ./".
    out.append(slash == std::string_view::npos ? std::string_view("./") : word.substr(0, slash + 1));
  });
}

std::string notdir(std::string_view text) {
  return each_word(text, [](std::string& out, std::string_view word) {
    std::size_t slash = last_slash(word);
    out.append(slash == std::string_view::npos ? word : word.substr(slash + 1));
  });
}

std::string suffix(std::string_view text) {
  std::string result;
  for (std::string_view word : split(text)) {
    std::size_t dot = suffix_dot(word);
    // Words without a suffix are dropped here, not kept as empty ones: "a.c b c.o" gives ".c .o".
    if (dot != std::string_view::npos) text_join(result, ' ', word.substr(dot));
  }
  return result;
}

std::string basename(std::string_view text) {
  return each_word(text, [](std::string& out, std::string_view word) {
    // Without a suffix the position is npos, and substr then returns the whole word.
    out.append(word.substr(0, suffix_dot(word)));
  });
}

std::string addsuffix(std::string_view suffix, std::string_view text) {
  return each_word(text, [&](std::string& out, std::string_view word) { out.append(word).append(suffix); });
}

std::string addprefix(std::string_view prefix, std::string_view text) {
  return each_word(text, [&](std::string& out, std::string_view word) { out.append(prefix).append(word); });
}

std::string join(std::string_view first, std::string_view second) {
  std::vector<std::string_view> a = split(first);
  std::vector<std::string_view> b = split(second);
  std::string result;
  // Runs to the longer list, so words without a partner are kept: "a b" with ".c" gives "a.c b".
  for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    std::string word;
    if (i < a.size()) word.append(a[i]);
    if (i < b.size()) word.append(b[i]);
    text_join(result, ' ', word);
  }
  return result;
}

std::string abspath(std::string_view text, std::string_view directory) {
  return each_word(text, [&](std::string& out, std::string_view word) {
    std::string path = word.front() == '/' ? std::string(word) : std::string(directory) + "/" + std::string(word);
    // Slashes become blanks so that split drops the empty parts of "//". The parts are views into
    // spaced, which must live until they are written out.
    std::string spaced = subst("/", " ", path);
    std::vector<std::string_view> parts;
    for (std::string_view part : split(spaced)) {
      if (part == ".") continue;
      if (part == "..") {
        // A ".." at the root has nothing to remove and stays there. Against "/a/b" the word
        // "../x//y" becomes "/a/x/y".
        if (!parts.empty()) parts.pop_back();
        continue;
      }
      parts.push_back(part);
    }
    // With no part left the result is the root itself, which the loop below would leave empty.
    if (parts.empty()) out.push_back('/');
    for (std::string_view part : parts) out.append("/").append(part);
  });
}

}  // namespace mk::words

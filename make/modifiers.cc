/*
 * Rewrites the value of a macro reference according to the text after its colon. A top-level "="
 * selects the suffix substitution and settles the whole text; otherwise a modifier list is run
 * from left to right. In the list, file-part and case letters only gather in pending bits, which
 * are applied together at a ":" or at the end, while substitutions and quoted modifiers change the
 * value at once. Arguments that may hold macros are expanded through the host, after their bounds
 * have been found in the raw text.
 */
#include "make/modifiers.h"

#include <cctype>
#include <optional>

#include "make/diagnostics.h"
#include "make/expander.h"
#include "make/make_state.h"
#include "make/text_routines.h"

namespace mk {

namespace {

// The three bits combine freely: the f letter sets base and suffix together, and all three name
// the whole word.
constexpr unsigned kSuffixBit = 1;
constexpr unsigned kDirectoryBit = 2;
constexpr unsigned kBaseBit = 4;
constexpr unsigned kAllFileBits = 7;

void convert_case(std::string& text, char letter_case) {
  for (char& c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    c = static_cast<char>(letter_case == 'u' ? std::toupper(u) : std::tolower(u));
  }
}

// The directory of a word for the "d" letter alone.
std::string_view directory_of(const MakeState& state, std::string_view word) {
  std::string_view file = file_name_part(state, word);
  std::size_t dir_length = word.size() - file.size();
  if (dir_length == 0) return ".";
  if (dir_length == 1) return word.substr(0, 1);  // "/a" keeps its only separator
  return word.substr(0, dir_length - 1);
}

// Relies on the file name being the tail of the word, so the directory is what precedes it, with
// its separator. For "src/a.c", the base bit gives "a", base and directory give "src/a", and base
// and suffix give "a.c".
std::string word_parts(const MakeState& state, std::string_view word, unsigned bits) {
  std::string_view file = file_name_part(state, word);
  std::string_view directory = word.substr(0, word.size() - file.size());
  std::string part;
  if (bits & kDirectoryBit) part.append(directory);
  if (bits & kSuffixBit) {
    part.append(file);
  } else {
    // Only the file name is searched, so the dot in "lib.d/a" is not taken for the start of a
    // suffix.
    std::size_t dot = file.rfind('.');
    part.append(dot == std::string_view::npos ? file : file.substr(0, dot));
  }
  return part;
}

// Occurrences of old that end a word (followed by blank, tab or the end)
// become new.
std::string substitute_suffix(std::string_view value, std::string_view old_text,
                              std::string_view new_text) {
  // An empty search text would match at every position, so the value is returned as it is.
  if (old_text.empty()) return std::string(value);
  std::string result;
  result.reserve(value.size());
  std::size_t copied = 0;
  std::size_t search = 0;
  while (search <= value.size()) {
    std::size_t at = value.find(old_text, search);
    if (at == std::string_view::npos) break;
    std::size_t end = at + old_text.size();
    // With ".o" to ".c", "a.o b.o.x" becomes "a.c b.o.x", because the second match is followed by
    // a dot.
    if (end == value.size() || value[end] == ' ' || value[end] == '\t') {
      result.append(value.substr(copied, at - copied)).append(new_text);
      copied = search = end;
    } else {
      // Advancing by one character keeps overlapping matches in reach. Looking for "aa" in "aaa",
      // the match at 0 does not end the word, but the one at 1 does.
      search = at + 1;
    }
  }
  result.append(value.substr(copied));
  return result;
}

// Works from left to right and resumes after each match, so inserted text is never searched again:
// "aaa" with "aa" to "b" gives "ba".
std::string substitute_all(std::string_view value, std::string_view old_text,
                           std::string_view new_text) {
  if (old_text.empty()) return std::string(value);
  std::string result;
  result.reserve(value.size());
  std::size_t copied = 0;
  for (std::size_t at = value.find(old_text); at != std::string_view::npos;
       at = value.find(old_text, copied)) {
    result.append(value.substr(copied, at - copied)).append(new_text);
    copied = at + old_text.size();
  }
  result.append(value.substr(copied));
  return result;
}

// The separator of t"...", with its backslash escapes.
std::string unescape_separator(std::string_view raw) {
  std::string out;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    char c = raw[i];
    // A backslash at the very end has nothing to escape and is kept.
    if (c != '\\' || i + 1 >= raw.size()) {
      out.push_back(c);
      continue;
    }
    char e = raw[++i];
    switch (e) {
      case 'n': out.push_back('\n'); break;
      case 't': out.push_back('\t'); break;
      case 'r': out.push_back('\r'); break;
      case 'f': out.push_back('\f'); break;
      case 'v': out.push_back('\v'); break;
      case 'b': out.push_back('\b'); break;
      case 'a': out.push_back('\a'); break;
      default:
        if (e >= '0' && e <= '7') {
          unsigned code = 0;
          int digits = 0;
          // Takes up to three octal digits, starting with the one already in e: "\101" gives 64 +
          // 1 = 65. Larger values keep their low eight bits.
          while (digits < 3 && i < raw.size() && raw[i] >= '0' && raw[i] <= '7') {
            code = code * 8 + static_cast<unsigned>(raw[i] - '0');
            ++i;
            ++digits;
          }
          // The digit loop stops one past the last digit, and the for loop will advance again.
          --i;
          out.push_back(static_cast<char>(code & 0xFF));
        } else {
          out.push_back(e);  // \" \\ and any other character stand for themselves
        }
    }
  }
  return out;
}

// The separator goes between words only, so leading and trailing white space vanish: " a  b "
// joined with "," gives "a,b".
std::string join_words(std::string_view value, std::string_view separator) {
  std::string out;
  std::size_t i = 0;
  bool first = true;
  while (i < value.size()) {
    while (i < value.size() && is_white(value[i])) ++i;
    std::size_t start = i;
    while (i < value.size() && !is_white(value[i])) ++i;
    if (i == start) break;
    if (!first) out.append(separator);
    out.append(value.substr(start, i - start));
    first = false;
  }
  return out;
}

// The position of a "=" that makes the modifier text a suffix substitution,
// or npos.
std::size_t substitution_equals(std::string_view mods, char opening) {
  char closing = opening == '(' ? ')' : '}';
  // Depth 1 is the reference itself. A nested reference with the same kind of bracket raises it,
  // so its own "=" is not mistaken for the outer one.
  int depth = 1;
  for (std::size_t i = 0; i < mods.size(); ++i) {
    char c = mods[i];
    if (c == '$' && i + 1 < mods.size()) {
      // "$$" is skipped as a pair, so a bracket after it does not open a level.
      if (mods[i + 1] == '$') {
        ++i;
      } else if (mods[i + 1] == opening) {
        ++depth;
        ++i;
      }
    } else if (c == closing) {
      --depth;
    } else if (c == '=' && depth == 1) {
      return i;
    }
  }
  return std::string_view::npos;
}

// State for one pass over a modifier list. It keeps a reference to the context, which must outlive
// it.
class ModifierList {
 public:
  ModifierList(ModifierHost& host, const ModifierContext& context)
      : host_(host), state_(host.state()), context_(context) {}

  std::string run(std::string value) {
    std::string_view mods = context_.modifiers;
    std::size_t i = 0;
    while (i < mods.size()) {
      char c = mods[i];
      switch (c) {
        case 'b': case 'B': bits_ |= kBaseBit; ++i; break;
        case 'd': case 'D': bits_ |= kDirectoryBit; ++i; break;
        case 'f': case 'F': bits_ |= kBaseBit | kSuffixBit; ++i; break;
        case 'u': case 'U': case_ = 'u'; ++i; break;
        case 'l': case 'L': case_ = 'l'; ++i; break;
        case ':':
          // Groups apply in sequence: "d:f" turns "src/lib/a.c" into "src/lib" and then "lib",
          // whereas "df" in one group selects every part and leaves the word unchanged.
          value = flush(std::move(value));
          ++i;
          break;
        case 's': case 'S': {
          // Substitution does not apply letters still waiting in the same group; they are dropped
          // with a warning, and so is the substitution letter itself. A ":" before it applies them
          // first.
          if (pending()) {
            report_warning(state_, "Characters after substitution modifier ignored in $%S",
                           context_.reference);
            drop();
            ++i;
            break;
          }
          std::optional<std::size_t> next = substitution(mods, i, value);
          if (!next) return value;  // -k: the value as it stood
          i = *next;
          break;
        }
        case 't': case 'T': case '^': case '+': {
          if (pending()) {
            report_warning(state_, "'%C' can't be used in a modifier list - ignored", c);
            drop();
            ++i;
            break;
          }
          std::optional<std::size_t> next = quoted(mods, i, value);
          if (!next) return value;
          i = *next;
          break;
        }
        default:
          report_fatal(state_, "Illegal modifier (%C) in macro \"%20S\"", c, context_.after_dollar);
      }
    }
    return flush(std::move(value));
  }

 private:
  // Nonzero bits or a case letter mean that work is waiting for the next flush.
  bool pending() const { return bits_ != 0 || case_ != 0; }
  void drop() {
    bits_ = 0;
    case_ = 0;
  }
  std::string flush(std::string value) {
    if (!pending()) return value;
    std::string result = apply_file_parts(state_, value, bits_, case_);
    drop();
    return result;
  }

  void expected_closing(char expected, char letter) {
    report_error(state_, "Expected closing '%C' for modifier '%C' in $%S", expected, letter,
                 context_.reference);
  }

  // s/old/new/ at mods[i]; the position after it, or nullopt after an
  // error under -k.
  std::optional<std::size_t> substitution(std::string_view mods, std::size_t i,
                                          std::string& value) {
    char letter = mods[i];
    if (i + 1 >= mods.size()) {
      expected_closing(context_.opening == '(' ? ')' : '}', letter);
      return std::nullopt;
    }
    // Whatever character follows the letter is the delimiter. For "s/a/bc/u" at 0, the delimiters
    // are at 1, 3 and 6, and the result is 7, the position of "u".
    char delimiter = mods[i + 1];
    std::size_t old_start = i + 2;
    std::size_t old_end = mods.find(delimiter, old_start);
    std::size_t new_end =
        old_end == std::string_view::npos ? old_end : mods.find(delimiter, old_end + 1);
    if (new_end == std::string_view::npos) {
      expected_closing(delimiter, letter);
      return std::nullopt;
    }
    // Expansion comes after the delimiters are located, so a macro whose value contains the
    // delimiter cannot split the argument.
    std::string old_text =
        host_.expand_argument(mods.substr(old_start, old_end - old_start), context_.room, false);
    std::string new_text =
        host_.expand_argument(mods.substr(old_end + 1, new_end - old_end - 1), context_.room, false);
    value = substitute_all(value, old_text, new_text);
    return new_end + 1;
  }

  // t"sep", ^"prefix" or +"suffix" at mods[i].
  std::optional<std::size_t> quoted(std::string_view mods, std::size_t i, std::string& value) {
    char letter = mods[i];
    if (i + 1 >= mods.size() || mods[i + 1] != '"') {
      report_fatal(state_, "Argument string to (%C) must be quoted with \"", letter);
    }
    std::size_t start = i + 2;
    std::size_t close = start;
    // An escaped quote or backslash is stepped over as a pair, so it does not end the string. The
    // backslashes stay in the argument.
    while (close < mods.size() && mods[close] != '"') {
      if (mods[close] == '\\' && close + 1 < mods.size() &&
          (mods[close + 1] == '\\' || mods[close + 1] == '"')) {
        ++close;
      }
      ++close;
    }
    if (close >= mods.size()) {
      expected_closing('"', letter);
      return std::nullopt;
    }
    std::string_view argument = mods.substr(start, close - start);
    if (letter == 't' || letter == 'T') {
      // The separator gets its escapes decoded but no macro expansion, unlike the prefix and
      // suffix below.
      value = join_words(value, unescape_separator(argument));
    } else {
      std::string expanded = host_.expand_argument(argument, context_.room, true);
      value = word_cross(expanded, value, letter == '^');
    }
    return close + 1;
  }

  ModifierHost& host_;
  MakeState& state_;
  const ModifierContext& context_;
  unsigned bits_ = 0;
  char case_ = 0;
};

}  // namespace

std::string apply_file_parts(const MakeState& state, std::string_view value, unsigned file_bits,
                             char letter_case) {
  // Selecting every part changes nothing, and returning early also keeps the white space exactly
  // as it was.
  if (file_bits == kAllFileBits && !letter_case) return std::string(value);
  std::string result;
  if (file_bits == 0) {
    result.assign(value);
  } else {
    result.reserve(value.size());
    bool only_directory = file_bits == kDirectoryBit && !letter_case;
    std::size_t i = 0;
    while (i < value.size() && is_white(value[i])) ++i;
    while (i < value.size()) {
      std::size_t start = i;
      while (i < value.size() && !is_white(value[i])) ++i;
      std::string_view word = value.substr(start, i - start);
      if (only_directory) {
        result.append(directory_of(state, word));
      } else {
        result.append(word_parts(state, word, file_bits));
      }
      // One white-space character is kept after each word and the rest of the run is skipped. With
      // the base bit, "  a.c   b.c " becomes "a b ".
      if (i < value.size()) result.push_back(value[i++]);  // the separator that followed
      while (i < value.size() && is_white(value[i])) ++i;
    }
  }
  // Case is changed last, on the selected parts only. With no file bits the value gets here whole,
  // white space included.
  if (letter_case) convert_case(result, letter_case);
  return result;
}

std::string apply_modifiers(ModifierHost& host, const ModifierContext& context, std::string value) {
  // This test precedes the list, so in ".o=.c" no character is ever read as a modifier letter.
  std::size_t equals = substitution_equals(context.modifiers, context.opening);
  if (equals != std::string_view::npos) {
    std::string old_text = host.expand_argument(context.modifiers.substr(0, equals), context.room, false);
    std::string new_text =
        host.expand_argument(context.modifiers.substr(equals + 1), context.room, false);
    return substitute_suffix(value, old_text, new_text);
  }
  return ModifierList(host, context).run(std::move(value));
}

}  // namespace mk

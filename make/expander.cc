#include "make/expander.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "make/diagnostics.h"
#include "make/functions.h"
#include "make/hash_tables.h"
#include "make/make_limits.h"
#include "make/make_state.h"
#include "make/modifiers.h"
#include "make/text_routines.h"
#include "make/word_functions.h"

namespace mk {

namespace {

// Output with a bounded room: a copy that would not fit is "Expansion too
// long".
struct Room {
  Room(MakeState& s, std::size_t max) : state(s), limit(max) {}
  MakeState& state;
  std::size_t limit;  // longest text allowed
  std::string text;

  // This cannot wrap below zero, because append and push check before they add. With a limit of 10
  // and 7 characters held, a piece of 4 is refused.
  std::size_t left() const { return limit - text.size(); }
  void check(std::size_t extra) const {
    if (extra > left()) report_fatal(state, "Expansion too long");
  }
  void append(std::string_view piece) {
    check(piece.size());
    text.append(piece);
  }
  void push(char c) {
    check(1);
    text.push_back(c);
  }
};

// Clears a macro's expanding mark however the expansion ends.
struct ExpandingMark {
  explicit ExpandingMark(macro_entry& e) : entry(e) { entry.flags |= kMacroExpanding; }
  // Only this one bit is cleared, so marks set during the expansion, such as kMacroUsed, survive.
  ~ExpandingMark() { entry.flags &= static_cast<std::uint16_t>(~kMacroExpanding); }
  macro_entry& entry;
};

class Expander final : public ModifierHost {
 public:
  Expander(MakeState& state, std::size_t* semicolon_stop)
      : state_(state), semicolon_slot_(semicolon_stop) {
    // Preset to npos, so the caller sees "no stop" unless an unquoted ";" is met.
    if (semicolon_slot_) *semicolon_slot_ = std::string_view::npos;
  }

  std::string run(std::string_view text) {
    top_text_ = text;
    Room room(state_, state_.expansion_limit);
    // Most lines expand to about their own length: one allocation.
    room.text.reserve(std::min(text.size(), state_.expansion_limit));
    expand_into(text, room, true);
    return std::move(room.text);
  }

  // ModifierHost: expansion of a modifier argument within the room left.
  std::string expand_argument(std::string_view text, std::size_t room, bool trim) override {
    // apply_modifiers calls back into this object in the middle of an outer expansion, so the
    // outer trim setting must be put back afterwards.
    bool saved = trim_;
    trim_ = trim;
    Room sub(state_, room);
    expand_into(text, sub, false);
    trim_ = saved;
    return std::move(sub.text);
  }
  MakeState& state() override { return state_; }

 private:
  void expand_into(std::string_view text, Room& out, bool top) {
    std::size_t pos = 0;
    if (state_.brace_expand && !state_.posix) {
      while (pos < text.size() && !stopped_) {
        char c = text[pos];
        if (is_white(c)) {
          out.push(c);
          ++pos;
        } else {
          pos = expand_brace_word(text, pos, out, top);
        }
      }
    } else {
      // Without brace groups, blanks are plain text too: runs of plain
      // text are copied whole and only the characters that mean something
      // are looked at one by one.
      const bool stops = top && semicolon_slot_;
      while (pos < text.size() && !stopped_) {
        std::size_t end = stops ? next_stop_character(text, pos) : text.find('$', pos);
        if (end == std::string_view::npos) end = text.size();
        out.append(text.substr(pos, end - pos));
        if (end == text.size()) break;
        pos = expand_step(text, end, out, top);
      }
    }
    if (trim_) {
      while (!out.text.empty() && is_white(out.text.back())) out.text.pop_back();
    }
  }

  // The first character from pos on that expand_step treats as more than
  // itself while a top-level text stops at ";" (npos when there is none).
  // One memchr a character, each over the text before the nearest found so
  // far: on lines of a few dozen characters that beats a test of each.
  static std::size_t next_stop_character(std::string_view text, std::size_t pos) {
    std::size_t end = text.size();
    for (char c : {'$', ';', '"', '\\'}) {
      const void* hit = std::memchr(text.data() + pos, c, end - pos);
      if (hit) end = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
    }
    return end == text.size() ? std::string_view::npos : end;
  }

  // One character or reference of a word (no brace groups).
  std::size_t expand_step(std::string_view text, std::size_t pos, Room& out, bool top) {
    char c = text[pos];
    if (c == '$') return expand_reference(text, pos + 1, out);
    // Quotes, backslashes and semicolons matter only in the text as written, not in macro values.
    // If X is "a;b", then "$(X);c" yields "a;b" and stops at offset 4.
    if (top && semicolon_slot_) {
      if (c == '"') {
        in_quotes_ = !in_quotes_;
      } else if (c == '\\' && pos + 1 < text.size()) {
        // The next character is ordinary: copied, never a stop or a quote.
        out.push(c);
        // Copying both characters at once also keeps "\$" from starting a reference and an escaped
        // blank from ending the word.
        out.push(text[pos + 1]);
        return pos + 2;
      } else if (c == ';' && !in_quotes_) {
        *semicolon_slot_ = static_cast<std::size_t>(text.data() + pos - top_text_.data());
        stopped_ = true;
        // Together with stopped_ this ends the loops above, so nothing after the ";" is expanded.
        return text.size();
      }
    }
    out.push(c);
    return pos + 1;
  }

  // Builds the word from three parts: before is the text ahead of the first group, result the
  // words so far, and current the plain text since the last group. For "a{b c}d" these are "a", "b
  // c" and "d", which join to "ab ac" and then "abd acd".
  std::size_t expand_brace_word(std::string_view text, std::size_t pos, Room& out, bool top) {
    std::size_t word_start = pos;
    Room current(state_, out.left());
    std::string before;
    std::string result;
    bool have_group = false;
    while (pos < text.size() && !is_white(text[pos]) && !stopped_) {
      char c = text[pos];
      if (c == '{' && pos + 1 < text.size() && text[pos + 1] == '{') {
        current.push('{');
        pos += 2;
      } else if (c == '}' && pos + 1 < text.size() && text[pos + 1] == '}') {
        current.push('}');
        // A normal "${" is consumed by expand_reference, so a "{" right after "$" is met here in
        // cases such as "$$". It is then plain text: "$${X}" gives "${X}".
        pos += 2;
      } else if (c == '{' && !(pos > 0 && text[pos - 1] == '$')) {
        std::size_t close = matching_brace(text, pos);
        if (close == std::string_view::npos) {
          std::size_t end = pos;
          while (end < text.size() && !is_white(text[end])) ++end;
          report_fatal(state_, "Mismatched braces in token '%S'",
                       text.substr(word_start, end - word_start));
        }
        Room group(state_, out.left());
        // The group is expanded as text in its own right, so nested groups and references inside
        // it work, and its blanks separate the alternatives.
        expand_into(text.substr(pos + 1, close - pos - 1), group, false);
        if (!have_group) {
          before = std::move(current.text);
          result = std::move(group.text);
          have_group = true;
        } else {
          // For "{a b}-{1 2}" the text between the groups is joined first, giving "a- b-", and
          // then the second group, giving "a-1 a-2 b-1 b-2".
          result = word_cross(result, current.text, true);
          result = word_cross(result, group.text, true);
        }
        current.text.clear();
        // word_cross has no limit of its own, so the size is checked after each group, before
        // another one can multiply it.
        out.check(result.size());
        pos = close + 1;
      } else {
        pos = expand_step(text, pos, current, top);
      }
    }
    if (!have_group) {
      out.append(current.text);
      return pos;
    }
    if (!before.empty()) result = word_cross(before, result, true);
    if (!current.text.empty()) result = word_cross(result, current.text, true);
    out.append(result);
    return pos;
  }

  // text[open] must be "{", which brings depth to 1. A backslash hides the character after it. In
  // "{a{b}c}" the brace at 4 only closes the inner group, and the result is 6.
  static std::size_t matching_brace(std::string_view text, std::size_t open) {
    int depth = 0;
    for (std::size_t i = open; i < text.size(); ++i) {
      char c = text[i];
      if (c == '\\') {
        ++i;
      } else if (c == '{') {
        ++depth;
      } else if (c == '}' && --depth == 0) {
        return i;
      }
    }
    return std::string_view::npos;
  }

  // The end of a bracketed reference whose opening bracket is at open:
  // the position of the matching closing bracket, and of the first ":" at
  // the outer level (npos when none).
  struct Bounds {
    std::size_t close = std::string_view::npos;
    std::size_t colon = std::string_view::npos;
  };
  // Only brackets of the opening kind are counted. In "(A$(B:s):t)" the colon at 5 is at depth 2
  // and is ignored, so colon is 8 and close is 10.
  static Bounds reference_bounds(std::string_view text, std::size_t open) {
    char opening = text[open];
    char closing = opening == '(' ? ')' : '}';
    Bounds bounds;
    int depth = 1;
    for (std::size_t i = open + 1; i < text.size(); ++i) {
      char c = text[i];
      if (c == opening) {
        ++depth;
      } else if (c == closing) {
        if (--depth == 0) {
          bounds.close = i;
          return bounds;
        }
      } else if (c == ':' && depth == 1 && bounds.colon == std::string_view::npos) {
        bounds.colon = i;
      }
    }
    return bounds;
  }

  // text[pos] is the character after "$".
  std::size_t expand_reference(std::string_view text, std::size_t pos, Room& out) {
    if (pos >= text.size()) return pos;  // a "$" at the very end gives nothing
    char c = text[pos];
    if (c == '$') {
      out.push('$');
      return pos + 1;
    }
    if (c != '(' && c != '{') {
      if (macro_entry* entry = macro_lookup(state_, std::string_view(&text[pos], 1))) {
        std::string expanded;
        out.append(entry_text(*entry, out, expanded));
      }
      return pos + 1;
    }

    Bounds bounds = reference_bounds(text, pos);
    std::size_t name_end;
    std::size_t next;
    bool has_modifiers = false;
    if (bounds.close == std::string_view::npos) {
      report_error(state_, "Badly specified macro");
      name_end = text.size();  // under -k: the name runs to the end
      next = text.size();
    } else {
      name_end = bounds.colon != std::string_view::npos ? bounds.colon : bounds.close;
      has_modifiers = bounds.colon != std::string_view::npos;
      next = bounds.close + 1;
    }
    std::string_view raw_name = text.substr(pos + 1, name_end - pos - 1);
    std::string_view name = raw_name;
    std::string computed_name;
    const bool computed = raw_name.find('$') != std::string_view::npos;
    if (computed) {
      // A call's arguments are expanded by the function, not as a name.
      if (bounds.close != std::string_view::npos &&
          call_if_function(text.substr(pos + 1, bounds.close - pos - 1), text[pos], out)) {
        return next;
      }
      Room computed(state_, out.left());
      expand_into(raw_name, computed, false);
      computed_name = std::move(computed.text);
      name = computed_name;
    }
    macro_entry* entry = name.empty() ? nullptr : macro_lookup(state_, name);
    if (!entry && !computed && bounds.close != std::string_view::npos &&
        name.find_first_of(" \t") != std::string_view::npos &&
        call_if_function(text.substr(pos + 1, bounds.close - pos - 1), text[pos], out)) {
      return next;
    }
    std::string expanded;
    std::string_view value = entry ? entry_text(*entry, out, expanded) : std::string_view();
    if (!has_modifiers) {
      out.append(value);
      return next;
    }
    out.check(value.size());
    ModifierContext context;
    context.modifiers = text.substr(bounds.colon + 1, bounds.close - bounds.colon - 1);
    context.reference = text.substr(pos, bounds.close + 1 - pos);
    context.after_dollar = text.substr(pos);
    context.opening = text[pos];
    context.room = out.left();
    out.append(apply_modifiers(*this, context, std::string(value)));
    return next;
  }

  // A reference whose body begins with a function name and a blank is a
  // call: its result goes to out. A name of that shape that is no function
  // stays an undefined macro.
  bool call_if_function(std::string_view body, char opening, Room& out) {
    std::string_view word = function_word(body);
    if (word.empty()) return false;
    const FunctionEntry* function = find_function(word);
    if (!function) {
      if (state_.verbose) {
        trace(state_, "No function `%S': $%c%S%c expands to nothing", word, opening, body,
              opening == '(' ? ')' : '}');
      }
      return false;
    }
    out.append(call_function(*this, *function, body, opening));
    return true;
  }

  // The value of a macro, expanded unless literal. A value that needs no
  // expansion is given as it stands, not copied; an expansion is made in
  // expanded, which the result then views.
  std::string_view entry_text(macro_entry& entry, const Room& out, std::string& expanded) {
    if (entry.flags & kMacroExpanding) {
      report_fatal(state_, "Detected circular macro expansion for \"%S\"", entry.name);
    }
    std::string_view result;
    std::string_view value = macro_value(state_, entry);
    bool plain = value.find('$') == std::string_view::npos &&
                 !(state_.brace_expand && !state_.posix &&
                   value.find_first_of("{}") != std::string_view::npos);
    if (entry.flags & kMacroLiteral) {
      out.check(value.size());
      result = value;
    } else if (plain) {
      // Nothing to expand: the value only loses its trailing white space.
      std::size_t end = value.size();
      if (trim_) {
        while (end > 0 && is_white(value[end - 1])) --end;
      }
      out.check(end);
      result = value.substr(0, end);
    } else {
      ExpandingMark mark(entry);
      Room sub(state_, out.left());
      std::string copy(value);  // the entry may be redefined meanwhile
      expand_into(copy, sub, false);
      expanded = std::move(sub.text);
      result = expanded;
    }
    if (!state_.evaluating_conditional) entry.flags |= kMacroUsed;
    return result;
  }

  MakeState& state_;
  std::size_t* semicolon_slot_;
  std::string_view top_text_;
  bool trim_ = true;
  bool in_quotes_ = false;
  // Set once at an unquoted ";" and never cleared, so an Expander is good for a single run.
  bool stopped_ = false;
};

}  // namespace

std::string text_expand(MakeState& state, std::string_view text, std::size_t* semicolon_stop) {
  if (text.empty()) {
    // The early return skips the Expander constructor, so the caller's slot must be set here.
    if (semicolon_stop) *semicolon_stop = std::string_view::npos;
    return std::string();
  }
  Expander expander(state, semicolon_stop);
  return expander.run(text);
}

std::string word_cross(std::string_view a, std::string_view b, bool prefix) {
  std::vector<std::string_view> left = words::split(a);
  std::vector<std::string_view> right = words::split(b);
  if (left.empty()) return std::string(b);
  if (right.empty()) return std::string(a);
  std::string result;
  result.reserve((a.size() + 1) * right.size() + (b.size() + 1) * left.size());
  for (std::string_view x : left) {
    for (std::string_view y : right) {
      if (!result.empty()) result.push_back(' ');
      if (prefix) {
        result.append(x).append(y);
      } else {
        result.append(y).append(x);
      }
    }
  }
  return result;
}

}  // namespace mk

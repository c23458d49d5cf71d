/*
 * Carries out function calls such as $(subst a,b,c) met during macro expansion. The expander gets
 * the leading word from function_word, looks it up with find_function and hands the body to
 * call_function, which splits it into unexpanded arguments and runs the handler from the sorted
 * table. Handlers expand arguments through the same host that met the call, so nested calls come
 * back through here. foreach and call bind macros in the state's shared table while their body
 * expands, and put the earlier definitions back afterwards.
 */
#include "make/functions.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "make/diagnostics.h"
#include "make/hash_tables.h"
#include "make/make_state.h"
#include "make/modifiers.h"
#include "make/shell_output.h"
#include "make/stack_room.h"
#include "make/text_routines.h"
#include "make/word_functions.h"
#include "runtime/file_patterns.h"
#include "runtime/file_system.h"

namespace mk {

namespace {

// One call being made: the arguments as written, expanded on demand (if,
// or, and, foreach and call expand only some of them).
struct FunctionCall {
  ModifierHost& host;
  std::string_view name;
  // Views into the call's body, which must outlive the call.
  std::vector<std::string_view> args;

  MakeState& state() { return host.state(); }
  // Expands afresh at each request, which foreach relies on to see its variable change. An index
  // past the end gives an empty string, so $(if c,x) needs no special case for its missing third
  // argument. Trailing white space is kept.
  std::string arg(std::size_t i) {
    if (i >= args.size()) return std::string();
    return host.expand_argument(args[i], state().expansion_limit, false);
  }
  std::size_t count() const { return args.size(); }
};

using Handler = std::string (*)(FunctionCall&);

// Calls within calls: a function that calls itself without end stops here,
// well within the reader's stack.
constexpr int kMaxCallDepth = 1000;

}  // namespace

// A row of the function table. min_args counts arguments as split, empty ones included: "$(subst
// ,)" has 2 and is refused because subst needs 3.
struct FunctionEntry {
  std::string_view name;
  std::size_t min_args;
  std::size_t max_args;  // the last takes the rest, commas and all; 0: no limit
  Handler handler;
};

namespace {

// Takes a macro out of the table again (its record stays in the store).
void forget_macro(MakeState& state, macro_entry& entry) {
  // Walks the links rather than the entries, so the first entry of a bucket is unlinked in the
  // same way as a later one.
  macro_entry** link = &state.macros.buckets[text_hash(entry.name)];
  while (*link && *link != &entry) link = &(*link)->next;
  if (*link) *link = entry.next;
  if (auto slot = state.macros.index.find(entry.name)) state.macros.index.erase(slot);
}

// A plain macro bound to a value for the length of a foreach or call, and
// put back as it was afterwards, undefined again when it was (however the
// expansion ends).
class TemporaryMacro {
 public:
  // The members are initialized in the order they are declared: existed_ has to be settled before
  // entry_, whose lookup creates a missing macro. The old value and flags are saved before set can
  // change them.
  TemporaryMacro(MakeState& state, std::string_view name)
      : state_(state),
        existed_(macro_lookup(state, name) != nullptr),
        entry_(*macro_lookup(state, name, kCreate)),
        value_(entry_.value),
        flags_(entry_.flags) {
    if (flags_ & (kMacroAttribute | kMacroStringVar | kMacroPrecious))
      report_fatal(state, "Macro `%S' cannot be redefined", name);
  }
  // Also undoes an assignment the expanded body made to this macro, since value and flags both go
  // back to what was saved.
  ~TemporaryMacro() {
    entry_.value = std::move(value_);
    entry_.flags = flags_;
    if (!existed_) forget_macro(state_, entry_);
  }
  // A copy would put the old value back a second time, perhaps after a later binding.
  TemporaryMacro(const TemporaryMacro&) = delete;
  TemporaryMacro& operator=(const TemporaryMacro&) = delete;
  // The value is taken as it is, never expanded again.
  void set(std::string_view value) {
    entry_.value.assign(value);
    // Replaces all the flags, the expanding mark too. A foreach inside the value of x may thus use
    // x as its variable without being reported as circular; the destructor brings the mark back.
    entry_.flags = kMacroLiteral;
  }

 private:
  MakeState& state_;
  bool existed_;
  macro_entry& entry_;
  std::string value_;
  std::uint16_t flags_;
};

// A whole number written in an argument: digits only, as GNU make reads one.
long number_argument(FunctionCall& call, std::string_view text, const char* which) {
  std::string stripped = words::strip(text);
  // strtol alone would accept a sign or stop quietly at a letter. Here " 3 " reads as 3, while
  // "-1", "3x" and an empty argument are refused.
  bool digits = !stripped.empty() && stripped.find_first_not_of("0123456789") == std::string::npos;
  // strtol sets errno on overflow but does not clear it on success, so an old error would
  // otherwise look like a number too large.
  errno = 0;
  long value = digits ? std::strtol(stripped.c_str(), nullptr, 10) : 0;
  if (!digits || errno != 0) {
    report_fatal(call.state(), "Non-numeric %s argument to `%S' function: '%S'", which, call.name,
                 stripped);
  }
  return value;
}

void check_room(FunctionCall& call, const std::string& text) {
  if (text.size() > call.state().expansion_limit) report_fatal(call.state(), "Expansion too long");
}

// The handlers from here to fn_join expand all their arguments and leave the work to the words
// routines. The indexes they use exist because call_function has checked min_args.
std::string fn_subst(FunctionCall& c) { return words::subst(c.arg(0), c.arg(1), c.arg(2)); }
std::string fn_patsubst(FunctionCall& c) { return words::patsubst(c.arg(0), c.arg(1), c.arg(2)); }
std::string fn_strip(FunctionCall& c) { return words::strip(c.arg(0)); }
std::string fn_findstring(FunctionCall& c) { return words::findstring(c.arg(0), c.arg(1)); }
std::string fn_filter(FunctionCall& c) { return words::filter(c.arg(0), c.arg(1), true); }
std::string fn_filter_out(FunctionCall& c) { return words::filter(c.arg(0), c.arg(1), false); }
std::string fn_sort(FunctionCall& c) { return words::sort(c.arg(0)); }
std::string fn_words(FunctionCall& c) { return words::words_count(c.arg(0)); }
std::string fn_firstword(FunctionCall& c) { return words::firstword(c.arg(0)); }
std::string fn_lastword(FunctionCall& c) { return words::lastword(c.arg(0)); }
std::string fn_dir(FunctionCall& c) { return words::dir(c.arg(0)); }
std::string fn_notdir(FunctionCall& c) { return words::notdir(c.arg(0)); }
std::string fn_suffix(FunctionCall& c) { return words::suffix(c.arg(0)); }
std::string fn_basename(FunctionCall& c) { return words::basename(c.arg(0)); }
std::string fn_addsuffix(FunctionCall& c) { return words::addsuffix(c.arg(0), c.arg(1)); }
std::string fn_addprefix(FunctionCall& c) { return words::addprefix(c.arg(0), c.arg(1)); }
std::string fn_join(FunctionCall& c) { return words::join(c.arg(0), c.arg(1)); }

std::string fn_word(FunctionCall& c) {
  long n = number_argument(c, c.arg(0), "first");
  // Only 0 can get here, as number_argument refuses a sign.
  if (n <= 0) report_fatal(c.state(), "First argument to `%S' function must be greater than 0", c.name);
  return words::wordlist(n, n, c.arg(1));
}

std::string fn_wordlist(FunctionCall& c) {
  long first = number_argument(c, c.arg(0), "first");
  long last = number_argument(c, c.arg(1), "second");
  if (first <= 0) report_fatal(c.state(), "Invalid first argument to `%S' function: '%d'", c.name, first);
  // Only the first number is checked for 0; the last goes on as given, even when it is 0 or less
  // than the first.
  return words::wordlist(first, last, c.arg(2));
}

std::string fn_wildcard(FunctionCall& c) {
  std::string patterns = c.arg(0);
  std::string result;
  // Tested after the argument is expanded, so functions nested in the argument still run.
  if (c.state().reader.no_files) return result;
  for (std::string_view pattern : words::split(patterns)) {
    for (const std::string& name : rt::glob_names(pattern)) text_join(result, ' ', name);
  }
  check_room(c, result);
  return result;
}

std::string fn_realpath(FunctionCall& c) {
  std::string names = c.arg(0);
  std::string result;
  if (c.state().reader.no_files) return result;
  for (std::string_view name : words::split(names)) {
    // A name without a canonical form is left out, so the result can have fewer words than the
    // argument.
    if (std::optional<std::string> real = rt::canonical_name(name)) text_join(result, ' ', *real);
  }
  return result;
}

std::string fn_abspath(FunctionCall& c) {
  std::optional<std::string> here = rt::current_directory();
  return words::abspath(c.arg(0), here ? *here : std::string("/"));
}

std::string fn_if(FunctionCall& c) {
  // Stripping serves the test alone. Only the chosen branch is expanded, so a shell or error call
  // in the other one does not run.
  if (!words::strip(c.arg(0)).empty()) return c.arg(1);
  return c.arg(2);
}

std::string fn_or(FunctionCall& c) {
  for (std::size_t i = 0; i < c.count(); ++i) {
    std::string value = c.arg(i);
    // Gives the value with its blanks as expanded; the arguments after it are not expanded at all.
    if (!words::strip(value).empty()) return value;
  }
  return std::string();
}

std::string fn_and(FunctionCall& c) {
  std::string value;
  for (std::size_t i = 0; i < c.count(); ++i) {
    value = c.arg(i);
    // The first blank argument settles the result and ends expansion; otherwise the last value is
    // returned unstripped.
    if (words::strip(value).empty()) return std::string();
  }
  return value;
}

std::string fn_foreach(FunctionCall& c) {
  std::string name = words::strip(c.arg(0));
  // Expanded before the variable is bound, so the list can still use an outer macro of the same
  // name.
  std::string list = c.arg(1);
  std::string result;
  TemporaryMacro variable(c.state(), name);
  bool first = true;
  for (std::string_view word : words::split(list)) {
    variable.set(word);
    std::string piece = c.arg(2);
    // Goes by the word count, not by whether result is empty: a body that gives nothing for three
    // words still yields two blanks.
    if (!first) result.push_back(' ');
    first = false;
    result += piece;
    check_room(c, result);
  }
  return result;
}

// $(call name,a,b): the macro's value expanded with $(0) the name and $(1),
// $(2), ... the arguments. Numbered macros an enclosing call bound beyond
// this call's arguments read as empty inside it.
std::string fn_call(FunctionCall& c) {
  MakeState& state = c.state();
  std::string name = words::strip(c.arg(0));
  std::vector<std::string> values;
  // All arguments are expanded before anything is bound, so $(1) in an argument still means the
  // enclosing call's. This happens even when the macro turns out to be undefined.
  for (std::size_t i = 1; i < c.count(); ++i) values.push_back(c.arg(i));
  macro_entry* entry = macro_lookup(state, name);
  if (!entry) return std::string();

  // Held by pointer because a TemporaryMacro can be neither copied nor moved when the vector
  // grows.
  std::vector<std::unique_ptr<TemporaryMacro>> bound;
  auto bind = [&](std::size_t n, std::string_view value) {
    bound.push_back(std::make_unique<TemporaryMacro>(state, std::to_string(n)));
    bound.back()->set(value);
  };
  bind(0, name);
  for (std::size_t i = 0; i < values.size(); ++i) bind(i + 1, values[i]);
  // Inside a call with three arguments, a call with one binds 2 and 3 to nothing and stops at 4,
  // the first undefined number.
  for (std::size_t n = values.size() + 1; macro_lookup(state, std::to_string(n)); ++n) bind(n, "");
  // A copy, since the expansion may redefine the macro. Taking the value directly also skips the
  // expander's circular check, so a macro may call itself, and the depth limit below is what ends
  // a runaway.
  std::string body(macro_value(state, *entry));
  if (state.call_depth >= kMaxCallDepth)
    report_fatal(state, "Recursive call of `%S' nested %d deep: no end", name, kMaxCallDepth);
  // Counted only after the limit test, and taken off again on leaving the scope, so a refused call
  // does not change the depth.
  struct Depth {
    explicit Depth(int& d) : depth(++d) {}
    ~Depth() { --depth; }
    int& depth;
  } depth(state.call_depth);
  return c.host.expand_argument(body, state.expansion_limit, false);
}

std::string fn_value(FunctionCall& c) {
  std::string name = words::strip(c.arg(0));
  // The unexpanded text: the expander appends a function's result without scanning it again, so
  // each "$" in it stays.
  return std::string(macro_value(c.state(), name));
}

std::string fn_origin(FunctionCall& c) {
  std::string name = words::strip(c.arg(0));
  const macro_entry* entry = macro_lookup(c.state(), name);
  if (!entry) return "undefined";
  static constexpr std::array<std::string_view, 8> kAutomatic = {"@", "<", "^", "?", "*", "%", "&", ">"};
  for (std::string_view automatic : kAutomatic)
    if (name == automatic) return "automatic";
  std::uint16_t flags = entry->flags;
  // Must come before the default test: kMacroStaticName means "command line" together with
  // kMacroImported but "default" without it.
  if (flags & kMacroImported) return (flags & kMacroStaticName) ? "command line" : "environment";
  if (flags & (kMacroDefault | kMacroStringVar | kMacroAttribute | kMacroStaticName)) return "default";
  return "file";
}

std::string fn_shell(FunctionCall& c) {
  std::string result = shell_output(c.state(), c.arg(0));
  check_room(c, result);
  return result;
}

std::string fn_info(FunctionCall& c) {
  std::string text = c.arg(0);
  *c.state().out << text << '\n';
  // Flushed now so that the text is out before a command started later writes its own.
  c.state().out->flush();
  return std::string();
}

std::string fn_warning(FunctionCall& c) {
  std::string text = c.arg(0);
  report_warning(c.state(), "%S", text);
  return std::string();
}

std::string fn_error(FunctionCall& c) {
  std::string text = c.arg(0);
  // Relies on report_fatal not returning, as there is no value to give after it.
  report_fatal(c.state(), "%S", text);
}

// Sorted by name.
constexpr std::array<FunctionEntry, 33> kFunctions = {{
    {"abspath", 1, 1, fn_abspath},     {"addprefix", 2, 2, fn_addprefix},
    {"addsuffix", 2, 2, fn_addsuffix}, {"and", 1, 0, fn_and},
    {"basename", 1, 1, fn_basename},   {"call", 1, 0, fn_call},
    {"dir", 1, 1, fn_dir},             {"error", 1, 1, fn_error},
    {"filter", 2, 2, fn_filter},       {"filter-out", 2, 2, fn_filter_out},
    {"findstring", 2, 2, fn_findstring}, {"firstword", 1, 1, fn_firstword},
    {"foreach", 3, 3, fn_foreach},     {"if", 2, 3, fn_if},
    {"info", 1, 1, fn_info},           {"join", 2, 2, fn_join},
    {"lastword", 1, 1, fn_lastword},   {"notdir", 1, 1, fn_notdir},
    {"or", 1, 0, fn_or},               {"origin", 1, 1, fn_origin},
    {"patsubst", 3, 3, fn_patsubst},   {"realpath", 1, 1, fn_realpath},
    {"shell", 1, 1, fn_shell},         {"sort", 1, 1, fn_sort},
    {"strip", 1, 1, fn_strip},         {"subst", 3, 3, fn_subst},
    {"suffix", 1, 1, fn_suffix},       {"value", 1, 1, fn_value},
    {"warning", 1, 1, fn_warning},     {"wildcard", 1, 1, fn_wildcard},
    {"word", 2, 2, fn_word},           {"wordlist", 3, 3, fn_wordlist},
    {"words", 1, 1, fn_words},
}};

// Every name in kFunctions is made of these characters; one with a digit or capital would not be
// recognized by function_word.
bool is_name_character(char c) { return (c >= 'a' && c <= 'z') || c == '-'; }

// The arguments of a call: split at commas outside nested brackets of the
// call's own kind, at most max of them (the last takes the rest).
std::vector<std::string_view> split_arguments(std::string_view text, std::size_t max, char opening) {
  // Brackets of the other kind do not nest: in $(if a,${x,y}) the comma inside the braces splits
  // too.
  char closing = opening == '(' ? ')' : '}';
  std::vector<std::string_view> args;
  int depth = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char ch = text[i];
    if (ch == opening) {
      ++depth;
    } else if (ch == closing) {
      --depth;
    } else if (ch == ',' && depth == 0 && (max == 0 || args.size() + 1 < max)) {
      // With max 3, "x,a b,p,q" gives "x", "a b" and "p,q". With max 1 no comma splits, so $(info
      // a, b) prints "a, b".
      args.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  // Runs for empty text as well, so there is at least one argument.
  args.push_back(text.substr(start));
  return args;
}

}  // namespace

std::string_view function_word(std::string_view body) {
  std::size_t end = 0;
  while (end < body.size() && is_name_character(body[end])) ++end;
  // Without a blank after it the word is an ordinary macro name: "words" alone, or "dir/x", is no
  // call.
  if (end == 0 || end == body.size() || !is_blank(body[end])) return std::string_view();
  return body.substr(0, end);
}

const FunctionEntry* find_function(std::string_view word) {
  if (word.empty()) return nullptr;
  std::size_t low = 0, high = kFunctions.size();
  // Narrows to the first name not less than word, so an entry added out of order could be missed.
  // In byte order "filter" comes before "filter-out".
  while (low < high) {
    std::size_t middle = (low + high) / 2;
    if (kFunctions[middle].name < word) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low < kFunctions.size() && kFunctions[low].name == word ? &kFunctions[low] : nullptr;
}

std::string call_function(ModifierHost& host, const FunctionEntry& function, std::string_view body,
                          char opening) {
  // Counts on body beginning with the function's name. White space is skipped before the first
  // argument only: in $(subst a, b,c) the second is " b".
  std::size_t start = function.name.size();
  while (start < body.size() && is_white(body[start])) ++start;
  ++host.state().function_calls;
  // Guards nesting of every function, such as strip within strip, which call_depth does not count.
  if (stack_nearly_full()) report_fatal(host.state(), "Function calls nested too deep in `%S'", function.name);
  FunctionCall call{host, function.name, split_arguments(body.substr(start), function.max_args, opening)};
  // Too many arguments cannot occur, since the last one takes the rest.
  if (call.count() < function.min_args) {
    report_fatal(host.state(), "Insufficient number of arguments (%d) to function `%S'",
                 static_cast<int>(call.count()), function.name);
  }
  return function.handler(call);
}

}  // namespace mk

/*
 * Defines macros from makefile lines, command-line text and the environment, and copies macros out
 * to the children's environment. The parsing routines split off name and operator, clean the
 * value, expand it at once for the := form and pass it to macro_define. There the entry's old
 * flags decide whether it may change and where the value goes: into a bit of
 * state.global_attributes, into a string the entry points to, or into the entry itself. Code that
 * needs the value back asks macro_value instead of reading the entry.
 */
#include "make/macros.h"

#include "make/diagnostics.h"
#include "make/expander.h"
#include "make/hash_tables.h"
#include "make/make_state.h"
#include "make/shell_output.h"
#include "make/text_routines.h"
#include "make/token_scanner.h"

namespace mk {

namespace {

bool has_expansion_characters(std::string_view value) {
  // Braces count as well as "$", so a value with a stray brace is merely not marked literal.
  return value.find_first_of("${}") != std::string_view::npos;
}

// The value of an assignment: blanks and tabs trimmed at both ends, every
// backslash-newline pair deleted.
std::string clean_value(std::string_view value) {
  // Trimming comes before the pairs are deleted, so blanks beside a pair survive: `a \`, newline,
  // `b` becomes `a b`.
  value = trim_blanks(value);
  std::string cleaned;
  cleaned.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size() && value[i + 1] == '\n') {
      ++i;
      continue;
    }
    cleaned.push_back(value[i]);
  }
  return cleaned;
}

std::string appended_value(MakeState& state, const macro_entry& entry, std::string_view value) {
  // The result is a string of its own, so the caller can overwrite the entry it was built from.
  return concat_with_blank(macro_value(state, entry), value);
}

// NAME ?= value defines NAME only when it is undefined; NAME != command
// defines it as the command's output (as $(shell command) gives it).
bool extended_assignment(MakeState& state, const std::string& name, char kind, const char* value_start,
                         token_cursor& cursor) {
  cursor.rest();
  std::string value = clean_value(value_start);
  if (kind == '?') {
    if (!macro_lookup(state, name)) macro_define(state, name, value, 0);
  } else {
    // The command is expanded before it runs. Its output is stored with no flags, so a "$" in it
    // keeps the macro from being marked literal.
    std::string output = shell_output(state, text_expand(state, value));
    macro_define(state, name, output, 0);
  }
  return true;
}

}  // namespace

macro_entry* macro_define(MakeState& state, std::string_view name, std::string_view value,
                          std::uint16_t flags) {
  trace(state, "Defined macro %S=%S", name, value);
  macro_entry* entry = macro_lookup(state, name, kCreate);
  std::uint16_t old = entry->flags;
  // The entry is returned with its old value, so a caller cannot take the value it passed for the
  // one now in force.
  if (old & kMacroPrecious) {
    report_warning(state, "Macro `%S' cannot be redefined", name);
    return entry;
  }
  if ((old & kMacroUsed) && !(old & kMacroDefault) && !(flags & kMacroDefault)) {
    trace(state, "WARNING: Macro `%S' redefined after use", name);
  }
  if (old & kMacroDefault) flags &= static_cast<std::uint16_t>(~kMacroDefault);
  // Of the old flags only the two that tell where the value is kept survive. The others, such as
  // the used and literal marks, start over from what the caller passed.
  entry->flags = flags | (old & (kMacroAttribute | kMacroStringVar));

  if (entry->flags & kMacroAttribute) {
    // Only emptiness counts: `0` or `no` switches the attribute on just as `1` does. The entry's
    // own value is left alone.
    if (!value.empty()) {
      state.global_attributes |= entry->attribute_mask;
    } else {
      state.global_attributes &= static_cast<std::uint16_t>(~entry->attribute_mask);
    }
    return entry;
  }
  if (entry->flags & kMacroStringVar) {
    // The text goes straight into the variable. No literal mark is worked out here, so it is
    // present only if the caller passed it, which expand_shell_variables relies on.
    if (entry->variable) entry->variable->assign(value.data(), value.size());
    return entry;
  }
  if (value.empty() || !has_expansion_characters(value)) entry->flags |= kMacroLiteral;
  entry->value.assign(value.data(), value.size());
  return entry;
}

bool macro_line(MakeState& state, std::string_view line) {
  // Every assignment operator holds "=": a line without one (most rule
  // lines) is not copied and scanned.
  if (line.find('=') == std::string_view::npos) return false;
  // The scan works on this copy, and op and value_start point into it, so it must outlive them.
  std::string buffer(line);
  token_cursor cursor(buffer);
  std::string name(Get_token(state, cursor, "=+:", false));
  auto is_operator = [](std::string_view token) {
    return token == "=" || token == ":=" || token == "+=" || token == "=+" || token == ":=+" ||
           token == "+=+";
  };
  if (is_operator(name)) {
    report_error(state, "No macro name");
    // True although nothing was defined: the error has been reported, and the rule-line parser
    // must not see the line.
    return true;
  }
  std::string_view op = Get_token(state, cursor, "=+:", false);
  // NAME ?= value and NAME != command: the "?" or "!" is a word of its own
  // (NAME?= is the name "NAME?"), with "=" right after it.
  bool extension = (op == "?" || op == "!") && cursor.saved == '=' && !name.empty();
  // op is one character and the "=" follows it, so the value starts two characters after the start
  // of op.
  if (extension) return extended_assignment(state, name, op[0], op.data() + 2, cursor);
  if (!is_operator(op) || name.empty()) return false;
  // The operator proper; a "+" right after it begins the value.
  std::size_t op_length = op.size();
  // With `A =+x` the token is `=+`: the length becomes 1, the kind `=` and the value `+x`.
  // Likewise `+=+` is `+=` with a value that begins with "+".
  if (op.size() >= 2 && op.back() == '+') op_length = op.size() - 1;
  std::string_view kind = op.substr(0, op_length);
  const char* value_start = op.data() + op_length;
  cursor.rest();

  // Looks like an assignment but is left to the rule-line parser.
  if (name == ".SETDIR") return false;

  std::string value = clean_value(value_start);
  if (kind == ":=") {
    std::string expanded = text_expand(state, value);
    // The literal mark is forced because the text is already expanded; a "$" still in it is not to
    // be expanded again.
    macro_define(state, name, expanded, kMacroStaticValue | kMacroLiteral);
  } else if (kind == "+=") {
    if (macro_entry* old = macro_lookup(state, name)) {
      macro_define(state, name, appended_value(state, *old, value), kMacroStaticValue);
    } else {
      macro_define(state, name, value, 0);
    }
  } else {
    macro_define(state, name, value, 0);
  }
  return true;
}

void cmdline_macro(MakeState& state, std::string_view text) {
  std::size_t eq = text.find('=');
  if (eq == std::string_view::npos || eq == 0) return;
  std::size_t start = skip_blanks(text);
  std::size_t end = start;
  while (end < text.size() && !is_blank(text[end]) && text[end] != '=') ++end;
  if (end >= eq) end = eq;
  char mode = 0;
  // The sign counts only when it touches both the name and the "=". For `CC+=x`, eq and end are
  // both 3, the character at 2 is "+", and the name shrinks to `CC`.
  if (end > start && end == eq && (text[end - 1] == '+' || text[end - 1] == ':')) {
    mode = text[end - 1];
    --end;
  }
  std::string name(text.substr(start, end - start));
  if (name.empty()) return;
  std::string value = clean_value(text.substr(eq + 1));
  std::uint16_t flags = kMacroStaticName | kMacroStaticValue | kMacroImported;
  if (mode == ':') {
    value = text_expand(state, value);
    flags |= kMacroLiteral;  // stored already expanded
  } else if (mode == '+') {
    if (macro_entry* old = macro_lookup(state, name)) value = appended_value(state, *old, value);
  }
  macro_entry* entry = macro_define(state, name, value, flags);
  // Read back from the entry instead of exporting value: a precious macro refuses the new text,
  // and the children must get what is in force.
  std::string current(macro_value(state, *entry));
  macro_export(state, name, current);
}

void env_import(MakeState& state, bool everything) {
  std::uint16_t saved_attributes = state.global_attributes;
  bool saved_importing = state.importing_environment;
  state.importing_environment = true;
  if (!everything) state.global_attributes |= kAttrSilent;
  // A copy: defining a macro must not disturb the walk.
  std::vector<std::string> strings = state.environment.strings();
  for (const std::string& entry : strings) {
    std::string_view view(entry);
    std::size_t eq = view.find('=');
    // A string without "=" makes eq npos, so the whole string becomes the name and the value is
    // empty.
    std::string_view name = view.substr(0, eq);
    std::string_view value = eq == std::string_view::npos ? std::string_view() : view.substr(eq + 1);
    if (name.empty()) continue;
    // On Unix this variable usually names the user's login shell, which should not decide how
    // recipes run.
    if (name == "SHELL" && !everything) continue;
    macro_define(state, name, value, kMacroImported);
  }
  state.importing_environment = saved_importing;
  // Only the forced .SILENT is taken back; an attribute macro imported from
  // the environment keeps its effect.
  if (!everything) {
    state.global_attributes = static_cast<std::uint16_t>(
        (state.global_attributes & ~kAttrSilent) | (saved_attributes & kAttrSilent));
  }
}

void import_environment_before_makefiles(MakeState& state) {
  // Imported first, these macros can be redefined by ordinary makefile assignments.
  if (state.environment_mode == EnvironmentMode::kDefault) env_import(state, false);
}

void import_environment_after_makefiles(MakeState& state) {
  // Imported last, the environment replaces what the makefiles assigned, except for precious
  // macros.
  if (state.environment_mode == EnvironmentMode::kLate) env_import(state, false);
}

void macro_export(MakeState& state, std::string_view name, std::string_view value) {
  if (!state.environment.set(name, value)) {
    report_warning(state, "Could not export environment variable %S", name);
  }
}

void export_all_macros(MakeState& state) {
  for (macro_entry* head : state.macros.buckets) {
    for (macro_entry* entry = head; entry; entry = entry->next) {
      // INCDEPTH, for one, is defined with this flag by the line reader.
      if (entry->flags & kMacroNoExport) continue;
      std::string value(macro_value(state, *entry));
      macro_export(state, entry->name, value);
    }
  }
}

void expand_shell_variables(MakeState& state) {
  static constexpr const char* kNames[] = {"SHELL",      "SHELLFLAGS",  "GROUPSHELL", "GROUPFLAGS",
                                           "SHELLMETAS", "GROUPSUFFIX", "PWD"};
  for (const char* name : kNames) {
    macro_entry* entry = macro_lookup(state, name);
    if (!entry || !(entry->flags & kMacroStringVar) || !entry->variable) continue;
    // A literal text was expanded when it was assigned. The mark is not set after the expansion
    // below, so calling this twice would expand the results again.
    if (entry->variable->empty() || (entry->flags & kMacroLiteral)) continue;
    // Expanded into a separate string because text_expand is still reading the variable.
    std::string expanded = text_expand(state, *entry->variable);
    *entry->variable = std::move(expanded);
  }
}

}  // namespace mk

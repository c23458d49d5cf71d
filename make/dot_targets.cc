/*
 * Sorts the dotted and colon words of rule lines into codes by table lookup, and carries out
 * include, export and import. The lookups keep no state and answer zero or kNone for a word they
 * do not know. The actions work on the shared MakeState: an include opens a file and parses it
 * before the next name is looked at, so macros and rules from one file are in place for the
 * following one. Export and import move values between the macro table and the environment.
 */
#include "make/dot_targets.h"

#include <array>

#include "make/diagnostics.h"
#include "make/hash_tables.h"
#include "make/line_reader.h"
#include "make/macros.h"
#include "make/make_state.h"
#include "make/makefile_reader.h"
#include "make/records.h"

namespace mk {

namespace {

struct Keyword {
  std::string_view name;
  std::uint16_t bit;
};
constexpr std::array<Keyword, 8> kAttributeKeywords = {{
    {".PRECIOUS", kAttrPrecious},
    {".SILENT", kAttrSilent},
    {".LIBRARY", kAttrLibrary},
    {".EPILOG", kAttrEpilog},
    {".PROLOG", kAttrProlog},
    {".IGNORE", kAttrIgnore},
    {".SYMBOL", kAttrSymbol},
    {".ALWAYS", kAttrAlways},
}};

struct SpecialName {
  std::string_view name;
  bool prefix;  // the name need only begin with it
  SpecialClass kind;
};
// The first match wins. A prefix entry also takes longer names, so .SOURCE.c is kSource, while
// .INCLUDE has to match whole and leaves .INCLUDEDIRS alone. A new prefix entry would hide later
// names that begin with it.
constexpr std::array<SpecialName, 17> kSpecialNames = {{
    {".ERROR", false, SpecialClass::kRecipeHolding},
    {".GROUPPROLOG", false, SpecialClass::kRecipeHolding},
    {".GROUPEPILOG", false, SpecialClass::kRecipeHolding},
    {".INCLUDEDIRS", false, SpecialClass::kRecipeHolding},
    {".MAKEFILES", false, SpecialClass::kRecipeHolding},
    {".REMOVE", false, SpecialClass::kRecipeHolding},
    {".INCLUDE", false, SpecialClass::kInclude},
    {".SOURCE", true, SpecialClass::kSource},
    {".EXPORT", false, SpecialClass::kExport},
    {".IMPORT", false, SpecialClass::kImport},
    {".DEFAULT", true, SpecialClass::kDefault},
    {".SHELLPERLINE", true, SpecialClass::kShellPerLine},
    {".SUFFIXES", true, SpecialClass::kSuffixes},
    {".POSIX", false, SpecialClass::kPosix},
    {".BRACEEXPAND", false, SpecialClass::kBraceExpand},
    {".NOAUTODEPEND", false, SpecialClass::kNoAutoDepend},
    {".PHONY", false, SpecialClass::kPhony},
}};

// A letter and a colon are enough, so "c:x" counts as absolute although no slash follows.
bool is_absolute(std::string_view name) {
  if (!name.empty() && (name[0] == '/' || name[0] == '\\')) return true;
  return name.size() >= 2 && name[1] == ':' &&
         ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z'));
}

}  // namespace

std::uint16_t attribute_code(std::string_view token) {
  if (token.empty() || token[0] != '.') return 0;
  // The token carries the directory after the equals sign, so a comparison of the whole word could
  // not match.
  if (token.substr(0, 8) == ".SETDIR=") return kAttrSetdir;
  for (const Keyword& keyword : kAttributeKeywords)
    if (token == keyword.name) return keyword.bit;
  return 0;
}

SpecialClass special_class(std::string_view token) {
  if (token.empty() || token[0] != '.') return SpecialClass::kNone;
  for (const SpecialName& special : kSpecialNames) {
    if (special.prefix ? token.substr(0, special.name.size()) == special.name
                       : token == special.name)
      return special.kind;
  }
  return SpecialClass::kNone;
}

int operator_code(std::string_view token) {
  if (token == ":") return kOpColon;
  // A token holds one operator: ":!" gives kOpBang, but ":!-" is too long and gives 0.
  if (token.size() != 2 || token[0] != ':') return 0;
  switch (token[1]) {
    case ':': return kOpDoubleColon;
    case '!': return kOpBang;
    case '^': return kOpCaret;
    case '-': return kOpMinus;
    case '|': return kOpBar;
  }
  return 0;
}

void include_files(MakeState& state, const std::vector<std::string>& names, bool ignore) {
  if (names.empty()) {
    // An optional include line may expand to no names at all, which is then no error.
    if (state.reader.optional_include) return;
    report_fatal(state, "No .INCLUDE file(s) specified");
  }
  state.reader.optional_include = false;  // the files read may have lines of their own
  for (const std::string& written : names) {
    std::string name = written;
    bool only_in_dirs = false;
    // "<a.mk>" has its closing bracket at index 5, so four characters from index 1 give "a.mk".
    // Without a closing bracket the rest of the word is taken. An absolute name in brackets is
    // still tried as written.
    if (name.size() > 1 && name[0] == '<') {
      std::size_t close = name.rfind('>');
      name = name.substr(1, close == std::string::npos || close == 0 ? std::string::npos : close - 1);
      only_in_dirs = !is_absolute(name);
    }
    bool opened = false;
    if (!only_in_dirs) opened = Openfile(state, name, false) != nullptr;
    if (!opened) {
      target_cell* dirs = cell_lookup(state, ".INCLUDEDIRS");
      char separator = state.dirsepstr.empty() ? '/' : state.dirsepstr[0];
      // The directories are tried in the order of the prerequisites of .INCLUDEDIRS, and the first
      // one where the file opens wins. Without that cell or its rule there is nothing to search.
      for (prereq_link* link = (dirs && dirs->rule) ? dirs->rule->prereqs : nullptr; link;
           link = link->next) {
        std::string candidate = link->cell->name;
        candidate.push_back(separator);
        candidate += name;
        if (Openfile(state, candidate, false)) {
          name = std::move(candidate);
          opened = true;
          break;
        }
      }
    }
    if (!opened) {
      if (ignore)
        trace(state, "Include file %S, not found", name);
      else
        report_fatal(state, "Include file %S, not found", name);
      continue;
    }
    trace(state, "Including file '%S'", name);
    // No file is passed along: the parser reads the input that the successful Openfile left in the
    // state, so nothing may open another file in between.
    parse_makefile(state, true);
  }
}

void export_macros(MakeState& state, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    // A name that is no macro is passed over without a message.
    if (macro_entry* entry = macro_lookup(state, name))
      macro_export(state, name, macro_value(state, *entry));
  }
}

void import_macros(MakeState& state, const std::vector<std::string>& names, bool ignore) {
  // Only a lone .EVERYTHING has this meaning; among other names it is looked up as an ordinary
  // variable.
  if (names.size() == 1 && names[0] == ".EVERYTHING") {
    env_import(state, true);
    return;
  }
  for (const std::string& name : names) {
    std::optional<std::string> value = state.environment.get(name);
    if (!value) {
      if (!ignore) report_fatal(state, "Imported macro `%S' not found in environment", name);
      continue;
    }
    // The flag marks where the value came from, which sets it apart from a definition in a
    // makefile.
    macro_define(state, name, *value, kMacroImported);
  }
}

}  // namespace mk

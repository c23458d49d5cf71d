#pragma once
// The records make keeps in its tables and their flag words. Records are
// created while makefiles are read and live until exit; they are linked by
// pointer and owned by the arenas of MakeState.
#include <cstdint>
#include <string>
#include <string_view>

#include "make/sparse_text.h"

namespace mk {

// ---- macro flags (macro_entry::flags)
constexpr std::uint16_t kMacroExpanding = 0x0001;    // value being expanded now
constexpr std::uint16_t kMacroPrecious = 0x0002;     // cannot be redefined
constexpr std::uint16_t kMacroLiteral = 0x0004;      // expansion copies the value unchanged
constexpr std::uint16_t kMacroUsed = 0x0008;         // referenced by an expansion
constexpr std::uint16_t kMacroImported = 0x0010;     // from the environment or command line
constexpr std::uint16_t kMacroNoExport = 0x0020;     // not exported by -x
constexpr std::uint16_t kMacroStaticName = 0x0040;   // creation: caller keeps the name
constexpr std::uint16_t kMacroStaticValue = 0x0080;  // caller keeps the value
constexpr std::uint16_t kMacroDefault = 0x0100;      // built-in default value
constexpr std::uint16_t kMacroAttribute = 0x0200;    // bound to the global attributes
constexpr std::uint16_t kMacroStringVar = 0x0400;    // bound to a program variable

// Create flags of macro_lookup and cell_lookup.
constexpr std::uint16_t kCreate = 0x0001;
constexpr std::uint16_t kKeepName = 0x0040;

// ---- attribute bits (global attributes, target_cell::attributes,
// rule_block::attributes)
constexpr std::uint16_t kAttrPrecious = 0x0001;
constexpr std::uint16_t kAttrSilent = 0x0002;
constexpr std::uint16_t kAttrLibrary = 0x0004;
constexpr std::uint16_t kAttrLibMember = 0x0008;  // internal: names a library member
constexpr std::uint16_t kAttrEpilog = 0x0010;
constexpr std::uint16_t kAttrProlog = 0x0020;
constexpr std::uint16_t kAttrSetdir = 0x0040;
constexpr std::uint16_t kAttrIgnore = 0x0080;
constexpr std::uint16_t kAttrSymbol = 0x0100;
constexpr std::uint16_t kAttrAlways = 0x0200;
constexpr std::uint16_t kAttrOnTargetList = 0x0400;     // internal
constexpr std::uint16_t kAttrIsLibrary = 0x0800;        // internal
constexpr std::uint16_t kAttrLibRuleMember = 0x1000;    // internal
// The bits an attribute line without targets may make global.
constexpr std::uint16_t kGlobalAttrMask = 0x02B3;

// Printable attribute names, in printing order.
struct AttributeName {
  std::uint16_t bit;
  const char* name;
};
inline constexpr AttributeName kAttributeNames[] = {
    {kAttrIgnore, ".IGNORE"},   {kAttrSilent, ".SILENT"},     {kAttrAlways, ".ALWAYS"},
    {kAttrLibrary, ".LIBRARY"}, {kAttrPrecious, ".PRECIOUS"}, {kAttrEpilog, ".EPILOG"},
    {kAttrProlog, ".PROLOG"},
};

// ---- target_cell::status bits
constexpr std::uint16_t kCellVisiting = 0x0001;
constexpr std::uint16_t kCellDoubleColon = 0x0002;
constexpr std::uint16_t kCellRequested = 0x0008;
constexpr std::uint16_t kCellHasRecipe = 0x0010;
constexpr std::uint16_t kCellTimeValid = 0x0040;
constexpr std::uint16_t kCellLineTarget = 0x0080;
constexpr std::uint16_t kCellSpecial = 0x0100;
constexpr std::uint16_t kCellPatternCompiled = 0x0200;
constexpr std::uint16_t kCellRuleTarget = 0x0400;
constexpr std::uint16_t kCellMeta = 0x0800;
constexpr std::uint16_t kCellInferred = 0x1000;
constexpr std::uint16_t kCellMemberTime = 0x2000;  // time read from inside a library: whole seconds
constexpr std::uint16_t kCellPhony = 0x4000;      // named by .PHONY: never a file, always remade
constexpr std::uint16_t kCellCycleFree = 0x8000;  // internal: the cycle check walked it, no cycle

// ---- rule_block::flags
constexpr std::uint16_t kRuleBeingMade = 0x0001;
constexpr std::uint16_t kRuleBang = 0x0004;   // written with the ! operator
constexpr std::uint16_t kRuleGroup = 0x0020;  // group recipe [ ... ]

// ---- prereq_link::flags
constexpr std::uint16_t kLinkWithRecipe = 0x01;
constexpr std::uint16_t kLinkWithoutRecipe = 0x80;
// Given after "|": made first, never makes the target out of date, not in
// $&, $^ or $?.
constexpr std::uint16_t kLinkOrderOnly = 0x02;

// ---- recipe prefix flags (recipe_line::flags, rule attributes)
constexpr std::uint16_t kPrefixSilent = 0x0002;  // @
constexpr std::uint16_t kPrefixIgnore = 0x0080;  // -
constexpr std::uint16_t kPrefixAlways = 0x0200;  // +

struct target_cell;
struct rule_block;
struct prereq_link;
struct recipe_line;
struct inference_edge;  // defined by the inference code
struct pattern_parts;

struct macro_entry {
  std::string name;
  std::uint16_t flags = 0;
  // Ordinary macro: the value (empty stands for none).
  std::string value;
  // Attribute macro: its bits in the global attributes.
  std::uint16_t attribute_mask = 0;
  // String-variable macro: the program variable it is bound to.
  std::string* variable = nullptr;
  macro_entry* next = nullptr;  // bucket chain
};

struct target_cell {
  std::string name;        // the full name as written
  SparseText found_path;   // where the file was found, when not under its name
  std::uint16_t status = 0;
  std::uint16_t attributes = 0;
  // 1 + the cell's place among the times read ahead, 0 when none was
  // (fills what would be padding before time).
  std::uint32_t time_ahead = 0;
  std::int64_t time = 0;  // nanoseconds; 0: does not exist or not looked at
  target_cell* next_target = nullptr;     // list of targets to make
  target_cell* next_in_bucket = nullptr;  // target table chain
  rule_block* rule = nullptr;             // first rule, null when none
  pattern_parts* pattern = nullptr;       // %-pattern cell: what only patterns have
};

// What a %-pattern cell has beside what every cell has; few cells are
// patterns, so the others pay one pointer for both.
struct pattern_parts {
  inference_edge* edges = nullptr;       // its inference edges
  prereq_link* fixed_prereqs = nullptr;  // its plain prerequisites
};

inline inference_edge* edges_of(const target_cell& cell) {
  return cell.pattern ? cell.pattern->edges : nullptr;
}
inline prereq_link* fixed_prereqs_of(const target_cell& cell) {
  return cell.pattern ? cell.pattern->fixed_prereqs : nullptr;
}

// The name a cell's file goes by: where it was found, else its own name.
inline const std::string& cell_path(const target_cell& cell) {
  return cell.found_path.empty() ? cell.name : cell.found_path.str();
}

struct rule_block {
  prereq_link* prereqs = nullptr;
  recipe_line* recipe = nullptr;
  SparseText directory;   // .SETDIR of this rule (attributes has kAttrSetdir)
  SparseText stem;        // text for $* (read it with stem_of)
  std::uint16_t flags = 0;
  std::uint16_t attributes = 0;
  std::uint16_t status = 0;  // result of the last make of this rule
  // $* is kDefaultStem. Every rule made without a stem of its own gets it,
  // so it is a mark in what was padding, not a text in every rule.
  bool default_stem = false;
  rule_block* next = nullptr;  // next rule of a :: chain
};

inline constexpr std::string_view kDefaultStem = "$(%:db)";

// The text of $* for a rule: its own stem, else the default when it was
// given one, else empty.
inline std::string_view stem_of(const rule_block& rule) {
  return rule.stem.empty() && rule.default_stem ? kDefaultStem : rule.stem.view();
}
inline bool has_stem(const rule_block& rule) { return rule.default_stem || !rule.stem.empty(); }
inline void set_stem(rule_block& rule, std::string_view stem) {
  rule.stem = stem;
  rule.default_stem = false;
}

struct prereq_link {
  target_cell* cell = nullptr;
  prereq_link** owner = nullptr;  // the list head the link belongs to
  std::uint16_t flags = 0;
  prereq_link* next = nullptr;
};

struct recipe_line {
  recipe_line* next = nullptr;
  std::string_view text;    // without its prefix; kept in the state's text pool
  std::uint16_t flags = 0;  // kPrefix* bits
};

struct member_map {
  target_cell* member = nullptr;
  target_cell* library = nullptr;
  member_map* next = nullptr;
};

}  // namespace mk

/*
 * Finds a recipe for a target from the suffix of its name. recognise_suffix_rule files rule cells
 * in a linked list in state.inference, and infer_by_suffix later walks the .SUFFIXES prerequisites
 * in order, looks for a filed rule for each suffix, and takes the first one whose source file
 * exists. The chosen rule's recipe and attributes are then copied into the target's rule and the
 * source becomes a prerequisite. Rules must be filed before inference runs, and the .SUFFIXES cell
 * is looked up once and shared through the state.
 */
#include "make/suffix_rules.h"

#include <cctype>

#include "make/diagnostics.h"
#include "make/file_lookup.h"
#include "make/hash_tables.h"
#include "make/make_state.h"
#include "make/meta_rules.h"
#include "make/targets.h"
#include "make/text_routines.h"

namespace mk {
namespace {

bool is_suffix_character(char c) {
  return c != '.' && std::isprint(static_cast<unsigned char>(c)) && c != ' ';
}

// For a double rule, first is the target suffix and second the source suffix, the reverse of their
// order in the rule's name. A single rule has its source suffix in first and an empty second.
SuffixRule* find_rule(MakeState& state, std::string_view first, std::string_view second,
                      bool single) {
  for (SuffixRule* rule = state.inference.suffix_rules; rule; rule = rule->next)
    if (rule->single == single && rule->first == first && rule->second == second) return rule;
  return nullptr;
}

// The suffixes in preference order: the prerequisites of .SUFFIXES.
class SuffixIterator {
 public:
  explicit SuffixIterator(MakeState& state) : state_(state) {
    if (state.suffix_rules_disabled) return;
    InferenceState& inference = state.inference;
    if (!inference.suffixes_cell) inference.suffixes_cell = cell_lookup(state, ".SUFFIXES");
    target_cell* cell = inference.suffixes_cell;
    position_ = (cell && cell->rule) ? cell->rule->prereqs : nullptr;
    if (!position_) {
      trace(state, "Warning -- empty .SUFFIXES target - suffix rules ignored.");
      // The flag stays set in the state, so later targets skip the lookup and the warning, and
      // their iterators yield nothing.
      state.suffix_rules_disabled = true;
    }
  }

  // The next suffix, or null at the end.
  const std::string* next() {
    while (position_ && !position_->cell) position_ = position_->next;
    if (!position_) return nullptr;
    const std::string* suffix = &position_->cell->name;
    position_ = position_->next;
    trace(state_, "Trying suffix [%S]", *suffix);
    return suffix;
  }

 private:
  MakeState& state_;
  prereq_link* position_ = nullptr;
};

// Reads the cell that a SuffixIterator has cached, so one must have been constructed first;
// without it the answer is false for every suffix.
bool on_suffix_list(MakeState& state, std::string_view suffix) {
  target_cell* cell = state.inference.suffixes_cell;
  if (!cell || !cell->rule) return false;
  for (prereq_link* link = cell->rule->prereqs; link; link = link->next)
    if (link->cell && link->cell->name == suffix) return true;
  return false;
}

// Whether the candidate exists, found like any file (.SOURCE search too).
bool candidate_exists(MakeState& state, const std::string& candidate) {
  // The search fills in a throwaway cell. The candidate's own cell is looked up or created in
  // apply, once the candidate has been chosen.
  target_cell scratch;
  scratch.name = candidate;
  find_file(state, scratch);
  return scratch.time != 0;
}

// Attributes of the rule cell are added to those the target has, while the rule's attributes,
// flags, directory and recipe are overwritten. Of the flags, kRuleGroup alone is carried over.
void apply(MakeState& state, target_cell& target, rule_block& rule, std::string_view base,
           const std::string& candidate, target_cell& rule_cell) {
  target.attributes |= rule_cell.attributes;
  if (rule_cell.rule) {
    const rule_block& from = *rule_cell.rule;
    rule.attributes = from.attributes;
    rule.flags = from.flags & kRuleGroup;
    rule.directory = from.directory;
    rule.recipe = from.recipe;
  }
  set_stem(rule, base);
  target_cell* source = cell_lookup(state, candidate, kCreate);
  // If the source is already a prerequisite, prereq_add returns its existing link, which then gets
  // the flag instead of a duplicate being added.
  prereq_link* link = prereq_add(state, rule.prereqs, source, false);
  link->flags |= kLinkWithRecipe;
  if (target.attributes & kAttrLibMember) {
    if (target_cell* library = library_of(state, &target)) library->status |= kCellRuleTarget;
    target.attributes |= kAttrLibRuleMember;
  }
}

}  // namespace

bool recognise_suffix_rule(MakeState& state, target_cell& cell) {
  const std::string& name = cell.name;
  if (name.size() < 2 || name[0] != '.' || name[1] == '.' || is_dir_separator(state, name[1]))
    return false;
  std::size_t i = 1;
  while (i < name.size() && is_suffix_character(name[i])) ++i;
  std::string first, second;
  bool single = false;
  // ".c" ends the first scan at the end of the name and is a single rule. ".c.obj" stops it at
  // index 2, giving second ".c" and first ".obj". Names such as ".c." or ".a.b.c" are refused,
  // since the second part must be non-empty and reach the end.
  if (i == name.size()) {
    single = true;
    first = name;
  } else if (name[i] == '.') {
    std::size_t j = i + 1;
    while (j < name.size() && is_suffix_character(name[j])) ++j;
    if (j != name.size() || j == i + 1) return false;
    second = name.substr(0, i);  // source suffix
    first = name.substr(i);      // target suffix
  } else {
    return false;
  }

  cell.status |= kCellMeta | kCellSpecial | kCellTimeValid;
  // A rule seen again takes over the existing entry, so each combination of suffixes has one entry
  // and the latest cell supplies the recipe.
  if (SuffixRule* existing = find_rule(state, first, second, single)) {
    existing->rule_cell = &cell;
    return true;
  }
  // The list links point straight at elements of suffix_store, so these must keep their addresses
  // as the store grows.
  SuffixRule& rule = state.inference.suffix_store.emplace_back();
  rule.first = std::move(first);
  rule.second = std::move(second);
  rule.single = single;
  rule.rule_cell = &cell;
  rule.next = state.inference.suffix_rules;
  state.inference.suffix_rules = &rule;
  return true;
}

std::string suffix_candidate(const MakeState& state, std::string_view base, std::string_view suffix) {
  if (!suffix.empty() && suffix.back() == '~') {
    // The s. file sits beside the file it stands for: dir/x gives dir/s.x.
    const std::size_t file_start = base.size() - file_name_part(state, base).size();
    std::string name(base.substr(0, file_start));
    name.append("s.");
    name.append(base.substr(file_start));
    name.append(suffix.substr(0, suffix.size() - 1));
    return name;
  }
  std::string name(base);
  name.append(suffix);
  return name;
}

bool infer_by_suffix(MakeState& state, target_cell& target, rule_block& rule) {
  const std::string& name = target.name;
  // Only a dot of the file name itself starts a suffix: ../prog has none.
  const std::size_t file_start = name.size() - file_name_part(state, name).size();
  std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot < file_start) dot = std::string::npos;
  std::string_view base = dot == std::string::npos ? std::string_view(name)
                                                   : std::string_view(name).substr(0, dot);
  std::string target_suffix = dot == std::string::npos ? std::string() : name.substr(dot);
  // A library member is matched as a ".a" target, but base still comes from its own name: member
  // x.o has base "x", so the rule ".c.a" looks for x.c.
  if (target.attributes & kAttrLibMember) target_suffix = ".a";

  // Must come before the on_suffix_list call below, because the constructor fills the cached
  // .SUFFIXES cell which that call reads.
  SuffixIterator suffixes(state);
  if (target_suffix.empty()) {
    // A name without a suffix keeps its whole text as the base: for prog and suffix ".c" the
    // candidate is prog.c.
    while (const std::string* suffix = suffixes.next()) {
      SuffixRule* found = find_rule(state, *suffix, "", true);
      if (!found) continue;
      std::string candidate = suffix_candidate(state, name, *suffix);
      trace(state, "Found matching suffix, checking to see if '%S' exists", candidate);
      if (!candidate_exists(state, candidate)) continue;
      trace(state, "Using single-suffix rule [%S]", *suffix);
      apply(state, target, rule, name, candidate, *found->rule_cell);
      return true;
    }
  } else if (on_suffix_list(state, target_suffix)) {
    while (const std::string* suffix = suffixes.next()) {
      SuffixRule* found = find_rule(state, target_suffix, *suffix, false);
      if (!found) continue;
      std::string candidate = suffix_candidate(state, base, *suffix);
      // Comparing with the name keeps a target from becoming its own source. Library member x.c,
      // matched as ".a", would otherwise find x.c itself through the rule ".c.a".
      if (candidate == name || !candidate_exists(state, candidate)) continue;
      trace(state, "Using double-suffix rule [%S%S]", *suffix, target_suffix);
      apply(state, target, rule, base, candidate, *found->rule_cell);
      return true;
    }
  }
  if (!state.suffix_rules_disabled) trace(state, "No matching suffix rule found");
  return false;
}

}  // namespace mk

#include "make/inference.h"

#include "make/diagnostics.h"
#include "make/expander.h"
#include "make/file_lookup.h"
#include "make/hash_tables.h"
#include "make/make_limits.h"
#include "make/make_state.h"
#include "make/meta_rules.h"
#include "make/suffix_rules.h"
#include "make/targets.h"
#include "make/text_routines.h"

namespace mk {
namespace {

constexpr std::uint16_t kInheritedAttributes = 0x02B7;  // PRECIOUS SILENT LIBRARY EPILOG PROLOG IGNORE ALWAYS
constexpr std::uint16_t kInheritedRuleAttributes = 0x0282;  // SILENT IGNORE ALWAYS

enum class Pass { kTargets, kFiles };

// The pattern with every % replaced by the stem. The name is built in a room
// of the pattern's length plus one stem plus two, and each run of text
// before a % takes one place more than its length: one % always fits, with
// several only the shortest stems do.
std::string substitute_stem(MakeState& state, const std::string& pattern, std::string_view stem) {
  std::size_t percents = 0;
  for (char c : pattern) percents += c == '%';
  const std::size_t room = pattern.size() + stem.size() + 2;
  if (pattern.size() + percents * stem.size() >= room) report_fatal(state, "Expansion too long");
  std::string result;
  result.reserve(pattern.size() + percents * stem.size());
  for (char c : pattern) {
    if (c == '%')
      result.append(stem);
    else
      result.push_back(c);
  }
  return result;
}

struct Candidate {
  bool found = false;
  target_cell* cell = nullptr;  // the real cell, when there is one
};

// cell_lookup_base without a walk over a whole bucket for every candidate.
// Only a cell whose name has a directory part can match by base name alone
// (one named just so is found by the exact lookup), so the index holds
// those, newest last; cells are kept in creation order, so each lookup
// only takes in the cells created since the one before.
target_cell* lookup_by_base_name(MakeState& state, const std::string& name) {
  InferenceState& inference = state.inference;
  auto& cells = state.targets.store;
  for (; inference.base_names_indexed < cells.size(); ++inference.base_names_indexed) {
    target_cell& cell = cells[inference.base_names_indexed];
    std::string_view base = file_name_part(state, cell.name);
    if (base.size() != cell.name.size()) inference.by_base_name[std::string(base)] = &cell;
  }
  if (inference.by_base_name.empty()) return nullptr;
  auto found = inference.by_base_name.find(name);
  if (found == inference.by_base_name.end()) return nullptr;
  // A cell renamed since it was indexed: ask the table itself.
  if (file_name_part(state, found->second->name) != name) return cell_lookup_base(state, name);
  return found->second;
}

Candidate examine(MakeState& state, const std::string& name, Pass pass) {
  Candidate result;
  target_cell* real = cell_lookup(state, name);
  if (!real) real = lookup_by_base_name(state, name);
  if (pass == Pass::kTargets) {
    result.found = real && (real->status & kCellRuleTarget);
    result.cell = real;
    return result;
  }
  target_cell scratch;
  if (real) {
    scratch.name = real->name;
    scratch.found_path = real->found_path;
    scratch.status = real->status;
    scratch.attributes = real->attributes;
    scratch.time = real->time;
    scratch.time_ahead = real->time_ahead;
  } else {
    scratch.name = name;
  }
  if (!(scratch.status & kCellTimeValid)) find_file(state, scratch);
  result.found = scratch.time != 0;
  result.cell = real;
  return result;
}

// `traced` counts the "Added ..." lines of one inference, which decides the
// ones printed; null adds without tracing.
void add_fixed_prereqs(MakeState& state, const target_cell& pattern, rule_block& rule,
                       int* traced) {
  for (prereq_link* link = fixed_prereqs_of(pattern); link; link = link->next) {
    if (!link->cell) continue;
    prereq_add_kind(state, rule.prereqs, link->cell, false, link->flags & kLinkOrderOnly);
    if (!traced) continue;
    if (*traced == 0) trace(state, "Added explicit prerequisite from meta-rule [%S]\n", link->cell->name);
    ++*traced;
  }
}

void consider_removal(MakeState& state, target_cell& cell) {
  target_cell* remove = state.engine.remove_cell;
  if (!remove) return;
  trace(state, "Checking to see if %S should be added to .REMOVE list", cell.name);
  if (!(cell.status & kCellTimeValid)) find_file(state, cell);
  bool precious = (cell.attributes & kAttrPrecious) || (state.global_attributes & kAttrPrecious);
  if (cell.time == 0 && !precious && !state.unconditional) {
    trace(state, "%S added to .REMOVE list", cell.name);
    prereq_add(state, rule_of(state, *remove)->prereqs, &cell, false);
  } else {
    trace(state, "%S not added to .REMOVE list", cell.name);
  }
}

void apply(MakeState& state, target_cell& target, rule_block& rule, const inference_edge& edge,
           target_cell* found, const std::string& prereq_name, const std::string& stem,
           target_cell& pattern) {
  int traced = 0;
  add_fixed_prereqs(state, pattern, rule, nullptr);
  target.attributes |= pattern.attributes & kInheritedAttributes;

  target_cell* x = &target;
  rule_block* c = &rule;
  for (MetaRule* m = edge.rule; m; m = m->next_in_chain) {
    x->status |= kCellRequested | kCellHasRecipe;
    // Each rule of a :: chain links the prerequisite again; the counter
    // keeps its trace line to the first.
    target_cell* y = nullptr;
    for (rule_block* h = m->rules; h; h = h->next) {
      if (c->recipe) {
        rule_block* added = rule_new(state);
        rule_block* tail = c;
        while (tail->next) tail = tail->next;
        tail->next = added;
        c = added;
      }
      set_stem(*c, stem);
      c->flags |= h->flags & (kRuleGroup | kRuleBang);
      c->attributes = h->attributes & kInheritedRuleAttributes;
      c->recipe = h->recipe;
      if (h->attributes & kAttrSetdir) {
        c->attributes |= kAttrSetdir;
        c->directory = h->directory;
      }
      if (!m->prereq_pattern) continue;
      if (m->next_in_chain == nullptr)
        y = found ? found : cell_lookup(state, prereq_name, kCreate);
      else
        y = cell_lookup(state, substitute_stem(state, m->prereq_pattern->name, stem), kCreate);
      prereq_link* link = prereq_add(state, c->prereqs, y, false);
      link->flags |= kLinkWithRecipe;
      y->status |= kCellInferred;
      y->attributes |= m->prereq_pattern->attributes & kInheritedAttributes;
      consider_removal(state, *y);
      if (traced == 0) trace(state, "Added inferred prerequisite %S to %S", y->name, x->name);
      ++traced;
    }
    if (y) x = y;
    c = rule_of(state, *x);
    traced = 0;
    if (m->prereq_pattern) add_fixed_prereqs(state, *m->prereq_pattern, *c, &traced);
  }
  x->attributes |= kAttrPrecious;
}

bool try_edge(MakeState& state, target_cell& target, rule_block& rule, const inference_edge& edge,
              Pass pass, const std::string& stem, target_cell& pattern) {
  if (state.verbose) trace(state, "Trying rule %s", edge_text(pattern, edge.prereq_pattern));
  if (!edge.prereq_pattern) {
    apply(state, target, rule, edge, nullptr, std::string(), stem, pattern);
    return true;
  }
  std::string name = substitute_stem(state, edge.prereq_pattern->name, stem);
  Candidate candidate = examine(state, name, pass);
  if (!candidate.found) return false;
  trace(state,
        pass == Pass::kTargets ? "Inference succeeded matching explicit target %s"
                               : "Inference succeeded matching file %s",
        name);
  apply(state, target, rule, edge, candidate.cell, name, stem, pattern);
  return true;
}

}  // namespace

bool infer_by_meta_rule(MakeState& state, target_cell& target, rule_block& rule) {
  PatternMatch match = best_pattern(state, state.inference.matchers, target.name);
  if (!match.pattern) return false;
  target_cell& pattern = *match.pattern;
  trace(state, "Matched [%S] to meta-rule head [%S], (%% = '%S')", target.name, pattern.name,
        match.stem);

  if (!(pattern.status & kCellTimeValid) && edges_of(pattern)) {
    trace(state, "Computing transitive closure for [%S] rules", pattern.name);
    compute_closure(state, pattern);
    trace(state, "Completed closure");
  }

  const bool double_colon = pattern.status & kCellDoubleColon;
  const inference_edge* without_prereq = nullptr;
  bool succeeded = false;
  for (Pass pass : {Pass::kTargets, Pass::kFiles}) {
    trace(state, pass == Pass::kTargets ? "First pass - checking targets named in makefile..."
                                        : "Second pass - checking existing files...");
    for (const inference_edge* edge = edges_of(pattern); edge; edge = edge->next) {
      if (!edge->prereq_pattern) {
        without_prereq = edge;
        continue;
      }
      if (try_edge(state, target, rule, *edge, pass, match.stem, pattern)) {
        succeeded = true;
        if (!double_colon) break;
      }
    }
    if (succeeded) break;
  }

  if (!succeeded) {
    if (!without_prereq) return false;
    trace(state, "Checking meta-rules with no prerequisite");
    try_edge(state, target, rule, *without_prereq, Pass::kFiles, match.stem, pattern);
    return true;
  }

  if (target_cell* cycle = cycle_check(state, &target)) {
    (void)cycle;
    report_fatal(state, "Inference rules result in circular dependency for [%S]", target.name);
  }
  if (double_colon && rule.next) target.status |= kCellDoubleColon;
  return true;
}

bool infer_by_suffix_rule(MakeState& state, target_cell& target, rule_block& rule) {
  return infer_by_suffix(state, target, rule);
}

}  // namespace mk

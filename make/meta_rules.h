#pragma once
// %-meta-rules: their registration while rule lines are read, the inference
// edges of each pattern cell and the transitive closure over them.
//
// A pattern cell (a target_cell with kCellMeta and without kCellSpecial)
// holds its edges in definition order, closure edges after them; an edge
// names the prerequisite pattern (or none) and the chain of MetaRules that
// makes the target from it (one MetaRule for a rule written in a makefile,
// several for a rule found through the closure).
#include <deque>
#include <functional>
#include <string>
#include <unordered_map>

#include "make/pattern_matcher.h"
#include "make/records.h"

namespace mk {

struct MakeState;

struct MetaRule {
  target_cell* prereq_pattern = nullptr;  // null: a rule without prerequisite
  target_cell* target_pattern = nullptr;
  rule_block* rules = nullptr;      // one rule per :: line
  MetaRule* next_in_chain = nullptr;  // the next step of a transitive chain
};

struct inference_edge {
  target_cell* prereq_pattern = nullptr;
  MetaRule* rule = nullptr;  // first MetaRule of the chain
  inference_edge* next = nullptr;
};

struct SuffixRule {
  std::string first;   // target suffix of a double-suffix rule, the suffix of a single one
  std::string second;  // source suffix; empty for a single-suffix rule
  bool single = false;
  target_cell* rule_cell = nullptr;
  SuffixRule* next = nullptr;
};

// Everything inference keeps for the run.
struct InferenceState {
  std::deque<MetaRule> meta_store;
  std::deque<inference_edge> edge_store;
  PatternMatchers matchers;

  std::deque<SuffixRule> suffix_store;
  SuffixRule* suffix_rules = nullptr;  // newest first
  target_cell* suffixes_cell = nullptr;

  // Candidate names are also looked up by base name: the newest cell of
  // each file name, extended with the cells created since the last lookup.
  std::unordered_map<std::string, target_cell*> by_base_name;
  std::size_t base_names_indexed = 0;
};

// Registers one prerequisite of a %-line (or none, when no prerequisite of
// the line has a %). A plain prerequisite becomes a fixed prerequisite of
// the pattern and nullptr is returned; otherwise the MetaRule whose last
// rule the line's recipe and attributes go to.
MetaRule* register_meta_rule(MakeState& state, bool double_colon, target_cell& pattern,
                             target_cell* prereq);

// The last rule of a MetaRule's :: chain.
rule_block* last_rule(MetaRule& rule);

void for_each_edge(const target_cell& pattern, const std::function<void(const inference_edge&)>& fn);

// "[P : Q]" / "[P :: Q]" / "[P : (null)]", as the traces write an edge.
std::string edge_text(const target_cell& pattern, const target_cell* prereq);

// Computes the closure of a pattern cell once (kCellTimeValid marks it).
void compute_closure(MakeState& state, target_cell& pattern);

// true for a %-pattern cell.
inline bool is_pattern_cell(const target_cell& cell) {
  return (cell.status & kCellMeta) && !(cell.status & kCellSpecial);
}

}  // namespace mk

/*
 * Keeps a list of inference edges for a pattern cell and extends it with routes that lead through
 * other patterns. register_meta_rule adds or updates a one-step edge; compute_closure walks the
 * edges of the prerequisite patterns with extend, which copies the MetaRules of a route into one
 * chain, and appends the resulting edges to the list. kCellVisiting steers that walk, and
 * kCellTimeValid marks a cell whose closure is done. MetaRules and edges live in deques, whose
 * growth at the end leaves the pointers between them valid.
 */
#include "make/meta_rules.h"

#include "make/diagnostics.h"
#include "make/make_state.h"
#include "make/targets.h"

namespace mk {
namespace {

inference_edge* new_edge(MakeState& state, target_cell* prereq, MetaRule* rule) {
  inference_edge& edge = state.inference.edge_store.emplace_back();
  edge.prereq_pattern = prereq;
  edge.rule = rule;
  return &edge;
}

void append_edge(MakeState& state, target_cell& pattern, inference_edge* edge) {
  inference_edge** tail = &pattern_parts_of(state, pattern).edges;
  while (*tail) tail = &(*tail)->next;
  *tail = edge;
}

// A copy of a MetaRule and the chain already behind it; returns the first
// copy and leaves *last pointing at the last one.
MetaRule* copy_chain(MakeState& state, const MetaRule* rule, MetaRule** last) {
  // Copies are needed because next_in_chain is part of the MetaRule: linking the originals would
  // change the chains of other edges. The copy is shallow, so it shares its rule_blocks with the
  // original.
  MetaRule* first = nullptr;
  MetaRule** link = &first;
  for (; rule; rule = rule->next_in_chain) {
    MetaRule& copy = state.inference.meta_store.emplace_back(*rule);
    copy.next_in_chain = nullptr;
    *link = &copy;
    *last = &copy;
    link = &copy.next_in_chain;
  }
  return first;
}

// With %.o : %.c and %.c : %.y, the call for %.o has the first edge in path and %.c as through.
// The edge to %.y then gives %.o a new edge to %.y, whose chain is the %.o step followed by the
// %.c step.
void extend(MakeState& state, target_cell& pattern, target_cell& through,
            std::vector<const inference_edge*>& path, std::vector<inference_edge*>& collected) {
  for (inference_edge* edge = edges_of(through); edge; edge = edge->next) {
    // A marked cell was reached before or is itself being closed, so the longer route to it is
    // dropped, which also stops cycles. An edge without prerequisite is not dropped.
    if (edge->prereq_pattern && (edge->prereq_pattern->status & kCellVisiting)) continue;
    // The chain runs from the pattern's side to the deepest step.
    MetaRule* first = nullptr;
    MetaRule** link = &first;
    auto add = [&](const MetaRule* rule) {
      MetaRule* tail = nullptr;
      *link = copy_chain(state, rule, &tail);
      if (tail) link = &tail->next_in_chain;
    };
    for (const inference_edge* step : path) add(step->rule);
    add(edge->rule);
    if (edge->prereq_pattern == nullptr)
      trace(state, "- adding closure rule with no prerequisite %S", pattern.name);
    else
      trace(state, "- adding closure rule %s", edge_text(pattern, edge->prereq_pattern));
    collected.push_back(new_edge(state, edge->prereq_pattern, first));
  }
  through.status |= kCellVisiting;
  for (inference_edge* edge = edges_of(through); edge; edge = edge->next) {
    target_cell* next = edge->prereq_pattern;
    if (!next || (next->status & kCellVisiting) || !edges_of(*next)) continue;
    next->status |= kCellVisiting;
    path.push_back(edge);
    extend(state, pattern, *next, path, collected);
    path.pop_back();
  }
}

}  // namespace

rule_block* last_rule(MetaRule& rule) {
  rule_block* r = rule.rules;
  while (r && r->next) r = r->next;
  return r;
}

void for_each_edge(const target_cell& pattern,
                   const std::function<void(const inference_edge&)>& fn) {
  for (const inference_edge* edge = edges_of(pattern); edge; edge = edge->next) fn(*edge);
}

std::string edge_text(const target_cell& pattern, const target_cell* prereq) {
  std::string text = "[" + pattern.name;
  text += (pattern.status & kCellDoubleColon) ? " :: " : " : ";
  text += prereq ? prereq->name : std::string("(null)");
  text += "]";
  return text;
}

MetaRule* register_meta_rule(MakeState& state, bool double_colon, target_cell& pattern,
                             target_cell* prereq) {
  if (prereq && prereq->name.find('%') == std::string::npos) {
    prereq_add(state, pattern_parts_of(state, pattern).fixed_prereqs, prereq, true);
    return nullptr;
  }
  pattern.status &= static_cast<std::uint16_t>(~kCellTimeValid);

  // Only a one-step rule of this very pattern counts as the same rule; a closure chain to the same
  // prerequisite is passed over.
  inference_edge* found = nullptr;
  for (inference_edge* edge = edges_of(pattern); edge; edge = edge->next)
    if (edge->prereq_pattern == prereq && edge->rule && edge->rule->next_in_chain == nullptr &&
        edge->rule->target_pattern == &pattern) {
      found = edge;
      break;
    }

  MetaRule* rule = nullptr;
  // Two lines "%.o :: %.c" share one edge, and its MetaRule then holds two rules.
  if (found && double_colon) {
    rule = found->rule;
    rule_block* tail = last_rule(*rule);
    tail->next = rule_new(state);
    pattern.status |= kCellDoubleColon;
  } else if (found) {
    trace(state, "WARNING: duplicate meta-rule [%S : %S] new rule replaces old", pattern.name,
          prereq ? prereq->name : std::string());
    rule = found->rule;
    // The new line's recipe, flags and attributes replace the old ones;
    // nothing of the old rule may stay behind (a group flag, .IGNORE).
    *last_rule(*rule) = rule_block{};
  } else {
    rule = &state.inference.meta_store.emplace_back();
    rule->prereq_pattern = prereq;
    rule->target_pattern = &pattern;
    rule->rules = rule_new(state);
    append_edge(state, pattern, new_edge(state, prereq, rule));
    if (double_colon) pattern.status |= kCellDoubleColon;
  }

  if (!(pattern.status & kCellPatternCompiled)) compile_pattern(state, state.inference.matchers, pattern);
  return rule;
}

void compute_closure(MakeState& state, target_cell& pattern) {
  // Marking the direct prerequisites first keeps their edges from being doubled: with %.o : %.c,
  // %.o : %.y and %.c : %.y, no second edge from %.o to %.y is made through %.c.
  pattern.status |= kCellVisiting;
  for (inference_edge* edge = edges_of(pattern); edge; edge = edge->next)
    if (edge->prereq_pattern) edge->prereq_pattern->status |= kCellVisiting;

  std::vector<inference_edge*> collected;
  std::vector<const inference_edge*> path;
  for (inference_edge* edge = edges_of(pattern); edge; edge = edge->next) {
    target_cell* through = edge->prereq_pattern;
    if (!through || !edges_of(*through) || through == &pattern) continue;
    path.push_back(edge);
    extend(state, pattern, *through, path, collected);
    path.pop_back();
  }
  // Appending waits until the loop above is done, because that loop walks this same list and would
  // otherwise follow the new edges too.
  for (inference_edge* edge : collected) append_edge(state, pattern, edge);

  const std::uint16_t not_visiting = static_cast<std::uint16_t>(~kCellVisiting);
  // The list now includes the collected edges, and extend collects an edge to a cell before it
  // marks that cell, so this pass also reaches the marks set deeper in the walk.
  for (inference_edge* edge = edges_of(pattern); edge; edge = edge->next)
    if (edge->prereq_pattern && edge->prereq_pattern != &pattern)
      edge->prereq_pattern->status &= not_visiting;
  // Set before the recursion below, so that patterns leading to each other, such as %.a : %.b and
  // %.b : %.a, do not recurse without end.
  pattern.status |= kCellTimeValid;

  for (inference_edge* edge = edges_of(pattern); edge; edge = edge->next) {
    target_cell* next = edge->prereq_pattern;
    if (next && next != &pattern && edges_of(*next) && !(next->status & kCellTimeValid))
      compute_closure(state, *next);
  }
  pattern.status &= not_visiting;
}

}  // namespace mk

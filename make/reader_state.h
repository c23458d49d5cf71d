#pragma once
// What the makefile reader and the rule-line parser keep between lines: the
// open makefiles, the line buffer, the pending rule and the meta-rules the
// rule lines register.
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "make/include_stack.h"
#include "make/records.h"

namespace mk {

struct MetaRule;

// The rule line whose recipe is being collected.
struct PendingRule {
  std::vector<target_cell*> targets;  // last named first
  std::uint16_t attributes = 0;    // the line's attributes and recipe prefixes
  bool bang = false;               // the operator was :!
  recipe_line* recipe = nullptr;   // lines collected so far
  recipe_line* recipe_tail = nullptr;
  bool special_recipe = false;     // a recipe-holding special target or .DEFAULT
  bool pattern_without_recipe = false;  // a % line without % prerequisites
  std::vector<MetaRule*> meta_rules;    // registered by a % line

  // Back to no rule, keeping the room of the target list for the next.
  void clear() {
    std::vector<target_cell*> room = std::move(targets);
    room.clear();
    *this = PendingRule{};
    targets = std::move(room);
  }
};

struct ReaderState {
  IncludeStack files;
  std::string line;  // the current logical line
  bool has_push_back = false;
  std::string push_back;
  bool comment_continuation = false;
  int skipping = 0;               // skip state of the innermost .IF level
  std::size_t builtin_index = 0;  // next built-in line

  // Set where no file may be read (fuzzing): every name is missing, and
  // $(shell), $(wildcard) and $(realpath) give nothing.
  bool no_files = false;

  // The line being parsed was written -include or sinclude: an empty list
  // of names (say, $(wildcard *.d) before the first build) is no error.
  bool optional_include = false;

  PendingRule pending;
  target_cell* default_rule = nullptr;  // the latest .DEFAULT
  // For a rule whose links all carried the without-recipe flag when its
  // last rule line ended: the first and last link then. Links added since
  // lie before that first one or after that last one, so ending a rule
  // looks only at those.
  struct FlaggedLinks {
    prereq_link* head = nullptr;
    prereq_link* tail = nullptr;
  };
  std::unordered_map<const rule_block*, FlaggedLinks> links_flagged;
};

}  // namespace mk

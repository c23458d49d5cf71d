/*
 * Takes an expanded rule line apart and records it on the shared target cells, then gathers the
 * recipe that follows and attaches it. parse_rule_line sorts tokens into a RuleLine, closes the
 * previous rule with end_rule, and passes the line to special_handling or ordinary_handling, which
 * create or extend rule blocks. What the recipe still needs is kept in state.reader.pending:
 * add_recipe_line and collect_recipe_prefixes fill it, and end_rule hands it to the targets and
 * clears it. A recipe is therefore not on its targets until end_rule has run. Status bits on the
 * cells detect repeats and self-dependence, and are cleared before the line is recorded.
 */
#include "make/rule_parser.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "make/diagnostics.h"
#include "make/dot_targets.h"
#include "make/expander.h"
#include "make/line_reader.h"
#include "make/macros.h"
#include "make/make_state.h"
#include "make/meta_rules.h"
#include "make/suffix_rules.h"
#include "make/targets.h"
#include "make/text_routines.h"
#include "make/token_scanner.h"

namespace mk {

namespace {

constexpr std::uint16_t kRecipeAttrMask = kAttrSilent | kAttrIgnore | kAttrAlways;  // 0x0282
// Bits that are neither global nor .SETDIR; apply_global_attributes drops them with a warning.
constexpr std::uint16_t kNonGlobalAttrs =
    static_cast<std::uint16_t>(~kGlobalAttrMask & ~kAttrSetdir);

// One rule line taken apart.
struct RuleLine {
  int op = 0;
  std::uint16_t attributes = 0;
  std::string setdir;                 // the whole .SETDIR=dir token
  std::vector<target_cell*> targets;  // last named first
  std::vector<target_cell*> prereqs;  // in the order given
  // Runs parallel to prereqs when the last new target is special and stays empty otherwise, so it
  // must not be indexed by prereqs on ordinary lines.
  std::vector<std::string> prereq_names;
  // prereqs from this index on came after a lone "|": order-only.
  std::size_t order_only_from = static_cast<std::size_t>(-1);
};

// The result points into token, which must outlive it. ".SETDIR=src" gives "src"; a token without
// "=" gives an empty view, which apply_attributes takes as no directory.
std::string_view setdir_directory(const std::string& token) {
  std::size_t equals = token.find('=');
  return equals == std::string::npos ? std::string_view() : std::string_view(token).substr(equals + 1);
}

// Returns null for a cell without rules. Otherwise the newest block is the last of the chain,
// because ordinary_handling appends one for a further `::' line.
rule_block* last_rule_of(target_cell& cell) {
  rule_block* rule = cell.rule;
  while (rule && rule->next) rule = rule->next;
  return rule;
}

// Gives a target and its rule the line's attributes; .SETDIR goes to the
// rule's directory.
void apply_attributes(MakeState& state, target_cell& cell, rule_block& rule,
                      std::uint16_t attributes, const std::string& setdir) {
  if (attributes & kAttrSetdir) {
    std::string_view directory = setdir_directory(setdir);
    if (rule.attributes & kAttrSetdir) {
      report_warning(state, "Multiple %S for %S ignored", ".SETDIR", cell.name);
    } else if (!directory.empty()) {
      rule.directory.assign(directory);
      rule.attributes = kAttrSetdir;
    }
    // The bit is taken out here so that .SETDIR stays with the rule block; the remaining bits add
    // up on the cell over several lines.
    attributes &= static_cast<std::uint16_t>(~kAttrSetdir);
  }
  cell.attributes |= attributes;
}

void apply_global_attributes(MakeState& state, std::uint16_t attributes, const std::string& setdir) {
  state.global_attributes |= attributes & kGlobalAttrMask;
  if (attributes & kAttrSetdir) macro_define(state, ".SETDIR", setdir_directory(setdir), 0);
  if (attributes & kNonGlobalAttrs) report_warning(state, "Nonglobal attributes ignored");
}

// Records the rule for each target of the line.
void ordinary_handling(MakeState& state, const RuleLine& line, std::uint16_t attributes,
                       bool set_pending) {
  PendingRule& pending = state.reader.pending;
  for (target_cell* target : line.targets) {
    // The bit is set by the first `::' line and ordinary_handling does not remove it, so a later
    // line with another operator is refused.
    if ((target->status & kCellDoubleColon) && line.op != kOpDoubleColon)
      report_fatal(state, "Target `%S' cannot mix `:' and `::' rules", target->name);

    // Pattern targets keep their rules as meta rules, not in target->rule, so they leave the loop
    // early. Cells with both bits set go on to the ordinary path.
    if ((target->status & kCellMeta) && !(target->status & kCellSpecial)) {
      int op = line.op;
      if (op & (kOpMinus | kOpCaret)) {
        report_warning(state, "Operator after special target treated as `:'");
        op = kOpColon;
      }
      std::vector<MetaRule*> registered;
      for (std::size_t i = 0; i < line.prereqs.size(); ++i) {
        target_cell* prereq = line.prereqs[i];
        const bool order_only = i >= line.order_only_from;
        // A null result from register_meta_rule does not tell whether a link was added, but growth
        // of link_store does. Without this test, a prerequisite already kept as an ordinary one
        // would become order-only through a later line.
        std::size_t links_before = order_only ? state.link_store.size() : 0;
        if (MetaRule* rule = register_meta_rule(state, op == kOpDoubleColon, *target, prereq)) {
          registered.push_back(rule);
        } else if (order_only && state.link_store.size() != links_before) {
          // A plain prerequisite kept with the pattern, new and order-only.
          prereq_add(state, pattern_parts_of(state, *target).fixed_prereqs, prereq, true)->flags |= kLinkOrderOnly;
        }
      }
      // With no prerequisites, or with plain ones alone, the loop yields no meta rule. Registering
      // the pattern with a null prerequisite still gives the attributes and the recipe a rule to
      // go to.
      if (registered.empty()) registered.push_back(register_meta_rule(state, op == kOpDoubleColon, *target, nullptr));
      for (MetaRule* rule : registered) {
        apply_attributes(state, *target, *last_rule(*rule), attributes, line.setdir);
        if (set_pending) pending.meta_rules.push_back(rule);
      }
      continue;
    }

    std::uint16_t kind = target->status & (kCellMeta | kCellSpecial);
    if (kind == 0 || kind == (kCellMeta | kCellSpecial)) recognise_suffix_rule(state, *target);
    // Lines with a single colon share one block, while each further `::' line gets its own. After
    // "a:: b" and "a:: c" there are two blocks, each of which can hold a recipe.
    if (!target->rule) {
      target->rule = rule_new(state);
    } else if (line.op == kOpDoubleColon) {
      last_rule_of(*target)->next = rule_new(state);
    }
    if (line.op == kOpDoubleColon) target->status |= kCellDoubleColon;
    rule_block& rule = *last_rule_of(*target);
    apply_attributes(state, *target, rule, attributes, line.setdir);
    // Forgets the prerequisites of earlier lines, so those of this line become the whole list.
    if (line.op == kOpMinus) rule.prereqs = nullptr;
    bool at_front = line.op == kOpCaret && rule.prereqs;
    for (std::size_t i = 0; i < line.prereqs.size(); ++i) {
      // Inserting at the front reverses the order, so the line is walked backwards: adding "b c"
      // before "d" inserts c, then b, and gives "b c d". The order-only test uses at, not i,
      // because order_only_from counts in line order.
      std::size_t at = at_front ? line.prereqs.size() - 1 - i : i;
      prereq_add_kind(state, rule.prereqs, line.prereqs[at], at_front, at >= line.order_only_from);
    }
  }

  // Without targets the attributes belong to the prerequisites named, or to the whole run when
  // there are none.
  if (line.targets.empty() && attributes) {
    if (!line.prereqs.empty()) {
      for (target_cell* prereq : line.prereqs)
        apply_attributes(state, *prereq, *rule_of(state, *prereq), attributes, line.setdir);
    } else {
      apply_global_attributes(state, attributes, line.setdir);
    }
  }

  if (!set_pending) return;
  pending.targets.assign(line.targets.begin(), line.targets.end());
  // Takes the line's own attributes, not the parameter from which a caller may have removed
  // .SETDIR. The difference does no harm, since end_rule masks them with kRecipeAttrMask.
  pending.attributes = line.attributes;
  pending.bang = line.op == kOpBang;
}

int special_handling(MakeState& state, RuleLine& line, SpecialClass kind) {
  target_cell* special = line.targets.front();  // the last new target
  // A plain assignment, so bits such as kCellMeta and kCellDoubleColon are dropped.
  // ordinary_handling then takes neither the pattern branch nor the suffix rule test for this
  // cell.
  special->status = kCellSpecial;
  // The copy names the special target alone, so other targets on the same line get no rule from
  // it.
  RuleLine alone = line;
  alone.targets = {special};
  std::uint16_t attributes = line.attributes;
  bool line_ignore = (attributes & kAttrIgnore) || (state.global_attributes & kAttrIgnore);
  PendingRule& pending = state.reader.pending;

  switch (kind) {
    case SpecialClass::kRecipeHolding:
      // Lets end_rule replace a recipe given earlier, which is a fatal error for other
      // single-colon targets.
      pending.special_recipe = true;
      ordinary_handling(state, alone, attributes, true);
      return kRuleWithRecipe;
    case SpecialClass::kDefault:
      pending.special_recipe = true;
      ordinary_handling(state, alone, static_cast<std::uint16_t>(attributes & ~kAttrSetdir), true);
      state.reader.default_rule = special;
      if (special->rule) special->rule->prereqs = nullptr;
      if (attributes & kAttrSetdir)
        report_warning(state, "%S ignored on special target [%S]", ".SETDIR", special->name);
      return kRuleWithRecipe;
    case SpecialClass::kInclude:
      include_files(state, line.prereq_names, line_ignore);
      // The bit has been used through line_ignore; left in place, it would cause the "possibly
      // ignored" warning below.
      attributes &= static_cast<std::uint16_t>(~kAttrIgnore);
      break;
    case SpecialClass::kSource:
    case SpecialClass::kSuffixes:
      if (!line.prereqs.empty()) {
        if (alone.op != kOpColon && alone.op != kOpMinus && alone.op != kOpCaret) {
          report_warning(state, "Operator after special target treated as `:'");
          alone.op = kOpColon;
        }
        ordinary_handling(state, alone, static_cast<std::uint16_t>(attributes & ~kAttrSetdir),
                          false);
      } else if ((alone.op == kOpColon || alone.op == kOpMinus) && special->rule) {
        special->rule->prereqs = nullptr;
      }
      if (kind == SpecialClass::kSuffixes) state.suffix_rules_disabled = false;
      break;
    case SpecialClass::kExport:
      export_macros(state, line.prereq_names);
      break;
    case SpecialClass::kImport:
      import_macros(state, line.prereq_names, line_ignore);
      attributes &= static_cast<std::uint16_t>(~kAttrIgnore);
      break;
    case SpecialClass::kShellPerLine:
      break;
    case SpecialClass::kPosix:
      state.posix = true;
      break;
    case SpecialClass::kBraceExpand:
      state.brace_expand = true;
      break;
    case SpecialClass::kNoAutoDepend:
      state.no_auto_depend = true;
      break;
    case SpecialClass::kPhony:
      for (target_cell* prereq : line.prereqs) prereq->status |= kCellPhony;
      ordinary_handling(state, alone, 0, false);  // kept as its list, for -p
      break;
    case SpecialClass::kNone:
      break;
  }
  if (attributes & kAttrSetdir) {
    report_warning(state, "%S ignored on special target [%S]", ".SETDIR", special->name);
    attributes &= static_cast<std::uint16_t>(~kAttrSetdir);
  }
  if (attributes) report_warning(state, "Attributes possibly ignored");
  return kRuleNoRecipe;
}

// With a recipe every link of the rule that was not given on a line without
// recipe gets the with-recipe flag; without one every link gets the
// without-recipe flag. Where all links were flagged without recipe before,
// only the links added since are looked at.
void flag_links(MakeState& state, rule_block& rule, bool with_recipe) {
  // Holds, for each rule block, the first and last link at the time of the last call without a
  // recipe. Links between the two carry the without-recipe flag already.
  auto& marks = state.reader.links_flagged;
  auto flag = [with_recipe](prereq_link* link) {
    if (with_recipe) {
      if (!(link->flags & kLinkWithoutRecipe)) link->flags |= kLinkWithRecipe;
    } else {
      link->flags |= kLinkWithoutRecipe;
    }
  };
  prereq_link* last = nullptr;
  auto mark = marks.find(&rule);
  bool met_old_head = false;
  for (prereq_link* link = rule.prereqs; link; link = link->next) {
    // Links before the old head were put in front since then. With b and c marked and the list now
    // "a b c d", the loop flags a, jumps past c and flags d. If the old head is gone, the loop
    // runs through the whole list.
    if (mark != marks.end() && link == mark->second.head) {
      met_old_head = true;
      break;
    }
    flag(link);
    last = link;
  }
  if (met_old_head) {
    last = mark->second.tail;
    for (prereq_link* link = last ? last->next : nullptr; link; link = link->next) {
      flag(link);
      last = link;
    }
  }
  // The mark promises that its links are flagged without recipe, which no longer holds after a
  // recipe. Erasing it makes the next call without one visit the whole list again.
  if (with_recipe)
    marks.erase(&rule);
  else
    marks[&rule] = {rule.prereqs, last};
}

void clear_status(const std::vector<target_cell*>& cells, std::uint16_t bits) {
  for (target_cell* cell : cells) cell->status &= static_cast<std::uint16_t>(~bits);
}

}  // namespace

int parse_rule_line(MakeState& state, std::string& source) {
  std::size_t semicolon = std::string::npos;
  // Has to be read before text_expand, so that a line whose function calls leave no text can be
  // told from a line that is no rule.
  const unsigned long calls_before = state.function_calls;
  std::string text = text_expand(state, source, &semicolon);
  // The index counts in source, not in the expanded text. In "a: b; echo x" it is 4, and "\t echo
  // x" is pushed back as the next input line.
  if (semicolon != std::string::npos && semicolon < source.size()) {
    source[semicolon] = '\t';
    line_push_back(state, std::string_view(source).substr(semicolon));
  }
  for (std::size_t i = 0; i + 1 < text.size(); ++i)
    if (text[i] == '\\' && is_white(text[i + 1])) text[i] = ' ';

  RuleLine line;
  SpecialClass line_class = SpecialClass::kNone;
  bool pattern_line = false;
  bool have_setdir = false;
  token_cursor cursor(text);

  // The flag is shared state, so it is cleared after the loop and also before each fatal report
  // inside it.
  state.want_member_cells = true;
  for (;;) {
    std::string_view token = Get_token(state, cursor, ":-^!|", true);
    if (token.empty()) break;
    if (int code = operator_code(token)) {
      line.op = code;
      break;
    }
    std::string_view name = token;  // valid until the next Get_token
    if (std::uint16_t bit = attribute_code(name)) {
      if (bit == kAttrSetdir) {
        if (have_setdir) {
          state.want_member_cells = false;
          report_fatal(state, "Only one %S attribute allowed in rule line", ".SETDIR");
        }
        have_setdir = true;
        line.setdir.assign(name);
      }
      line.attributes |= bit;
      continue;
    }
    target_cell* cell = member_cell(state, name);
    SpecialClass kind = special_class(name);
    if (name.find('%') != std::string::npos) {
      if (!line.targets.empty()) {
        state.want_member_cells = false;
        report_fatal(state, "Multiple targets are not allowed in %% rules");
      }
      cell->status |= kCellMeta;
      pattern_line = true;
      if (kind != SpecialClass::kNone) {
        state.want_member_cells = false;
        report_fatal(state, "Special target must appear alone");
      }
    }
    // kCellVisiting marks names already seen on this line. line_class follows the last new target,
    // so a special name followed by an ordinary one is not handled as special.
    if (!(cell->status & kCellVisiting)) {
      cell->status |= kCellVisiting | kCellRuleTarget;
      line.targets.push_back(cell);
      line_class = kind;
    } else if (!(cell->attributes & kAttrLibrary)) {
      report_warning(state, "Duplicate entry [%S] in target list", cell->name);
    }
  }
  state.want_member_cells = false;
  // Puts the target that line_class describes at the front, where special_handling takes it.
  std::reverse(line.targets.begin(), line.targets.end());  // last named first
  if (!line.op) {
    clear_status(line.targets, kCellVisiting);
    // $(info ...), $(warning ...) alone on a line: done by the expansion.
    if (line.targets.empty() && !line.attributes && state.function_calls != calls_before)
      return kRuleNoRecipe;
    return kNotRuleLine;
  }
  // Moves the targets to a bit of their own, which frees kCellVisiting for finding repeated
  // prerequisites and lets the next loop recognise a target among them.
  for (target_cell* target : line.targets) {
    target->status &= static_cast<std::uint16_t>(~kCellVisiting);
    target->status |= kCellLineTarget;
  }

  bool percent_prereq = false;
  // Compilers' dependency files name a header again each time it is
  // reached: in an included file a repeated prerequisite is taken once,
  // silently.
  const bool in_included_file = state.reader.files.depth() > 1;
  for (;;) {
    std::string_view token = Get_token(state, cursor, "", false);
    if (token.empty()) break;
    if (token == "|") {  // what follows is made first but never makes the targets out of date
      // The first "|" decides. In "a: b | c | d" it sets the index to 1 and the second leaves it,
      // so c and d are both order-only.
      if (line.order_only_from > line.prereqs.size()) line.order_only_from = line.prereqs.size();
      continue;
    }
    std::string_view name = token;  // valid until the next Get_token
    target_cell* cell = member_cell(state, name);
    std::size_t percent = name.find('%');
    if (percent != std::string::npos) {
      // Without a pattern target, the first "%" of a name is accepted just after "$", "(" or "{",
      // as in "$%"; a name such as "%.c" is fatal.
      if (pattern_line) {
        percent_prereq = true;
      } else if (percent == 0 || !std::strchr("$({", name[percent - 1])) {
        report_fatal(state, "Syntax error in %% rule, missing %% target");
      }
    }
    if (cell->status & kCellLineTarget) {
      if (cell->attributes & kAttrIsLibrary) continue;
      report_fatal(state, "Detected circular dependency using [%s]", cell->name);
    }
    if (!(cell->status & kCellVisiting)) {
      cell->status |= kCellVisiting;
      line.prereqs.push_back(cell);
      // Only special targets (.INCLUDE, .EXPORT, .IMPORT) read the names.
      if (line_class != SpecialClass::kNone) line.prereq_names.emplace_back(name);
    } else if (!(cell->attributes & kAttrLibrary) && !in_included_file) {
      report_warning(state, "Duplicate entry [%S] in prerequisite list", cell->name);
    }
  }

  if (line.targets.empty() && !line.attributes)
    report_fatal(state, "Missing targets or attributes in rule");
  // Cells outlive the line, so bits left set would show up as false duplicates or circular
  // dependencies on a later one.
  clear_status(line.prereqs, kCellVisiting);
  clear_status(line.targets, kCellLineTarget);

  PendingRule& pending = state.reader.pending;
  // Must come before the new line is recorded: end_rule gives the recipe to the last block of a
  // target, and a new `::' block would otherwise receive the previous recipe.
  if (!pending.targets.empty() || pending.recipe) end_rule(state, 0);
  // Set after end_rule, which clears pending. A line such as "%.o: common.h" names prerequisites
  // without "%", and end_rule then accepts it without a recipe.
  pending.pattern_without_recipe = pattern_line && !line.prereqs.empty() && !percent_prereq;

  if (line_class != SpecialClass::kNone) return special_handling(state, line, line_class);
  ordinary_handling(state, line, line.attributes, true);
  return kRuleWithRecipe;
}

// Stops at the first other character, blanks included: "@[-x" sets silent and ignore. The bits
// count for the whole rule, not for one line.
void collect_recipe_prefixes(MakeState& state, std::string_view text) {
  std::uint16_t& attributes = state.reader.pending.attributes;
  for (char c : text) {
    if (c == '@')
      attributes |= kAttrSilent;
    else if (c == '-')
      attributes |= kAttrIgnore;
    else if (c == '+')
      attributes |= kAttrAlways;
    else if (c != '[')
      break;
  }
}

void add_recipe_line(MakeState& state, std::string_view text, bool in_group) {
  std::uint16_t flags = 0;
  // Group lines are stored whole with no flags of their own.
  std::size_t skip = in_group ? 0 : recipe_prefix(text, flags);
  recipe_line* line = recipe_line_new(state, text.substr(skip), nullptr, flags);
  PendingRule& pending = state.reader.pending;
  if (pending.recipe_tail)
    pending.recipe_tail->next = line;
  else
    pending.recipe = line;
  pending.recipe_tail = line;
}

void end_rule(MakeState& state, std::uint16_t group_flag) {
  PendingRule& pending = state.reader.pending;
  if (pending.targets.empty()) {
    // Recipe lines after a rule line without targets have nowhere to go.
    pending.clear();
    return;
  }
  std::uint16_t flags = group_flag | (pending.bang ? kRuleBang : 0);
  bool listed = false;
  for (target_cell* target : pending.targets) {
    bool meta = target->status & kCellMeta;
    bool special = target->status & kCellSpecial;
    bool pattern = meta && !special;
    if (!(target->status & kCellDoubleColon) && !pattern && target->rule &&
        target->rule->recipe && pending.recipe && !pending.special_recipe)
      report_fatal(state, "Multiply defined recipe for target %S", target->name);
    // A pattern needs a recipe unless pattern_without_recipe was set for its line.
    if ((pattern || (!special && pending.special_recipe)) && !pending.recipe &&
        !pending.pattern_without_recipe)
      report_fatal(state, "Empty recipe for special target %S", target->name);

    if (pattern) {
      for (MetaRule* meta_rule : pending.meta_rules) {
        rule_block* rule = last_rule(*meta_rule);
        rule->flags |= flags;
        if (pending.recipe) {
          rule->recipe = pending.recipe;
          rule->attributes |= pending.attributes & kRecipeAttrMask;
        }
      }
    } else {
      rule_block* rule = last_rule_of(*target);
      if (!rule) rule = rule_of(state, *target);
      rule->flags |= flags;
      flag_links(state, *rule, pending.recipe != nullptr);
      if (pending.recipe) {
        // The targets share one list of recipe lines, so changing a line through one target
        // changes it for the others.
        rule->recipe = pending.recipe;
        rule->attributes |= pending.attributes & kRecipeAttrMask;
        target->status |= kCellRequested | kCellHasRecipe;
      }
      if (meta && special && (rule->attributes & kAttrSetdir))
        report_warning(state, "%S ignored on suffix rule [%S]", ".SETDIR", target->name);
    }
    // The first rule with ordinary targets supplies the default goals. targets_given is set after
    // the loop so that "a b: c" lists both a and b; run_make holds it true while reading built-in
    // rules and the startup file, so nothing there becomes a goal.
    if (!state.targets_given && !meta && !special) {
      target_list_add(state, target);
      listed = true;
    }
  }
  if (listed) state.targets_given = true;
  pending.clear();
}

}  // namespace mk

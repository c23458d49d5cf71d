#include "make/update_engine.h"

#include <ostream>

#include "make/deep_stack.h"
#include "make/diagnostics.h"
#include "make/expander.h"
#include "make/file_lookup.h"
#include "make/hash_tables.h"
#include "make/inference.h"
#include "make/interrupts.h"
#include "make/job_scheduler.h"
#include "make/macros.h"
#include "make/make_state.h"
#include "make/recipe_runner.h"
#include "make/targets.h"

namespace mk {

namespace {

int rule_status(const rule_block& rule) { return static_cast<std::int16_t>(rule.status); }

// A prerequisite name such as $$(@:b).c is expanded per target.
bool is_dynamic(std::string_view name) {
  for (std::size_t i = name.find('$'); i != std::string_view::npos && i + 1 < name.size();
       i = name.find('$', i + 1)) {
    switch (name[i + 1]) {
      case '{': case '(': case '@': case '%': case '*': case '>': return true;
      default: break;
    }
  }
  return false;
}

const target_cell* library_cell_of(MakeState& state, const target_cell& target) {
  return (target.attributes & kAttrLibMember) ? library_of(state, &target) : nullptr;
}

void resolve_dynamic(MakeState& state, target_cell& target, rule_block& rule, prereq_link& link) {
  const target_cell* library = library_cell_of(state, target);
  const target_cell* at = (target.attributes & kAttrLibRuleMember) && library ? library : &target;
  macro_define(state, "@", cell_path(*at), kMacroDefault);
  macro_define(state, "%", target.name, kMacroDefault);
  macro_define(state, "*", rule.stem, kMacroDefault);
  if (library) {
    macro_define(state, ">", cell_path(*library),
                 kMacroDefault);
  }
  std::string name = text_expand(state, link.cell->name);
  if (library) macro_define(state, ">", "", kMacroDefault);
  if (name.empty()) return;
  if (name == target.name) report_fatal(state, "Detected circular dependency using [%s]", name);
  link.cell = cell_lookup(state, name, kCreate);
  prereq_list_changed(state, rule.prereqs);
}

void print_touch(MakeState& state, target_cell& target) {
  const target_cell* library = library_cell_of(state, target);
  bool show = !((state.global_attributes & kAttrSilent) && state.no_execute);
  const std::string& path = cell_path(target);
  if (show) {
    if (library) {
      *state.out << format_message("%s(%S(%S))", {"touch", library->name, path});
    } else {
      *state.out << format_message("%s(%S)", {"touch", path});
    }
  }
  if (!state.no_execute) {
    if ((target.attributes & kAttrSymbol) || touch_target(state, path, library) != 0) {
      *state.out << " not touched - non-existent";
    }
  }
  *state.out << '\n';
}

rule_block* default_rule(MakeState& state) {
  target_cell* cell = state.targets.find(".DEFAULT");
  if (!cell || !cell->rule || !cell->rule->recipe) return nullptr;
  return cell->rule;
}

void refresh_time(MakeState& state, target_cell& target, bool ran) {
  if (state.no_execute || (target.status & kCellPhony)) {
    target.time = current_time(state);
    return;
  }
  // Nothing ran that could have made a missing file: no second look-up.
  if (ran || target.time != 0) find_file(state, target);
  if (target.time == 0) {
    target.time = current_time(state);
    target.status &= ~kCellTimeValid;
  }
}

// The remade branch of a make: touch, recipe, .DEFAULT or the error.
int remake(MakeState& state, target_cell& target, rule_block& rule, int status) {
  target.status |= kCellLineTarget;
  bool ran = true;
  const bool phony = target.status & kCellPhony;
  if (state.touch) {
    if (!phony) print_touch(state, target);
  } else if (rule.recipe) {
    status = run_recipe(state, status, target, rule);
  } else if (rule_block* fallback = phony ? nullptr : default_rule(state)) {
    trace(state, "Executing the .DEFAULT rule");
    target_cell* cell = state.targets.find(".DEFAULT");
    target.attributes |= cell->attributes;
    rule.attributes = fallback->attributes;
    rule.flags = fallback->flags | (rule.flags & kRuleBeingMade);
    rule.recipe = fallback->recipe;
    status = run_recipe(state, status, target, rule);
  } else if (!(target.status & (kCellRuleTarget | kCellPhony))) {
    report_fatal(state, "Don't know how to make %S", target.name);
  } else {
    ran = false;
  }
  if (!(state.posix && !rule.recipe)) state.engine.did_something = true;
  const bool refresh = !((target.status & kCellDoubleColon) && &rule != target.rule);
  if (JobScheduler* jobs = state.engine.jobs.get(); jobs && jobs->building()) {
    // The recipe runs as a job: its result and the target's new time come
    // when it ends.
    jobs->building()->on_end = [&state, &target, &rule, refresh](int job_status) {
      rule.status = static_cast<std::uint16_t>(rule_status(rule) | job_status);
      if (refresh) refresh_time(state, target, true);
    };
    jobs->submit();
    return status;
  }
  if (refresh) refresh_time(state, target, ran);
  return status;
}

// Whether the prerequisite's recipe is still running as a job.
bool job_pending(MakeState& state, const target_cell& cell) {
  return state.engine.jobs && state.engine.jobs->pending(&cell);
}

}  // namespace

Staleness decide_staleness(MakeState& state, const target_cell& target, TimeStamp newest,
                           bool newest_is_member) {
  if (state.verbose) {
    trace(state, "Will execute recipe for [%S] if %d > %d", target.name,
          static_cast<long long>(whole_seconds(newest)), static_cast<long long>(whole_seconds(target.time)));
  }
  if (cell_older(target, newest, newest_is_member)) {
    return target.time == 0 ? Staleness::kMissing : Staleness::kOlder;
  }
  if ((target.status & kCellRequested) && state.unconditional) return Staleness::kUnconditional;
  return Staleness::kUpToDate;
}

int make_target(MakeState& state, target_cell& target, rule_block* rule, rule_block* context) {
  check_interrupt(state);
  if (state.verbose) trace(state, "Making target [%S]", target.name);
  // A plain file that no rule names is made with the engine's spare rule;
  // a record is kept only when the make gives it something to remember.
  bool borrowed = false;
  if (!rule) rule = target.rule;
  if (!rule) {
    EngineState& engine = state.engine;
    if (engine.spare_rule_in_use) {
      rule = rule_of(state, target);
    } else {
      engine.spare_rule = rule_block{};
      engine.spare_rule_in_use = true;
      rule = target.rule = &engine.spare_rule;
      borrowed = true;
    }
  }
  auto give_back = [&]() {
    if (!borrowed) return;
    state.engine.spare_rule_in_use = false;
    borrowed = false;
  };
  auto keep_rule = [&]() {
    if (!borrowed) return;
    rule_block& spare = state.engine.spare_rule;
    rule_block* kept = rule_new(state);
    *kept = spare;
    for (prereq_link* link = kept->prereqs; link; link = link->next) {
      if (link->owner == &spare.prereqs) link->owner = &kept->prereqs;
    }
    target.rule = rule = kept;
    give_back();
  };
  if (rule->flags & kRuleBeingMade) {
    if (!context && !(target.attributes & kAttrLibMember)) return 0;
    // Examined again: after the job of the first make, if one runs.
    if (job_pending(state, target)) state.engine.jobs->wait_for(&target);
    target.status &= ~kCellTimeValid;
  }

  bool entered = false;
  if ((rule->attributes & kAttrSetdir) && !rule->directory.empty()) {
    bool ignore = (target.attributes | state.global_attributes) & kAttrIgnore;
    if (enter_directory(state, rule->directory, ignore)) {
      entered = true;
      context = rule;
    }
  }
  auto finish = [&](int status) {
    if (entered) leave_directory(state);
    rule->status = static_cast<std::uint16_t>(status);
    if (borrowed) {
      target.rule = nullptr;
      give_back();
    }
    return status;
  };

  if (!rule->recipe && !(target.status & kCellPhony)) {
    if (state.verbose) trace(state, "No explicit rule found for [%S], trying meta-rules", target.name);
    if (!state.posix) infer_by_meta_rule(state, target, *rule);
    if (!rule->recipe) {
      if (!state.posix && state.verbose) trace(state, "No matching meta-rule found, trying suffix rules");
      infer_by_suffix_rule(state, target, *rule);
    }
    if (rule->prereqs || rule->recipe || rule->next || !rule->stem.empty()) keep_rule();
  }

  if (!(target.status & (kCellTimeValid | kCellPhony))) {
    TimeStamp before = target.time;
    find_file(state, target);
    if ((target.status & kCellInferred) && target.time == 0) target.time = before;
  }
  if (state.making_makefiles && !(target.status & kCellRequested) && target.time == 0) {
    return finish(1);
  }

  rule->flags |= kRuleBeingMade;
  if (rule->stem.empty()) rule->stem = "$(%:db)";
  if (state.verbose) trace(state, "Processing prerequisites for [%S]", target.name);
  const bool several = rule->prereqs && rule->prereqs->next;

  int status = 0;
  TimeStamp newest = 1;
  bool newest_is_member = false;
  bool errors = false;
  bool stopped = false;
  std::vector<std::pair<target_cell*, bool>> waiting;  // and whether order-only
  // After a prerequisite was made: false when the loop stops there.
  auto made = [&](target_cell& p, bool order_only) {
    if (status != 0) {
      if (!state.keep_going) {
        stopped = true;
        return false;
      }
      errors = true;
      return true;
    }
    if (target.attributes & kAttrLibrary) {
      // An object older than the library may still be newer than its copy
      // inside it (the library was changed since): then the library is out
      // of date.
      if (p.time < target.time && is_older(file_time(state, p.name, &target), p.time, true)) {
        p.time = target.time + 1;
      }
      member_map_remove(state, &p, &target);
      p.attributes &= ~kAttrLibMember;
    }
    if (!order_only && p.time > newest) {
      newest = p.time;
      newest_is_member = p.status & kCellMemberTime;
    }
    return true;
  };
  for (prereq_link* link = rule->prereqs; link; link = link->next) {
    if (!link->cell) continue;
    if (!state.posix && is_dynamic(link->cell->name)) resolve_dynamic(state, target, *rule, *link);
    target_cell& p = *link->cell;
    if (target.attributes & kAttrLibrary) {
      p.attributes |= kAttrLibMember;
      member_map_add(state, &p, &target);
    }
    if (!several && (p.status & kCellInferred) && !(p.status & kCellTimeValid) &&
        !(target.status & kCellDoubleColon)) {
      p.time = target.time;
    }
    if (state.keep_going && p.rule && (p.rule->flags & kRuleBeingMade) && rule_status(*p.rule) != 0) {
      status |= rule_status(*p.rule);
    } else {
      status |= make_target(state, p, p.rule, context);
    }
    // A prerequisite whose recipe runs as a job is looked at once every
    // prerequisite has been started.
    const bool order_only = link->flags & kLinkOrderOnly;
    if (job_pending(state, p)) {
      waiting.push_back({&p, order_only});
      continue;
    }
    if (!made(p, order_only)) break;
  }
  if (!waiting.empty()) {
    for (const auto& entry : waiting) state.engine.jobs->wait_for(entry.first);
    for (auto [p, order_only] : waiting) {
      if (stopped) break;
      if (p->rule) status |= rule_status(*p->rule);
      if (!made(*p, order_only)) break;
    }
  }

  if (!stopped && errors) {
    if (&target == state.engine.current_goal) {
      report_warning(state, "[%S] not remade because of errors", target.name);
    }
  } else if (!stopped) {
    Staleness staleness = decide_staleness(state, target, newest, newest_is_member);
    if (state.question && (staleness == Staleness::kMissing || staleness == Staleness::kOlder)) {
      status = kQuestionStatus;
    }
    if (staleness != Staleness::kUpToDate) {
      keep_rule();
      status = remake(state, target, *rule, status);
    } else if (state.unconditional && !(target.status & kCellRequested)) {
      target.time = current_time(state);
    }
    if (state.verbose) {
      trace(state, "Time stamp of [%S] is now %d", target.name,
            static_cast<long long>(whole_seconds(target.time)));
    }
  }

  if (status != kQuestionStatus) {
    for (rule_block* next = rule->next; next; next = next->next) {
      // Each rule of the chain sees the target as the one before left it.
      if (job_pending(state, target)) state.engine.jobs->wait_for(&target);
      rule_block* after = next->next;
      next->next = nullptr;
      status = make_target(state, target, next, context);
      next->next = after;
      if (status == kQuestionStatus) break;
    }
  }
  return finish(status);
}

bool enter_directory(MakeState& state, const std::string& directory, bool ignore) {
  // make's directory does not change under running jobs.
  if (state.engine.jobs) state.engine.jobs->wait_all();
  clear_member_time_cache(state);
  std::optional<std::string> here = state.engine.disk->current_directory();
  if (state.engine.disk->change_directory(directory) != 0) {
    if (!ignore) report_fatal(state, "Unable to change directory to `%S'", directory);
    return false;
  }
  DirStackNode node;
  // The way back is the absolute directory, so that relative .SETDIR
  // directories nest.
  node.previous_directory = here ? *here : state.pwd;
  if (target_cell* removals = state.engine.remove_cell) {
    node.saved_removals = removals->rule->prereqs;
    removals->rule->prereqs = nullptr;
  }
  state.engine.dir_stack.push_back(node);
  std::optional<std::string> now_in = state.engine.disk->current_directory();
  macro_define(state, "PWD", now_in ? *now_in : directory, kMacroDefault);
  trace(state, "Executed .SETDIR,  directory is now '%S'", state.pwd);
  return true;
}

void leave_directory(MakeState& state) {
  if (state.engine.dir_stack.empty()) report_fatal(state, "Directory stack empty in pop");
  if (state.engine.jobs) state.engine.jobs->wait_all();
  DirStackNode node = state.engine.dir_stack.back();
  if (target_cell* removals = state.engine.remove_cell) {
    run_removals(state);
    removals->rule->prereqs = node.saved_removals;
  }
  clear_member_time_cache(state);
  state.engine.dir_stack.pop_back();
  if (state.engine.disk->change_directory(node.previous_directory) != 0) {
    report_fatal(state, "Unable to change directory to `%S'", node.previous_directory);
  }
  macro_define(state, "PWD", node.previous_directory, kMacroDefault);
  trace(state, "Undoing .SETDIR, returned to '%S'", node.previous_directory);
}

void run_removals(MakeState& state) {
  target_cell* cell = state.engine.remove_cell;
  if (!cell || !cell->rule || !cell->rule->prereqs) return;
  rule_block& rule = *cell->rule;
  prereq_link* kept = nullptr;
  for (prereq_link* link = rule.prereqs; link;) {
    prereq_link* next = link->next;
    target_cell* p = link->cell;
    if (p && state.engine.disk->file_time(cell_path(*p)) != 0) {
      // However they were added, the recipe gets them in $< and $^.
      link->flags |= kLinkWithRecipe;
      link->next = kept;
      kept = link;
    }
    link = next;
  }
  rule.prereqs = kept;
  if (kept) make_target(state, *cell, &rule, nullptr);
  if (kept && state.engine.jobs) state.engine.jobs->wait_all();
  rule.prereqs = nullptr;
  rule.flags &= ~kRuleBeingMade;
}

namespace {

int make_all_goals(MakeState& state) {
  auto recipe_of = [&state](const char* name) -> recipe_line* {
    target_cell* cell = state.targets.find(name);
    return cell && cell->rule ? cell->rule->recipe : nullptr;
  };
  state.engine.group_prolog = recipe_of(".GROUPPROLOG");
  state.engine.group_epilog = recipe_of(".GROUPEPILOG");
  target_cell* removals = state.targets.find(".REMOVE");
  state.engine.remove_cell = removals && removals->rule && removals->rule->recipe ? removals : nullptr;

  int result = 0;
  for (target_cell* goal = state.target_list; goal; goal = goal->next_target) {
    state.engine.did_something = false;
    state.engine.current_goal = goal;
    int status = make_target(state, *goal, goal->rule, nullptr);
    if (status == kQuestionStatus) return 1;
    result |= status;
    // A goal left unmade by a failed prerequisite is not "up to date".
    if (!state.question && !state.engine.did_something && status == 0) {
      *state.out << format_message("`%S' is up to date", {goal->name}) << '\n';
    }
  }
  if (JobScheduler* jobs = state.engine.jobs.get()) {
    jobs->wait_all();
    if (jobs->any_failed()) result |= 1;
  }
  state.engine.current_goal = nullptr;
  run_removals(state);
  state.out->flush();
  return result;
}

}  // namespace

int make_goals(MakeState& state) {
  read_times_ahead(state);
  int result = 0;
  run_on_deep_stack([&]() { result = make_all_goals(state); });
  return result;
}

bool make_makefile(MakeState& state, target_cell& cell) {
  state.engine.did_something = false;
  int status = make_target(state, cell, cell.rule, nullptr);
  return status == 0 && cell.time != 0;
}

void make_error_target(MakeState& state, target_cell& cell) {
  // The recipe of .ERROR runs even when an earlier make of it finished.
  if (cell.rule) cell.rule->flags &= ~kRuleBeingMade;
  cell.status &= ~kCellTimeValid;
  make_target(state, cell, cell.rule, nullptr);
}

}  // namespace mk

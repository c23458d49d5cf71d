/*
 * Brings targets up to date by a depth-first walk over their prerequisites. For each target
 * begin_make chooses the rule and reads the file's time, prepare_prereq and prereq_made stand
 * before and after the make of a prerequisite, decide_and_remake compares times and runs the
 * recipe, and finish_make stores the status. That order matters, because a TargetMake carries the
 * state of one make from step to step. What the makes share lies in state.engine: the spare rule,
 * the directory stack and the .REMOVE cell. make_goals starts the walk for the whole target list.
 */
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
#include "make/parallel_walk.h"
#include "make/recipe_runner.h"
#include "make/target_make.h"
#include "make/targets.h"

namespace mk {

namespace {

// The field is an unsigned 16-bit number, so the cast brings the sign back: kQuestionStatus is
// stored as 65535 and read as -1.
int rule_status(const rule_block& rule) { return static_cast<std::int16_t>(rule.status); }

// A prerequisite name such as $$(@:b).c is expanded per target.
bool is_dynamic(std::string_view name) {
  // The search resumes one character on, so in $$(@:b).c the first "$" is passed over and the
  // second, followed by "(", decides. A "$" at the very end has no successor and does not count.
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

// Defines the target's own macros, expands the prerequisite's name with them and points the link
// at the cell of the result. The link keeps that cell, so callers must read link.cell after this
// call, not before.
void resolve_dynamic(MakeState& state, target_cell& target, rule_block& rule, prereq_link& link) {
  const target_cell* library = library_cell_of(state, target);
  // For a target with kAttrLibRuleMember, $@ is the library and $% the member; otherwise $@ is the
  // target's own path.
  const target_cell* at = (target.attributes & kAttrLibRuleMember) && library ? library : &target;
  macro_define(state, "@", cell_path(*at), kMacroDefault);
  macro_define(state, "%", target.name, kMacroDefault);
  macro_define(state, "*", stem_of(rule), kMacroDefault);
  if (library) {
    macro_define(state, ">", cell_path(*library),
                 kMacroDefault);
  }
  std::string name = text_expand(state, link.cell->name);
  // A target without a library never sets ">", so the library's path must not stay behind for the
  // next expansion.
  if (library) macro_define(state, ">", "", kMacroDefault);
  // A name that expands to nothing leaves the link on the cell with the unexpanded name.
  if (name.empty()) return;
  if (name == target.name) report_fatal(state, "Detected circular dependency using [%s]", name);
  link.cell = cell_lookup(state, name, kCreate);
  prereq_list_changed(state, rule.prereqs);
}

void print_touch(MakeState& state, target_cell& target) {
  const target_cell* library = library_cell_of(state, target);
  // The silent attribute mutes the line only together with no_execute; a touch that is really done
  // is shown even when silent.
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

// Null unless .DEFAULT has a recipe, so that remake goes on to its other branches instead of
// running nothing.
rule_block* default_rule(MakeState& state) {
  target_cell* cell = state.targets.find(".DEFAULT");
  if (!cell || !cell->rule || !cell->rule->recipe) return nullptr;
  return cell->rule;
}

void refresh_time(MakeState& state, target_cell& target, bool ran) {
  // Here no file can tell the new time. The current time makes the target look just made, so that
  // targets depending on it are remade as well.
  if (state.no_execute || (target.status & kCellPhony)) {
    target.time = current_time(state);
    return;
  }
  // Nothing ran that could have made a missing file: no second look-up.
  if (ran || target.time != 0) find_file(state, target);
  // There is still no file. Dependents see the target as new, but the time is not marked valid, so
  // that a later begin_make looks the file up again.
  if (target.time == 0) {
    target.time = current_time(state);
    target.status &= ~kCellTimeValid;
  }
}

// The remade branch of a make: touch, recipe, .DEFAULT or the error.
int remake(MakeState& state, TargetMake& m, int status) {
  target_cell& target = *m.target;
  rule_block& rule = *m.rule;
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
    // The fallback's flags replace the rule's own except kRuleBeingMade, which belongs to the make
    // in progress; without it begin_make would start this rule afresh on the next visit.
    rule.flags = fallback->flags | (rule.flags & kRuleBeingMade);
    rule.recipe = fallback->recipe;
    status = run_recipe(state, status, target, rule);
  } else if (!(target.status & (kCellRuleTarget | kCellPhony))) {
    report_fatal(state, "Don't know how to make %S", target.name);
  } else {
    // A rule without a recipe is no error. As nothing ran, refresh_time need not look for a file
    // known to be missing.
    ran = false;
  }
  // In posix mode a rule without a recipe does not count as work, so the goal may still be
  // reported as up to date.
  if (!(state.posix && !rule.recipe)) state.engine.did_something = true;
  // In a :: chain the first rule alone sets the target's time; the later ones leave it as it is.
  m.refresh = !((target.status & kCellDoubleColon) && &rule != target.rule);
  if (JobScheduler* jobs = state.engine.jobs.get(); jobs && jobs->building()) {
    // The recipe runs as a job: its result and the target's new time come
    // when it ends.
    if (m.prepare_job) m.prepare_job(*jobs->building());
    // When no job was started there is no end to wait for, so the time is refreshed here;
    // otherwise refresh_after_job does it.
    m.job_started = jobs->submit();
    if (!m.job_started && m.refresh) refresh_time(state, target, true);
    return status;
  }
  if (m.refresh) refresh_time(state, target, ran);
  return status;
}

// Does nothing for a make that holds no spare rule, so both keep_rule and finish_make may call it.
void give_back(MakeState& state, TargetMake& m) {
  if (!m.borrowed) return;
  state.engine.spare_rule_in_use = false;
  m.borrowed = false;
}

// A plain file made with the spare rule gets a record of its own once the
// make has something to remember.
void keep_rule(MakeState& state, TargetMake& m) {
  if (!m.borrowed) return;
  rule_block& spare = state.engine.spare_rule;
  rule_block* kept = rule_new(state);
  *kept = spare;
  // The copied links still name the spare's list head as their owner. They must point to the new
  // head before the spare is cleared for its next user.
  for (prereq_link* link = kept->prereqs; link; link = link->next) {
    if (link->owner == &spare.prereqs) link->owner = &kept->prereqs;
  }
  // Both pointers move to the record: left on the spare, the target would show the prerequisites
  // of whichever file borrows it next.
  m.target->rule = m.rule = kept;
  give_back(state, m);
}

}  // namespace

Staleness decide_staleness(MakeState& state, const target_cell& target, TimeStamp newest,
                           bool newest_is_member) {
  if (state.verbose) {
    trace(state, "Will execute recipe for [%S] if %d > %d", target.name,
          static_cast<long long>(whole_seconds(newest)), static_cast<long long>(whole_seconds(target.time)));
  }
  // The times are compared before -u is looked at, so a target both older and requested under -u
  // yields kOlder. decide_and_remake relies on this, since kUnconditional does not answer -q.
  if (cell_older(target, newest, newest_is_member)) {
    return target.time == 0 ? Staleness::kMissing : Staleness::kOlder;
  }
  if ((target.status & kCellRequested) && state.unconditional) return Staleness::kUnconditional;
  return Staleness::kUpToDate;
}

// Returns a status when the make ends before its prerequisites, nullopt when the caller must go on
// with them and then call finish_make.
std::optional<int> begin_make(MakeState& state, TargetMake& m) {
  target_cell& target = *m.target;
  check_interrupt(state);
  if (state.verbose) trace(state, "Making target [%S]", target.name);
  // A plain file that no rule names is made with the engine's spare rule;
  // a record is kept only when the make gives it something to remember.
  if (!m.rule) m.rule = target.rule;
  if (!m.rule) {
    EngineState& engine = state.engine;
    // The one spare serves a single make at a time. While another make holds it, this target gets
    // a record of its own.
    if (engine.spare_rule_in_use) {
      m.rule = rule_of(state, target);
    } else {
      engine.spare_rule = rule_block{};
      engine.spare_rule_in_use = true;
      // The target points at the spare only for the length of this make: keep_rule replaces the
      // pointer or finish_make clears it.
      m.rule = target.rule = &engine.spare_rule;
      m.borrowed = true;
    }
  }
  rule_block* rule = m.rule;
  if (rule->flags & kRuleBeingMade) {
    // finish_make leaves kRuleBeingMade set, so a second dependent gets 0 at once and a cycle of
    // prerequisites comes to an end. Below a .SETDIR target and for library members the make goes
    // on instead. No directory has been entered yet, so this return owes no leave_directory.
    if (!m.context && !(target.attributes & kAttrLibMember)) return 0;
    // Examined again (its job, if one ran, has ended).
    target.status &= ~kCellTimeValid;
  }

  if ((rule->attributes & kAttrSetdir) && !rule->directory.empty()) {
    bool ignore = (target.attributes | state.global_attributes) & kAttrIgnore;
    if (enter_directory(state, rule->directory, ignore)) {
      m.entered = true;
      // The prerequisites get this rule as their context, and finish_make goes back because
      // entered is set.
      m.context = rule;
    }
  }

  if (!rule->recipe && !(target.status & kCellPhony)) {
    if (state.verbose) trace(state, "No explicit rule found for [%S], trying meta-rules", target.name);
    if (!state.posix) infer_by_meta_rule(state, target, *rule);
    if (!rule->recipe) {
      if (!state.posix && state.verbose) trace(state, "No matching meta-rule found, trying suffix rules");
      infer_by_suffix_rule(state, target, *rule);
    }
    // Inference found something that must outlast this make, so a borrowed spare becomes a lasting
    // record. keep_rule may have changed m.rule, hence the reload.
    if (rule->prereqs || rule->recipe || rule->next || has_stem(*rule)) {
      keep_rule(state, m);
      rule = m.rule;
    }
  }

  if (!(target.status & (kCellTimeValid | kCellPhony))) {
    // An inferred file that does not exist keeps the time prepare_prereq lent it. With a target at
    // 100 the missing intermediate also stays at 100 instead of 0, is not newer, and causes no
    // remake.
    TimeStamp before = target.time;
    find_file(state, target);
    if ((target.status & kCellInferred) && target.time == 0) target.time = before;
  }
  // While makefiles are made, a missing file that was not requested fails here, before
  // kRuleBeingMade is set. finish_make still has to run, since a directory may have been entered
  // or the spare rule borrowed.
  if (state.making_makefiles && !(target.status & kCellRequested) && target.time == 0) {
    m.status = 1;
    return finish_make(state, m);
  }

  rule->flags |= kRuleBeingMade;
  if (!has_stem(*rule)) rule->default_stem = true;
  if (state.verbose) trace(state, "Processing prerequisites for [%S]", target.name);
  // Counted after inference, which may have added prerequisites; prepare_prereq reads it.
  m.several = rule->prereqs && rule->prereqs->next;
  return std::nullopt;
}

// Must run before the prerequisite is made, and the caller must take link.cell afterwards, because
// a dynamic name puts another cell in the link.
void prepare_prereq(MakeState& state, TargetMake& m, prereq_link& link) {
  target_cell& target = *m.target;
  if (!state.posix && is_dynamic(link.cell->name)) resolve_dynamic(state, target, *m.rule, link);
  target_cell& p = *link.cell;
  // Prerequisites of a library are marked as its members while they are made; prereq_made takes
  // the mark off again.
  if (target.attributes & kAttrLibrary) {
    p.attributes |= kAttrLibMember;
    member_map_add(state, &p, &target);
  }
  // A sole inferred prerequisite starts with the target's time. If its file turns out to be
  // missing, begin_make keeps that time and the target stays up to date.
  if (!m.several && (p.status & kCellInferred) && !(p.status & kCellTimeValid) &&
      !(target.status & kCellDoubleColon)) {
    p.time = target.time;
  }
}

// Returns false when the remaining prerequisites must be left alone. On success it folds the
// prerequisite's time into m.newest, which decide_staleness compares later.
bool prereq_made(MakeState& state, TargetMake& m, target_cell& p, bool order_only) {
  target_cell& target = *m.target;
  // The status is summed over the prerequisites, so after one failure under keep_going the later
  // ones take this branch too. kQuestionStatus is also non-zero: without keep_going the first
  // out-of-date prerequisite ends the walk.
  if (m.status != 0) {
    if (!state.keep_going) {
      m.stopped = true;
      return false;
    }
    m.errors = true;
    return true;
  }
  if (target.attributes & kAttrLibrary) {
    // An object older than the library may still be newer than its copy
    // inside it (the library was changed since): then the library is out
    // of date.
    if (p.time < target.time && is_older(file_time(state, p.name, &target), p.time, true)) {
      // With the library at 100 s, the object at 90 s and its copy inside at 80 s, the object is
      // moved just past 100 s so that it counts as newer than the library.
      p.time = target.time + 1;
    }
    member_map_remove(state, &p, &target);
    p.attributes &= ~kAttrLibMember;
  }
  // An order-only prerequisite is made like the others but never raises the newest time, so its
  // age cannot make the target stale.
  if (!order_only && p.time > m.newest) {
    m.newest = p.time;
    m.newest_is_member = p.status & kCellMemberTime;
  }
  return true;
}

void decide_and_remake(MakeState& state, TargetMake& m, bool is_goal) {
  target_cell& target = *m.target;
  if (m.stopped) return;
  if (m.errors) {
    if (is_goal) report_warning(state, "[%S] not remade because of errors", target.name);
    return;
  }
  Staleness staleness = decide_staleness(state, target, m.newest, m.newest_is_member);
  // Only a missing or older target answers -q; being remade for -u alone does not.
  if (state.question && (staleness == Staleness::kMissing || staleness == Staleness::kOlder)) {
    m.status = kQuestionStatus;
  }
  if (staleness != Staleness::kUpToDate) {
    // The spare must become a record first: remake may put the .DEFAULT recipe into the rule, and
    // a job may still need the rule after finish_make.
    keep_rule(state, m);
    m.status = remake(state, m, m.status);
  } else if (state.unconditional && !(target.status & kCellRequested)) {
    target.time = current_time(state);
  }
  if (state.verbose) {
    trace(state, "Time stamp of [%S] is now %d", target.name,
          static_cast<long long>(whole_seconds(target.time)));
  }
}

// Does for a started job what remake put off, with the same m.refresh, so a later rule of a ::
// chain leaves the time alone here too.
void refresh_after_job(MakeState& state, TargetMake& m) {
  if (m.refresh) refresh_time(state, *m.target, true);
}

int finish_make(MakeState& state, TargetMake& m) {
  if (m.entered) leave_directory(state);
  m.entered = false;
  // Kept for a later visit: under keep_going make_target reads it back through rule_status.
  m.rule->status = static_cast<std::uint16_t>(m.status);
  // Still borrowed means nothing was worth keeping. The target must let go of the spare before
  // another make may take it.
  if (m.borrowed) {
    m.target->rule = nullptr;
    give_back(state, m);
  }
  return m.status;
}

int make_target(MakeState& state, target_cell& target, rule_block* rule, rule_block* context) {
  if (parallel_walk_active(state)) return make_target_now(state, target, rule, context);
  TargetMake m;
  m.target = &target;
  m.rule = rule;
  m.context = context;
  if (std::optional<int> ended = begin_make(state, m)) return *ended;
  for (prereq_link* link = m.rule->prereqs; link; link = link->next) {
    if (!link->cell) continue;
    prepare_prereq(state, m, *link);
    target_cell& p = *link->cell;
    // begin_make would return 0 for a rule already made, and the earlier failure would be lost;
    // the stored status is used instead.
    if (state.keep_going && p.rule && (p.rule->flags & kRuleBeingMade) && rule_status(*p.rule) != 0) {
      m.status |= rule_status(*p.rule);
    } else {
      // Statuses are joined bit by bit: 1 and 2 give 3, while -1 joined with any value stays -1,
      // so kQuestionStatus survives.
      m.status |= make_target(state, p, p.rule, m.context);
    }
    if (!prereq_made(state, m, p, link->flags & kLinkOrderOnly)) break;
  }
  decide_and_remake(state, m, &target == state.engine.current_goal);

  if (m.status != kQuestionStatus) {
    for (rule_block* next = m.rule->next; next; next = next->next) {
      // Each rule of the chain sees the target as the one before left it.
      rule_block* after = next->next;
      // Cut off for the nested call, which walks the chain itself: with rules A, B, C the make of
      // B would also run C, and this loop would then reach C again.
      next->next = nullptr;
      m.status = make_target(state, target, next, m.context);
      next->next = after;
      if (m.status == kQuestionStatus) break;
    }
  }
  return finish_make(state, m);
}

bool enter_directory(MakeState& state, const std::string& directory, bool ignore) {
  // Jobs started before keep their own directory (see run_recipe).
  clear_member_time_cache(state);
  // Read before the change, because leave_directory needs it to come back.
  std::optional<std::string> here = state.engine.disk->current_directory();
  if (state.engine.disk->change_directory(directory) != 0) {
    if (!ignore) report_fatal(state, "Unable to change directory to `%S'", directory);
    return false;
  }
  DirStackNode node;
  // The way back is the absolute directory, so that relative .SETDIR
  // directories nest.
  node.previous_directory = here ? *here : state.pwd;
  // Each directory level collects its own intermediate files; the outer list waits in the node
  // until leave_directory puts it back.
  if (target_cell* removals = state.engine.remove_cell) {
    node.saved_removals = removals->rule->prereqs;
    removals->rule->prereqs = nullptr;
  }
  // Pushed only after the change succeeded, so a failed entry leaves nothing to pop.
  state.engine.dir_stack.push_back(node);
  std::optional<std::string> now_in = state.engine.disk->current_directory();
  state.engine.dir_stack.back().directory = now_in ? *now_in : directory;
  macro_define(state, "PWD", state.engine.dir_stack.back().directory, kMacroDefault);
  trace(state, "Executed .SETDIR,  directory is now '%S'", state.pwd);
  return true;
}

void leave_directory(MakeState& state) {
  if (state.engine.dir_stack.empty()) report_fatal(state, "Directory stack empty in pop");
  DirStackNode node = state.engine.dir_stack.back();
  if (target_cell* removals = state.engine.remove_cell) {
    // Run before the change back, while the directory and the .REMOVE list are still those of this
    // level.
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

// Cuts the .REMOVE list down to files that exist and makes .REMOVE with it; with none left the
// recipe does not run.
void run_removals(MakeState& state) {
  target_cell* cell = state.engine.remove_cell;
  if (!cell || !cell->rule || !cell->rule->prereqs) return;
  rule_block& rule = *cell->rule;
  prereq_link* kept = nullptr;
  for (prereq_link* link = rule.prereqs; link;) {
    // Saved first, because keeping a link overwrites its next. Kept links go to the front, so a,
    // b, c end up as c, b, a.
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
  // Under -j this waits for the recipe's job: the list is the level's own.
  if (kept) make_target(state, *cell, &rule, nullptr);
  rule.prereqs = nullptr;
  // The flag would make begin_make skip the next run, yet .REMOVE may be due again for another
  // directory level.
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
  // Set only when .REMOVE has a recipe, so enter_directory and leave_directory can use its rule
  // without a test.
  state.engine.remove_cell = removals && removals->rule && removals->rule->recipe ? removals : nullptr;

  if (state.engine.jobs) {
    int result = make_goals_in_parallel(state);
    state.out->flush();
    return result;
  }
  int result = 0;
  for (target_cell* goal = state.target_list; goal; goal = goal->next_target) {
    state.engine.did_something = false;
    // make_target compares against this to warn "not remade because of errors" for the goal itself
    // and not for its prerequisites.
    state.engine.current_goal = goal;
    int status = make_target(state, *goal, goal->rule, nullptr);
    // One out-of-date goal settles -q: the result is 1 and the goals after it are not examined.
    if (status == kQuestionStatus) return 1;
    result |= status;
    // A goal left unmade by a failed prerequisite is not "up to date".
    if (!state.question && !state.engine.did_something && status == 0) {
      *state.out << format_message("`%S' is up to date", {goal->name}) << '\n';
    }
  }
  state.engine.current_goal = nullptr;
  // Covers the intermediate files gathered outside any .SETDIR directory; those inside were
  // handled by leave_directory.
  run_removals(state);
  state.out->flush();
  return result;
}

}  // namespace

int make_goals(MakeState& state) {
  read_times_ahead(state);
  int result = 0;
  // make_target calls itself once per level of prerequisites, so a long chain needs more stack
  // than usual. The result comes back through the captured variable.
  run_on_deep_stack([&]() { result = make_all_goals(state); });
  return result;
}

bool make_makefile(MakeState& state, target_cell& cell) {
  state.engine.did_something = false;
  int status = make_target(state, cell, cell.rule, nullptr);
  // Success alone is not enough: the makefile must also have a time, or there is nothing to read.
  return status == 0 && cell.time != 0;
}

void make_error_target(MakeState& state, target_cell& cell) {
  // The recipe of .ERROR runs even when an earlier make of it finished.
  if (cell.rule) cell.rule->flags &= ~kRuleBeingMade;
  cell.status &= ~kCellTimeValid;
  make_target(state, cell, cell.rule, nullptr);
}

}  // namespace mk

#include "make/parallel_walk.h"

#include <optional>
#include <string>
#include <vector>

#include "make/build_plan.h"
#include "make/diagnostics.h"
#include "make/file_lookup.h"
#include "make/job_scheduler.h"
#include "make/macros.h"
#include "make/make_state.h"
#include "make/target_make.h"
#include "make/targets.h"
#include "make/update_engine.h"

namespace mk {

namespace {

int rule_status(const rule_block& rule) { return static_cast<std::int16_t>(rule.status); }

// What a make gave back: its result, or the make it is waiting on.
struct Visit {
  int status = 0;
  Progress* running = nullptr;
  bool blocked = false;  // running belongs to another make (see Wait)
};

Visit go_on(MakeState& state, BuildPlan& plan, Progress& record);

void change_directory(MakeState& state, const std::string& directory) {
  clear_member_time_cache(state);
  if (state.engine.disk->change_directory(directory) != 0) {
    report_fatal(state, "Unable to change directory to `%S'", directory);
  }
  macro_define(state, "PWD", directory, kMacroDefault);
}

prereq_link** removal_list(MakeState& state) {
  target_cell* cell = state.engine.remove_cell;
  return cell ? &cell->rule->prereqs : nullptr;
}

// A make that entered its .SETDIR directory stops: make goes back to the
// directory it came from, and the level's .REMOVE list is kept for later.
void leave_level(MakeState& state, BuildPlan& plan, Progress& record) {
  DirStackNode node = state.engine.dir_stack.back();
  state.engine.dir_stack.pop_back();
  if (prereq_link** list = removal_list(state)) {
    record.removals = *list;
    *list = node.saved_removals;
  }
  change_directory(state, node.previous_directory);
  plan.level = record.outer_level;
}

Visit stop_here(MakeState& state, BuildPlan& plan, Progress& record) {
  // Found by its rule from now on: the rule no longer changes (a plain
  // file's spare rule was kept before its recipe ran).
  plan.track(record);
  if (record.make.entered) leave_level(state, plan, record);
  return Visit{0, &record, false};
}

Visit visit(MakeState& state, BuildPlan& plan, target_cell& target, rule_block* rule, rule_block* context,
            bool chain) {
  // A make under way is not begun twice; a member is not looked at while
  // its archive is being updated.
  if (rule_block* known = rule ? rule : target.rule) {
    if (Progress* on = plan.busy(known)) return Visit{0, on, true};
  }
  if (target.attributes & kAttrLibMember) {
    if (const target_cell* library = library_of(state, &target)) {
      if (Progress* on = plan.writer(library)) return Visit{0, on, true};
    }
  }
  Progress& record = plan.create();
  record.make.target = &target;
  record.make.rule = rule;
  record.make.context = context;
  record.chain = chain;
  record.goal = plan.goal;
  record.level = plan.level;
  if (std::optional<int> ended = begin_make(state, record.make)) {
    plan.drop(record);
    return Visit{*ended};
  }
  if (record.make.entered) {
    record.outer_level = plan.level;
    record.level = plan.level = &record;
  }
  if (!state.engine.dir_stack.empty()) record.directory = state.engine.dir_stack.back().directory;
  record.make.prepare_job = [&plan, &record](Job& job) {
    job.on_end = [&plan, &record](int status) { plan.job_ended(record, status); };
    job.rank = [&plan, &record]() { return plan.depth(record); };
    record.job_library = job.library;
  };
  return go_on(state, plan, record);
}

Visit visit_prereq(MakeState& state, BuildPlan& plan, Progress& record, target_cell& p) {
  // Under -k a prerequisite that failed before is not made again.
  if (state.keep_going && p.rule && (p.rule->flags & kRuleBeingMade) && rule_status(*p.rule) != 0 &&
      !plan.busy(p.rule)) {
    return Visit{rule_status(*p.rule)};
  }
  return visit(state, plan, p, p.rule, record.make.context, true);
}

// Makes (or looks at again) the prerequisites not made yet: all of them
// the first time, then those waited for.
void walk_prereqs(MakeState& state, BuildPlan& plan, Progress& record) {
  TargetMake& m = record.make;
  auto take = [&](target_cell& p, bool order_only, const Visit& v) {
    if (v.running) {
      plan.wait(record, *v.running, &p, v.blocked, order_only);
      return true;
    }
    m.status |= v.status;
    return prereq_made(state, m, p, order_only);
  };
  if (!record.walked) {
    record.walked = true;
    for (prereq_link* link = m.rule->prereqs; link; link = link->next) {
      if (!link->cell) continue;
      prepare_prereq(state, m, *link);
      if (!take(*link->cell, link->flags & kLinkOrderOnly, visit_prereq(state, plan, record, *link->cell))) break;
    }
  }
  while (record.outstanding == 0 && !record.waits.empty() && !m.stopped) {
    std::vector<Wait> waits = std::move(record.waits);
    record.waits.clear();
    for (const Wait& wait : waits) {
      target_cell& p = *wait.cell;
      Visit v = wait.blocked ? visit_prereq(state, plan, record, p) : Visit{wait.on->make.status};
      if (!take(p, wait.order_only, v)) break;
    }
  }
}

Visit go_on(MakeState& state, BuildPlan& plan, Progress& record) {
  TargetMake& m = record.make;
  switch (record.phase) {
    case Phase::kPrereqs:
      walk_prereqs(state, plan, record);
      if (record.outstanding != 0 && !m.stopped) return stop_here(state, plan, record);
      record.waits.clear();
      record.outstanding = 0;
      decide_and_remake(state, m, m.target == state.engine.current_goal);
      if (m.job_started) {
        record.phase = Phase::kJob;
        record.outstanding = 1;
        plan.note_writer(record);
        return stop_here(state, plan, record);
      }
      record.chain_next = record.chain && m.status != kQuestionStatus ? m.rule->next : nullptr;
      break;
    case Phase::kJob:
      m.status |= record.job_status;
      refresh_after_job(state, m);
      record.chain_next = record.chain ? m.rule->next : nullptr;
      break;
    case Phase::kChain:
      // The make of the next rule of the chain ended.
      m.status = record.waits.back().on->make.status;
      record.waits.clear();
      record.chain_next = record.chain_next->next;
      break;
    case Phase::kDone:
      return Visit{m.status};
  }
  record.phase = Phase::kChain;
  // Each rule of a :: chain sees the target as the one before left it.
  while (rule_block* next = record.chain_next) {
    Visit v = visit(state, plan, *m.target, next, m.context, false);
    if (v.running) {
      plan.wait(record, *v.running, nullptr, v.blocked);
      return stop_here(state, plan, record);
    }
    m.status = v.status;
    record.chain_next = next->next;
  }
  bool entered = m.entered;
  finish_make(state, m);
  if (entered) plan.level = record.outer_level;
  plan.done(record);
  return Visit{m.status};
}

// Goes on with a make from make's own directory: in the directory the make
// works in, with its level's .REMOVE list.
Visit resume(MakeState& state, BuildPlan& plan, Progress& record, const std::string& home) {
  const bool away = !record.directory.empty();
  const bool entered = record.make.entered;
  if (away) {
    DirStackNode node;
    node.previous_directory = home;
    node.directory = record.directory;
    if (prereq_link** list = removal_list(state)) {
      node.saved_removals = *list;
      *list = record.level ? record.level->removals : nullptr;
    }
    state.engine.dir_stack.push_back(node);
    change_directory(state, record.directory);
  }
  plan.level = record.level;
  plan.goal = record.goal;
  Visit v = go_on(state, plan, record);
  // A make that entered its directory left it itself (stopping or ending).
  if (away && !entered) {
    DirStackNode node = state.engine.dir_stack.back();
    state.engine.dir_stack.pop_back();
    if (prereq_link** list = removal_list(state)) {
      if (record.level) record.level->removals = *list;
      *list = node.saved_removals;
    }
    change_directory(state, home);
  }
  plan.level = nullptr;
  return v;
}

[[noreturn]] void stuck(MakeState& state) {
  report_fatal(state, "Internal error: targets wait for jobs that do not run");
}

// Resets the engine's plan however the walk ends.
struct PlanInUse {
  MakeState& state;
  PlanInUse(MakeState& s, BuildPlan& plan) : state(s) { state.engine.plan = &plan; }
  ~PlanInUse() { state.engine.plan = nullptr; }
};

}  // namespace

bool parallel_walk_active(const MakeState& state) {
  return state.engine.plan && state.engine.jobs && state.engine.jobs->active();
}

int make_target_now(MakeState& state, target_cell& target, rule_block* rule, rule_block* context) {
  BuildPlan& plan = *state.engine.plan;
  JobScheduler& jobs = *state.engine.jobs;
  Visit v = visit(state, plan, target, rule, context, true);
  while (v.running) {
    Progress& on = *v.running;
    if (on.phase == Phase::kDone) {
      if (!v.blocked) return on.make.status;
      v = visit(state, plan, target, rule, context, true);
    } else if (on.woken && !v.blocked) {
      // Taken here, in the directory it began in.
      on.woken = false;
      v = go_on(state, plan, on);
    } else {
      jobs.start_ready();
      if (jobs.idle()) stuck(state);
      jobs.wait_event();
    }
  }
  return v.status;
}

int make_goals_in_parallel(MakeState& state) {
  JobScheduler& jobs = *state.engine.jobs;
  BuildPlan plan;
  PlanInUse in_use(state, plan);
  const std::string home = state.engine.disk->current_directory().value_or(std::string());

  struct Goal {
    target_cell* cell = nullptr;
    Progress* on = nullptr;
    bool blocked = false;
    bool done = false;
    bool did_something = false;
    int status = 0;
  };
  std::vector<Goal> goals;
  for (target_cell* goal = state.target_list; goal; goal = goal->next_target) goals.push_back(Goal{goal});

  auto start_goal = [&](std::size_t i) {
    Goal& goal = goals[i];
    plan.goal = i;
    plan.level = nullptr;
    state.engine.current_goal = goal.cell;
    state.engine.did_something = false;
    Visit v = visit(state, plan, *goal.cell, goal.cell->rule, nullptr, true);
    goal.did_something = goal.did_something || state.engine.did_something;
    goal.on = v.running;
    goal.blocked = v.blocked;
    goal.done = !v.running;
    goal.status = v.status;
  };
  // The goals end in any order; what is said about them comes in theirs.
  int result = 0;
  std::size_t told = 0;
  auto tell = [&]() {
    for (; told < goals.size() && goals[told].done; ++told) {
      const Goal& goal = goals[told];
      result |= goal.status;
      // A goal left unmade by a failed prerequisite is not "up to date".
      if (!goal.did_something && goal.status == 0) {
        jobs.clear_progress();
        *state.out << format_message("`%S' is up to date", {goal.cell->name}) << '\n';
      }
    }
  };

  for (std::size_t i = 0; i < goals.size(); ++i) start_goal(i);
  tell();
  while (told < goals.size()) {
    while (Progress* record = plan.next_woken()) {
      Goal& goal = goals[record->goal];
      state.engine.current_goal = goal.cell;
      state.engine.did_something = false;
      resume(state, plan, *record, home);
      if (state.engine.did_something) goal.did_something = true;
    }
    for (std::size_t i = 0; i < goals.size(); ++i) {
      Goal& goal = goals[i];
      if (goal.done || goal.on->phase != Phase::kDone) continue;
      if (goal.blocked) {
        start_goal(i);
      } else {
        goal.done = true;
        goal.status = goal.on->make.status;
      }
    }
    tell();
    if (told == goals.size() || plan.any_woken()) continue;
    jobs.start_ready();
    if (jobs.idle()) stuck(state);
    jobs.wait_event();
  }
  jobs.wait_all();
  if (jobs.any_failed()) result |= 1;
  state.engine.current_goal = nullptr;
  run_removals(state);
  return result;
}

}  // namespace mk

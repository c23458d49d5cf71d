#pragma once
// One make of one rule of a target, cut into the steps both walks share:
// the one-at-a-time walk runs them straight through, the walk under -j
// stops between them while prerequisites or the recipe's job are running
// and goes on when they end.
#include <functional>
#include <optional>

#include "make/disk_interface.h"
#include "make/records.h"

namespace mk {

struct MakeState;
struct Job;

struct TargetMake {
  target_cell* target = nullptr;
  rule_block* rule = nullptr;
  rule_block* context = nullptr;  // nearest enclosing .SETDIR rule
  bool borrowed = false;          // rule is the engine's spare rule
  bool entered = false;           // the rule's .SETDIR directory was entered
  bool several = false;           // more than one prerequisite
  int status = 0;
  TimeStamp newest = 1;
  bool newest_is_member = false;
  bool errors = false;
  bool stopped = false;
  // Under -j: given the recipe's job before it is submitted (to be told
  // when it ends); job_started when it runs. The target's time is read
  // again after the job when refresh is set.
  std::function<void(Job&)> prepare_job;
  bool job_started = false;
  bool refresh = false;
};

// The rule, the .SETDIR directory, inference and the target's own time. A
// value when the make ends there: its result, the make already finished.
std::optional<int> begin_make(MakeState& state, TargetMake& m);
// Before a prerequisite is made: dynamic names, library members.
void prepare_prereq(MakeState& state, TargetMake& m, prereq_link& link);
// After it was made (its status already in m.status): false when the
// walk over the prerequisites stops there. An order-only prerequisite's
// time does not count.
bool prereq_made(MakeState& state, TargetMake& m, target_cell& p, bool order_only);
// Once every prerequisite was made: the decision and, when out of date,
// the remake. is_goal: the target is the goal being made.
void decide_and_remake(MakeState& state, TargetMake& m, bool is_goal);
// The target's time after its recipe's job ended.
void refresh_after_job(MakeState& state, TargetMake& m);
// Leaves the directory and keeps the result; returns it.
int finish_make(MakeState& state, TargetMake& m);

}  // namespace mk

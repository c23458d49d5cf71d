#pragma once
// The walk under -j: a make whose prerequisites or recipe are still running
// does not wait for them; it stops, its parents go on with their other
// prerequisites, and it goes on itself when the last of them ends. So every
// recipe whose prerequisites are made is started, or ready to start, while
// anything else runs.
#include "make/records.h"

namespace mk {

struct MakeState;

// Whether makes go through the walk under -j now (not after make began to
// stop, when .ERROR runs one recipe at a time).
bool parallel_walk_active(const MakeState& state);

// Makes the goals with the jobs of state.engine.jobs, then the .REMOVE run;
// the exit status of the run.
int make_goals_in_parallel(MakeState& state);

// One make that has ended when this returns, while the walk goes on around
// it (the .REMOVE run at the end of a .SETDIR directory).
int make_target_now(MakeState& state, target_cell& target, rule_block* rule, rule_block* context);

}  // namespace mk

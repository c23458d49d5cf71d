#pragma once
// Bringing targets up to date: the depth-first make over the prerequisite
// graph one recipe at a time (under -j the walk of parallel_walk.h, built
// of the same steps), :: chains, .SETDIR directory changes and the .REMOVE
// run. The entry points of the run flow (make_goals and friends) are
// declared in make_goals.h.
#include <string>

#include "make/disk_interface.h"
#include "make/make_goals.h"
#include "make/records.h"

namespace mk {

struct MakeState;

// The status a make returns under -q for an out-of-date target.
constexpr int kQuestionStatus = -1;

// Makes one target with one of its rules; context is the rule of the
// nearest enclosing .SETDIR target (null at the top). 0 success, non-zero
// failure, kQuestionStatus for out of date under -q.
int make_target(MakeState& state, target_cell& target, rule_block* rule, rule_block* context);

// Why a target is (or is not) remade.
enum class Staleness {
  kUpToDate,
  kMissing,        // the file does not exist
  kOlder,          // a prerequisite is newer
  kUnconditional,  // -u on a requested target
};
// The one decision "out of date"; traces the comparison under -v.
Staleness decide_staleness(MakeState& state, const target_cell& target, TimeStamp newest,
                           bool newest_is_member = false);

// .SETDIR: 1 entered, 0 not (fatal unless ignore).
bool enter_directory(MakeState& state, const std::string& directory, bool ignore);
void leave_directory(MakeState& state);

// The .REMOVE run over the intermediate files that exist.
void run_removals(MakeState& state);

}  // namespace mk

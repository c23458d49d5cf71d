#pragma once
// Where reading ends and making begins: the run flow and quit_make call
// these, and the update engine provides them.
#include "make/records.h"

namespace mk {

struct MakeState;

// Makes every target on the ordered list of targets to make and returns the
// exit status of the run (0 when all were up to date or made).
int make_goals(MakeState& state);

// Makes one prerequisite of .MAKEFILES that does not exist yet; true when it
// was made, so the reader can open it under the cell's found path.
bool make_makefile(MakeState& state, target_cell& cell);

// Makes .ERROR for quit_make (the cell is already marked requested and the
// global .IGNORE attribute set).
void make_error_target(MakeState& state, target_cell& cell);

}  // namespace mk

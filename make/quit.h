#pragma once
// The one orderly way out of make: after fatal errors, failed recipes and
// interrupts.
#include "make/records.h"

namespace mk {

struct MakeState;

// Closes the open makefiles, runs .ERROR, removes the file of target unless
// it is .PRECIOUS, returns to MAKEDIR, removes the temporary files and
// writes the "Leaving directory" line when there is one; with
// exit_make it then ends make with status 255 (MakeExit). Returns at once
// while .ERROR is being run.
void quit_make(MakeState& state, target_cell* target, bool exit_make);

// Back to MAKEDIR and the temporary files removed (kept and traced under
// -v); false when the directory could not be entered.
bool return_to_makedir(MakeState& state);
void clean_temp_files(MakeState& state);
// The "Leaving directory" line of -w and -C, once.
void write_leaving_directory_line(MakeState& state);

}  // namespace mk

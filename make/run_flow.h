#pragma once
// make from its arguments to its exit status: options, MAKEFLAGS, the
// built-in rules, the start-up file, the environment and the makefiles in
// their fixed order, the command-line macros, the checks, then the making
// of the goals.
#include <string>
#include <vector>

namespace mk {

struct MakeState;

// args[0] is the invocation name. Returns the exit status; fatal errors
// end through quit_make as MakeExit.
int run_make(MakeState& state, const std::vector<std::string>& args);

}  // namespace mk

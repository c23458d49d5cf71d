#pragma once
// Running the recipe of an out-of-date target: the automatic macros, each
// line expanded, diversions collected, echoed, and started directly or
// through the shell; group recipes through a temporary file run by
// GROUPSHELL.
#include <string>
#include <vector>

#include "make/records.h"

namespace mk {

struct MakeState;

// Runs the recipe of rule for target; the result is incoming ORed with the
// status of the run(s).
int run_recipe(MakeState& state, int incoming, target_cell& target, rule_block& rule);

// Starts one command (a group file's name when group is set) and waits for
// it: its exit status, -1 when it could not be started, 0 for no words.
int run_command(MakeState& state, const std::string& command, bool group);

// The argument vector of a command: the shell and its flags with the text,
// or the text's own words (none for an empty text).
std::vector<std::string> command_argv(MakeState& state, const std::string& command, bool group,
                                      bool& via_shell);

// Removes the temporary files of the run, or keeps and lists them under -v.
void remove_temp_files(MakeState& state);

}  // namespace mk

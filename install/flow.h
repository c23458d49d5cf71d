#pragma once
// The installer's run from the title screen to the final box.
#include <string>
#include <vector>

#include "install/session.h"

namespace install {

// The diskette's pager and configuration program, on the installation drive.
inline constexpr std::string_view kPagerName = "pg";
inline constexpr std::string_view kConfigProgramName = "config";
// The exit status of a run that went to its end but could not copy every
// file (1 is a run that was stopped).
inline constexpr int kIncompleteStatus = 2;

// Options "fl:" into the run state; false after the usage line was written
// to the standard error output.
bool scan_command_line(int argc, char** argv, RunState& state);

// The title screen's labels for a screen of `lines` lines.
std::vector<TitleLabel> title_labels(const Config& config, int lines);

// The last box of a run: success, or how many files could not be copied
// (and the log that names them, when -l was given).
std::string final_message(const RunState& state);

// Everything from reading install.cfg to the final boxes; the caller
// terminates with 0 afterwards, or kIncompleteStatus when files could not
// be copied.
void run(Session& session);

// The installer on a started screen, with the options already scanned into
// the session's run state: run and the end; the exit status.
int install_main(Session& session, const char* argv0);

}  // namespace install

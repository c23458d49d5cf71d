#pragma once
// Running a built command: the wait script is written and a terminal window
// is opened on it through the shell's PIF file, with the dialog's title.
#include <string>

#include "cmdpanel/panel_context.h"
#include "cmdpanel/profile_section.h"
#include "cmdpanel/wait_script.h"

namespace cmdpanel {

struct RunResult {
  bool started = false;
  std::string problem;  // when not started: which file or program, and what went wrong
};

inline constexpr const char* kCannotExecute = "Cannot execute command";

// `settings` is the [cmdpanel] section (TempNum); `show_mode` that of the
// command record. A close mode below -1 starts the program itself with the
// argument text, without a script. The window's environment is
// window_environment() of the product root.
RunResult run_command(const ScriptRequest& request, int show_mode, PanelContext& ctx, ProfileSection& settings);

}  // namespace cmdpanel

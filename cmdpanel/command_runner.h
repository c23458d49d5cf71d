#pragma once
// Running a built command: the wait script is written and a terminal window
// is opened on it through the shell's PIF file, with the dialog's title.
#include <string>

#include "cmdpanel/panel_context.h"
#include "cmdpanel/profile_section.h"
#include "cmdpanel/wait_script.h"

namespace cmdpanel {

enum class RunOutcome { started, cannot_execute };

inline constexpr const char* kCannotExecute = "Cannot execute command";

// `settings` is the [cmdpanel] section (TempNum); `show_mode` that of the
// command record. A close mode below -1 starts the program itself with the
// argument text, without a script.
RunOutcome run_command(const ScriptRequest& request, int show_mode, PanelContext& ctx, ProfileSection& settings);

// The PATH of the window: the program's directory (for the pager) first.
std::string window_path(const PanelContext& ctx);

}  // namespace cmdpanel

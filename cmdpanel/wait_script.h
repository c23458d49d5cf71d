#pragma once
// The wait script: a small script in the temporary directory that runs the
// command in the terminal window, pipes it through more or waits for Enter
// as the close mode asks, and the parameters that hand it to its shell.
#include <string>
#include <vector>

#include "cmdpanel/profile_section.h"

namespace cmdpanel {

struct ScriptRequest {
  bool shell_mode = true;  // KornShell; else COMMAND.COM
  std::string program;
  std::string arguments;
  bool pipe_to_more = false;
  int close_mode = 0;      // 0 always wait, 1 wait after failure, other: no wait
  std::string title;       // the dialog's title, more's prompt
  std::string command;     // the command's name ("man" pages more differently)
};

inline constexpr const char* kEnterPrompt = "cpn?'Press <enter> to close window...'";

// The script's text; .ksh lines end in LF, .bat lines in CR LF.
std::string wait_script_text(const ScriptRequest& request);

// The directory of the scripts: TMPDIR as it stands with a "/" added when it
// lacks one; without TMPDIR (or with an empty one), "./".
std::string script_directory(const char* tmpdir);

// The digits tried after `stored` (anything but 0 to 9 counts as 0): the
// nine others, from the next one on, 9 followed by 0.
std::vector<int> script_digits(int stored);

struct WrittenScript {
  std::string path;     // empty when no script could be written
  std::string problem;  // then why, naming the directory or the file
  explicit operator bool() const { return !path.empty(); }
};

// Writes the script as "cpn<digit>.ksh" or ".bat" in `directory`: first
// under a name not in use, else over an earlier script of ours; records the
// digit as TempNum in `settings`.
WrittenScript write_wait_script(const std::string& directory, bool shell_mode, const std::string& text,
                                ProfileSection& settings);

// What the shell is given: -c ". script" for the KornShell, /c and the
// script for COMMAND.COM.
std::vector<std::string> shell_parameters(bool shell_mode, const std::string& script);

}  // namespace cmdpanel

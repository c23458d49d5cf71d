#pragma once
// The statement loop of the install script.
#include <stdexcept>
#include <string>

#include "install/script.h"
#include "install/session.h"

namespace install {

// A script error: the message of the report box.
struct ScriptError {
  std::string message;
};

// Runs statements from the script's position until the text ends or an
// `end` line naming `if` stops the block (true; the position stays on that
// line). With `executing` false only blocks and nesting are followed.
// Throws ScriptError; `exit` terminates the installer.
bool run_block(Session& session, Script& script, bool executing);

// The report of a script error: "~!ERROR~!\n\"<name>\" line <n>\n<message>.".
std::string script_error_text(const Script& script, const std::string& message);

// Runs the whole script; a script error is shown and ends the installer
// with status 1. An `end if` at the top level ends the script.
void run_script(Session& session, Script& script);

}  // namespace install

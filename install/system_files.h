#pragma once
// The steps after the script that adapt the user's system: customized and
// configured files, the AUTOEXEC.BAT lines and the glob placement. Every
// change is offered in a yes/no box first.
#include <string>
#include <string_view>

#include "install/session.h"

namespace install {

// `customize` (raw false: each line's template codes expanded) and
// `configure1` to `configure3` (raw true: lines copied unchanged). The value
// is a source path, a tab and a destination path.
void copy_custom_file(Session& session, std::string_view value, bool raw);
// The "set ROOTDIR=", "set TMPDIR=" and "SET PATH=" lines.
void offer_env_lines(Session& session);
// Makes sure the shared `glob` program can be found.
void offer_glob(Session& session);

// Appends one line to the boot drive's AUTOEXEC.BAT, which stays open for
// the later lines of the run.
void append_autoexec(Session& session, const std::string& line);
void close_autoexec(Session& session);

}  // namespace install

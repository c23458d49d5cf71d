#pragma once
// The boot drive's AUTOEXEC.BAT: opening files in the root of the boot
// drive, appending lines, and the ROOTDIR, TMPDIR and PATH lines offered
// for it.
#include <string>
#include <string_view>

#include "install/session.h"

namespace install {

inline constexpr std::string_view kAutoexecName = "AUTOEXEC.BAT";

enum class BootOpenMode {
  read,    // "r": a failure asks whether to retry
  update,  // "r+": reading and appending
  create,  // "w": a new file only, so that an existing one is never emptied
};

struct BootFile {
  std::string path;  // "<boot drive>\<file name>", as the messages show it
  int fd = -1;       // -1 with errno set when the open failed
};

// Opens a file in the root of the boot drive, working the boot drive out
// first when it is not known yet.
BootFile open_on_boot_drive(Session& session, std::string_view file_name, BootOpenMode mode);

// Appends one line to AUTOEXEC.BAT, which stays open for the later lines of
// the run; a missing file is created when the user agrees.
void append_autoexec(Session& session, const std::string& line);
void close_autoexec(Session& session);

// The "set ROOTDIR=", "set TMPDIR=" and "SET PATH=" lines.
void offer_env_lines(Session& session);

}  // namespace install

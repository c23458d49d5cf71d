#pragma once
// The root and temporary directories, the boot drive and directory creation.
#include <string>
#include <string_view>

#include "install/session.h"

namespace install {

// The root directory, asked for the first time.
const std::string& ask_root(Session& session);
// The temporary directory, asked for the first time.
const std::string& ask_temp(Session& session);
// Makes the boot drive known: the DOS 4 service, else the drive of the root
// directory when it holds `file_name`, else the user's answer.
void find_boot_drive(Session& session, std::string_view file_name);
// Creates a directory and its missing parents; true on success, false after
// the failure was shown.
bool make_directories(Session& session, std::string_view path);

// Opens a file (mode 0666 for a new one); when that fails and the path holds
// a "/", the directories before the last one are made and the open is tried
// once more. The descriptor, or -1.
int open_making_directories(Session& session, const std::string& path, int flags);

}  // namespace install

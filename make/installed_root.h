#pragma once
// The product root this make was installed in: the folder above the bin/
// that holds the running program. It lets an installed make that was
// started without ROOTDIR still find its own start-up file.
#include <optional>
#include <string>

namespace mk {

// The root of the program at program_path ("/opt/maketools/bin/make" gives
// "/opt/maketools"); none when the program does not sit in a bin/ folder.
std::optional<std::string> installed_root_of(const std::string& program_path);

// The start-up file to read when ROOTDIR is unset and the root's own
// /etc/startup.mk does not exist: <installed root>/etc/startup.mk when that
// file exists, else none.
std::optional<std::string> installed_startup_file();

}  // namespace mk

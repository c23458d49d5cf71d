#pragma once
// The shape of the DOS-form names the installer handles ("c:/prod/bin",
// "bin\\tool"): slash and backslash both separate, "x:" names a drive.
#include <string>
#include <string_view>

namespace install {

bool is_separator(char c);
// Whether the name starts with a drive letter and a colon.
bool has_drive(std::string_view path);
// Whether the name has a drive or begins with a separator, so that it is
// not placed under another directory.
bool has_drive_or_root(std::string_view path);
// Whether two names are the same text, a slash and a backslash counting as
// the same character.
bool same_name(std::string_view a, std::string_view b);
// The host path of a name the installer was given, the one place that
// decides it: a drive's directory in place of "x:"; backslashes separate
// like slashes also in a name without a drive (which is relative to the
// current directory, or a host path when it begins with a separator).
// Every file operation and every comparison of names goes through it; the
// name as given is what the installer shows and records.
std::string host_path(std::string_view name);
// The directory that holds a file, as a name the file operations take: up
// to its last separator ("/" for a file in the top directory), else its
// drive, else ".".
std::string directory_of(std::string_view path);

}  // namespace install

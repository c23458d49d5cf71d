#pragma once
#include <string>
#include <string_view>

namespace install {

// Longest diskette path: a drive-relative path is cut to this many
// characters before its drive is written out, any other path to two fewer.
inline constexpr std::size_t kDiskettePathLength = 80;

// A path on the installation drive: a path without a drive letter and
// without a leading slash or backslash becomes "<drive>:/<path>"; a
// drive-relative "x:path" becomes "x:/path"; any other path stays as it is.
std::string diskette_path(std::string_view path, std::string_view install_drive);

}  // namespace install

/*
 * Gives a path its drive and slash where they are missing, within a length limit.
 */
#include "install/diskette_path.h"

#include "install/path_names.h"

namespace install {

std::string diskette_path(std::string_view path, std::string_view install_drive) {
  if (!has_drive_or_root(path)) {
    std::string result = std::string(install_drive) + ":/" + std::string(path);
    return result.substr(0, kDiskettePathLength);
  }
  if (has_drive(path) && !(path.size() > 2 && is_separator(path[2]))) {
    // The cut comes before the slash is inserted, so 80 characters of "a:name" become 81.
    std::string_view cut = path.substr(0, kDiskettePathLength);
    return std::string(cut.substr(0, 1)) + ":/" + std::string(cut.substr(2));
  }
  return std::string(path.substr(0, kDiskettePathLength - 2));
}

}  // namespace install

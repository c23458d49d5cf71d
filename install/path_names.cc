/*
 * Classifies and cuts names by their separators and drive prefix.
 */
#include "install/path_names.h"

#include "runtime/file_system.h"

namespace install {

bool is_separator(char c) { return c == '/' || c == '\\'; }

bool has_drive(std::string_view path) { return rt::drive_letter(path) != 0; }

bool has_drive_or_root(std::string_view path) {
  return has_drive(path) || (!path.empty() && is_separator(path.front()));
}

std::string directory_of(std::string_view path) {
  // "c:/prod/bin" gives "c:/prod", "/bin" gives "/", "c:tool" gives "c:" and "tool" gives ".".
  std::size_t cut = path.find_last_of("/\\");
  if (cut == std::string_view::npos) return has_drive(path) ? std::string(path.substr(0, 2)) : ".";
  return std::string(path.substr(0, cut == 0 ? 1 : cut));
}

}  // namespace install

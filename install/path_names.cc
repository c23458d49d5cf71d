/*
 * Takes names apart by their characters and turns them into host paths, leaving drive letters to
 * the runtime's own lookup.
 */
#include "install/path_names.h"

#include "runtime/file_system.h"

namespace install {

bool is_separator(char c) { return c == '/' || c == '\\'; }

bool has_drive(std::string_view path) { return rt::drive_letter(path) != 0; }

bool has_drive_or_root(std::string_view path) {
  return has_drive(path) || (!path.empty() && is_separator(path.front()));
}

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && !(is_separator(a[i]) && is_separator(b[i]))) return false;
  return true;
}

std::string host_path(std::string_view name) {
  if (has_drive(name)) {
    // An unmapped drive stays as it is, so that the operation fails with
    // "invalid drive specified".
    if (std::optional<std::string> resolved = rt::resolve_path(name)) return *resolved;
    return std::string(name);
  }
  std::string host(name);
  for (char& c : host)
    if (c == '\\') c = '/';
  return host;
}

std::string directory_of(std::string_view path) {
  std::size_t cut = path.find_last_of("/\\");
  // A name with a drive but no separator keeps its first two characters, so "c:tool" gives "c:".
  if (cut == std::string_view::npos) return has_drive(path) ? std::string(path.substr(0, 2)) : ".";
  // A cut at 0 keeps the separator itself: "/tool" gives "/", where an empty string would
  // otherwise come out, while "bin/tool" gives "bin".
  return std::string(path.substr(0, cut == 0 ? 1 : cut));
}

}  // namespace install

/*
 * Finds the start-up file of the installation the running program belongs to: the program's path
 * is reduced to a root, and etc/startup.mk is looked for below it. A failure at any step gives
 * none, not an error.
 */
#include "make/installed_root.h"

#include <filesystem>
#include <system_error>

namespace mk {

std::optional<std::string> installed_root_of(const std::string& program_path) {
  std::filesystem::path bin = std::filesystem::path(program_path).lexically_normal().parent_path();
  // A relative "bin/make" has nothing above bin and gives none, while "/bin/make" gives "/".
  if (bin.filename() != "bin" || !bin.has_parent_path() || bin.parent_path() == bin) return std::nullopt;
  return bin.parent_path().string();
}

std::optional<std::string> installed_startup_file() {
  std::error_code error;
  // The kernel's link names the file that runs, whatever PATH or argv[0] say.
  std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  std::optional<std::string> root = installed_root_of(program.string());
  if (!root) return std::nullopt;
  std::string candidate = (std::filesystem::path(*root) / "etc" / "startup.mk").string();
  if (!std::filesystem::is_regular_file(candidate, error)) return std::nullopt;
  return candidate;
}

}  // namespace mk

#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace rt {

// Places Unix-style absolute paths ("/etc/startup.mk") under the directory
// named by ROOTDIR. ROOTDIR is read on first use and never again.
class RootMap {
 public:
  // Reads ROOTDIR from the environment on first use.
  RootMap() = default;
  // A fixed root, for tests: RootMap("c:/tools/") or RootMap(std::nullopt)
  // for "ROOTDIR unset". The environment is not read.
  explicit RootMap(std::optional<std::string> root);
  static RootMap unset() { return RootMap(std::nullopt); }

  // The path under the root when it begins with "/" or "\\", else unchanged.
  // Without a root every path is returned unchanged.
  std::string map_root_path(std::string_view path);

  // The root-mapped path of a system path table entry; empty for a number
  // outside the table.
  std::string system_path(int number);

 private:
  void load();
  bool loaded_ = false;
  bool have_root_ = false;
  std::string root_;
};

// The process-wide map that the tools use.
RootMap& root_map();
inline std::string map_root_path(std::string_view path) { return root_map().map_root_path(path); }

// Numbers of the system path table.
enum SystemPath : int {
  kCommandSearchPath = 0,
  kDefaultShell = 1,
  kConfigDirectory = 2,
  kNlsDirectory = 5,
  kSpoolDirectory = 6,
  kTempDirectory = 7,
  kNullDevice = 8,
  kConsoleDevice = 9,
};
constexpr int kSystemPathCount = 10;

// Copies the root-mapped path of a table entry into buffer (at most size-1
// characters and a NUL; nothing when size is 0) and returns the length the
// whole path needs with its NUL; a number outside the table returns 0 with
// errno set to EINVAL.
std::size_t system_path(int number, char* buffer, std::size_t size);
// The same as a string; empty for a number outside the table.
std::string system_path(int number);

}  // namespace rt

#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace rt {

// Places Unix-style absolute paths ("/etc/startup.mk") under the directory
// named by ROOTDIR. ROOTDIR is read on first use and never again.
class RootMap {
 public:
  // Reads ROOTDIR from the environment on first use.
  RootMap() = default;
  // A fixed root, for tests; an empty optional stands for "ROOTDIR unset".
  explicit RootMap(std::string root);

  // The path under the root when it begins with "/" or "\\", else unchanged.
  std::string map_root_path(std::string_view path);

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

// Copies the root-mapped path of a table entry into buffer (at most size-1
// characters and a NUL; nothing when size is 0) and returns the length the
// whole path needs with its NUL; a number outside the table returns 0 with
// errno set to EINVAL (DOS error 1).
std::size_t system_path(int number, char* buffer, std::size_t size);
// The same as a string; empty for a number outside the table.
std::string system_path(int number);

}  // namespace rt

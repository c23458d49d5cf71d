/*
 * Puts a root directory in front of absolute paths and serves a fixed table of system paths
 * through the same mapping. The process-wide map starts unloaded and takes its root from the
 * environment at the first map_root_path call, while a map built with an explicit root counts as
 * loaded. The free functions go through that shared map.
 */
#include "root_path.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace rt {
namespace {

// The Linux form of the table; entries 2, 3 and 4 are the same directory.
constexpr const char* kSystemPaths[kSystemPathCount] = {
    "/usr/bin:/bin", "/bin/sh", "/etc", "/etc", "/etc",
    "/etc/nls",      "/var/spool", "/tmp", "/dev/null", "/dev/tty",
};

bool is_separator(char c) { return c == '/' || c == '\\'; }

}  // namespace

RootMap::RootMap(std::optional<std::string> root) : loaded_(true), have_root_(root.has_value()) {
  if (root) root_ = std::move(*root);
  // One trailing separator goes, unless it is the whole value.
  if (root_.size() > 1 && is_separator(root_.back())) root_.pop_back();
}

void RootMap::load() {
  // Assigning a whole new object also sets loaded_, which stops a second look at the environment.
  // A ROOTDIR that is set but empty is a root that adds nothing.
  const char* value = std::getenv("ROOTDIR");
  *this = value == nullptr ? RootMap(std::nullopt) : RootMap(std::string(value));
}

std::string RootMap::map_root_path(std::string_view path) {
  if (!loaded_) load();
  if (!have_root_ || path.empty() || !is_separator(path.front())) return std::string(path);
  std::string mapped;
  mapped.reserve(root_.size() + path.size());
  mapped.append(root_).append(path);
  return mapped;
}

std::string RootMap::system_path(int number) {
  if (number < 0 || number >= kSystemPathCount) return {};
  // The search path holds two absolute entries; each one is mapped.
  if (number == kCommandSearchPath) {
    // Under the root "/r" the list becomes "/r/usr/bin:/r/bin"; mapping the string as a whole
    // would move just its first entry.
    std::string list;
    std::string_view entries(kSystemPaths[number]);
    for (;;) {
      auto colon = entries.find(':');
      list += map_root_path(entries.substr(0, colon));
      if (colon == std::string_view::npos) break;
      list += ':';
      entries.remove_prefix(colon + 1);
    }
    return list;
  }
  return map_root_path(kSystemPaths[number]);
}

RootMap& root_map() {
  static RootMap map;
  return map;
}

// The result does not depend on size, so a caller can ask with size 0 and then allocate. "/tmp"
// without a root returns 5; a result above size means the copy was cut.
std::size_t system_path(int number, char* buffer, std::size_t size) {
  if (number < 0 || number >= kSystemPathCount) {
    errno = EINVAL;
    return 0;
  }
  std::string path = root_map().system_path(number);
  if (size > 0 && buffer != nullptr) {
    std::size_t copied = path.size() < size - 1 ? path.size() : size - 1;
    std::memcpy(buffer, path.data(), copied);
    buffer[copied] = '\0';
  }
  return path.size() + 1;
}

std::string system_path(int number) { return root_map().system_path(number); }

}  // namespace rt

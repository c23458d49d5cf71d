#pragma once
// Shell patterns matched against the file system. A unit of its own, so
// that programs that match no patterns do not carry the host's globbing.
#include <string>
#include <string_view>
#include <vector>

namespace rt {

// The existing names a shell pattern (* ? [...], ~) matches, sorted; a
// pattern without those characters gives itself when the name exists.
std::vector<std::string> glob_names(std::string_view pattern);

}  // namespace rt

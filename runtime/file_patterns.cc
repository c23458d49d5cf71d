/*
 * Expands a shell pattern through the host's glob and copies the matches out before the host's
 * list is freed.
 */
#include "file_patterns.h"

#include <glob.h>

namespace rt {

std::vector<std::string> glob_names(std::string_view pattern) {
  std::vector<std::string> names;
  std::string text(pattern);
  glob_t found{};
  if (::glob(text.c_str(), GLOB_TILDE, nullptr, &found) == 0) {
    for (std::size_t i = 0; i < found.gl_pathc; ++i) names.emplace_back(found.gl_pathv[i]);
  }
  ::globfree(&found);
  return names;
}

}  // namespace rt

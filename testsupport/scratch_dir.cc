/*
 * Makes a uniquely named directory under the system's temporary directory, builds paths below it,
 * and deletes the tree on destruction.
 */
#include "testsupport/scratch_dir.h"

#include <stdlib.h>

#include <stdexcept>

#include "testsupport/files.h"

namespace test_support {

ScratchDir::ScratchDir(const std::string& tag) {
  std::string pattern = (std::filesystem::temp_directory_path() / (tag + "-XXXXXX")).string();
  // mkdtemp fills in the six X's in place, so `pattern` then holds the real name.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a scratch directory " + pattern);
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  // Passing an error_code keeps a failed removal from throwing.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ScratchDir::write(const std::string& name, const std::string& bytes,
                              std::optional<std::filesystem::perms> perms) const {
  std::string full = *this / name;
  write_file(full, bytes);
  if (perms) std::filesystem::permissions(full, *perms);
  return full;
}

}  // namespace test_support

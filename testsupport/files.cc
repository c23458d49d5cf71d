/*
 * Moves whole files as raw bytes, copies a source folder from git's own list of names, and guards
 * changes to the environment and the current directory. Failed writes and copies throw, while the
 * guards' destructors do not report errors.
 */
#include "testsupport/files.h"

#include "testsupport/run_program.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace test_support {

std::string read_file(const std::filesystem::path& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void write_file(const std::filesystem::path& name, const std::string& bytes) {
  if (name.has_parent_path()) std::filesystem::create_directories(name.parent_path());
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out << bytes;
  // Flushing before the check brings out errors still held back by buffering, such as a full disk;
  // a failed open shows up here as well.
  if (!out.flush()) throw std::runtime_error("cannot write " + name.string());
}

void copy_tracked_tree(const std::filesystem::path& from, const std::filesystem::path& to) {
  // With -z each name ends in a NUL and is printed unquoted, so blanks and newlines in names
  // survive. The names are relative to `from`, which lets them be joined to either folder.
  RunResult listed = run_program({"git", "-C", from.string(), "ls-files", "-z", "--", "."});
  std::filesystem::create_directories(to);
  if (listed.status != 0) {
    std::filesystem::copy(from, to, std::filesystem::copy_options::recursive);
    return;
  }
  std::size_t start = 0;
  // The NUL ends a name and is stepped over: `a`, NUL, `b/c`, NUL gives `a` and then `b/c`.
  for (std::size_t end; (end = listed.out.find('\0', start)) != std::string::npos; start = end + 1) {
    std::filesystem::path name = listed.out.substr(start, end - start);
    std::filesystem::create_directories((to / name).parent_path());
    std::filesystem::copy_file(from / name, to / name, std::filesystem::copy_options::overwrite_existing);
  }
}

ScopedEnv::ScopedEnv(const std::string& name, std::optional<std::string> value) : name_(name) {
  if (const char* old = ::getenv(name.c_str())) old_ = old;
  if (value)
    ::setenv(name.c_str(), value->c_str(), 1);
  else
    ::unsetenv(name.c_str());
}

ScopedEnv::~ScopedEnv() {
  if (old_)
    ::setenv(name_.c_str(), old_->c_str(), 1);
  else
    ::unsetenv(name_.c_str());
}

ScopedCwd::ScopedCwd(const std::filesystem::path& directory) : old_(std::filesystem::current_path()) {
  std::filesystem::current_path(directory);
}

ScopedCwd::~ScopedCwd() {
  std::error_code ignored;
  std::filesystem::current_path(old_, ignored);
}

}  // namespace test_support

/*
 * Saves a piece of process state, or makes a directory, in a constructor and undoes that in the
 * destructor. Guards nested on the same variable or directory therefore unwind correctly in
 * reverse order. None of them can be copied, since a copy would undo the same change twice. The
 * environment and the current directory belong to the whole process, so other threads see these
 * changes too.
 */
#pragma once
// Helpers for the run-time tests: environment variables that are put back,
// scratch directories that are removed, and the current directory restored.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace rt_test {

// Sets (or, with nullopt, unsets) a variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    // Copied before setenv runs, because that call may invalidate the pointer getenv returned.
    if (const char* old = ::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    // A variable that was set but empty is set to empty again, not removed.
    if (old_)
      ::setenv(name_.c_str(), old_->c_str(), 1);
    else
      ::unsetenv(name_.c_str());
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "rt-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs a writable string, and it creates the
    // directory for the owner alone.
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ignored;
    // The error_code form does not throw for file-system errors; an exception leaving a destructor
    // would end the process.
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  // Writes a file below the directory and returns its full name.
  std::string write(const std::string& name, const std::string& text,
                    std::filesystem::perms perms = std::filesystem::perms::owner_read |
                                                   std::filesystem::perms::owner_write) const {
    std::string full = *this / name;
    std::filesystem::create_directories(std::filesystem::path(full).parent_path());
    std::ofstream(full, std::ios::binary) << text;
    // The temporary stream has already been closed here, so the text is written before a mode that
    // may forbid writing takes effect.
    std::filesystem::permissions(full, perms);
    return full;
  }

 private:
  std::string path_;
};

// The old directory is saved first; if the change throws, no guard exists and the process stays
// where it was.
class ScopedCwd {
 public:
  explicit ScopedCwd(const std::string& directory) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(directory);
  }
  ~ScopedCwd() {
    std::error_code ignored;
    std::filesystem::current_path(old_, ignored);
  }
  ScopedCwd(const ScopedCwd&) = delete;
  ScopedCwd& operator=(const ScopedCwd&) = delete;

 private:
  std::filesystem::path old_;
};

// A file that cannot be opened gives an empty string.
inline std::string read_file(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// This is mode 0750, for files that have to be run.
constexpr std::filesystem::perms kExecutable =
    std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
    std::filesystem::perms::group_exec;

}  // namespace rt_test

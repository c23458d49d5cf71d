#pragma once
// Whole-file reads and writes, and scoped changes to the environment and the
// current directory that are put back when the test ends.
#include <filesystem>
#include <optional>
#include <string>

namespace test_support {

// The file's bytes; empty when it cannot be read.
std::string read_file(const std::filesystem::path& name);
// Writes the bytes, making the folders on the way; throws when it cannot.
void write_file(const std::filesystem::path& name, const std::string& bytes);

// Copies the files of a source folder that git tracks into `to`, so that
// what an earlier build left in the source tree does not come along; outside
// a git checkout, the whole folder.
void copy_tracked_tree(const std::filesystem::path& from, const std::filesystem::path& to);

// Sets (or, with nullopt, unsets) an environment variable for the life of
// the object.
class ScopedEnv {
 public:
  ScopedEnv(const std::string& name, std::optional<std::string> value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

class ScopedCwd {
 public:
  explicit ScopedCwd(const std::filesystem::path& directory);
  ~ScopedCwd();
  ScopedCwd(const ScopedCwd&) = delete;
  ScopedCwd& operator=(const ScopedCwd&) = delete;

 private:
  std::filesystem::path old_;
};

}  // namespace test_support

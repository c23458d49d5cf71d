#pragma once
// Running the built program in tests, and small file fixtures.
#include <filesystem>
#include <string>
#include <vector>

namespace chgscan_test {

struct RunResult {
  int status = -1;   // exit status, or -1 when the program did not end normally
  std::string out;
  std::string err;
};

// Runs the program with arguments (argv[0] is the program path) in a
// directory; stdout and stderr are captured. `shell_prefix`, when given, is
// a shell command run before the program in the same shell (e.g. "ulimit -v 6000").
RunResult run_tool(const std::vector<std::string>& args, const std::filesystem::path& directory = {},
                   const std::string& shell_prefix = {});

// A fresh directory for one test, removed afterwards.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  const std::filesystem::path& path() const { return path_; }
  // Writes a file in the directory and returns its full name.
  std::string write(const std::string& name, const std::string& bytes) const;

 private:
  std::filesystem::path path_;
};

std::string read_file(const std::filesystem::path& name);

// Deterministic bytes without repeats that could end a difference early.
std::string random_bytes(std::size_t count, unsigned seed, bool printable = false);

// `base` with `edits` random substitutions, insertions and deletions of 1 to
// `longest` bytes each.
std::string with_random_edits(const std::string& base, unsigned seed, int edits, int longest);

}  // namespace chgscan_test

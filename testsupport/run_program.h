#pragma once
// Runs a program the way a user's shell would, with its standard output,
// standard error and exit status captured.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

struct RunOptions {
  std::filesystem::path directory;  // empty: the test's own directory
  // The child's whole environment; nullopt: the test's own environment.
  std::optional<std::map<std::string, std::string>> environment;
  std::string input;        // standard input; empty means /dev/null
  int timeout_seconds = 120;  // the child is killed past this, so no test hangs
};

struct RunResult {
  int status = -1;        // exit status; -1 when the program was ended by a signal
  int signal = 0;         // the signal that ended it, or 0
  bool timed_out = false;
  std::string out;
  std::string err;
};

// argv[0] is a path, or a name looked up on the test's own PATH. A program
// that cannot be started gives status 127 and the reason in `err`.
RunResult run_program(const std::vector<std::string>& argv, const RunOptions& options = {});
// Runs a command line through /bin/sh -c.
RunResult run_shell(const std::string& command, const RunOptions& options = {});

// True when a program of that name is on the test's PATH.
bool have_tool(const std::string& name);

// The word quoted for /bin/sh.
std::string shell_quote(const std::string& word);

}  // namespace test_support

#pragma once
// Starting one recipe command and waiting for it. Behind an interface so
// that tests can record each argument vector and whether it went to the
// shell instead of starting programs.
#include <string>
#include <vector>

namespace mk {

struct CommandOutcome {
  bool started = false;  // false: the program could not be started
  int error = 0;         // errno when not started
  int status = 0;        // exit code, or 0x80 + termination type
  bool interrupted = false;  // the child was ended by an interrupt (Control-C)
};

class CommandRunner {
 public:
  virtual ~CommandRunner() = default;
  // argv[0] is searched along PATH. via_shell only says how the vector was
  // built (a shell and its flags, or the command's own words). env is the
  // environment the child sees.
  virtual CommandOutcome run(const std::vector<std::string>& argv, bool via_shell,
                             const std::vector<std::string>& env) = 0;
};

// Starts children through the run-time layer.
class ChildCommandRunner : public CommandRunner {
 public:
  CommandOutcome run(const std::vector<std::string>& argv, bool via_shell,
                     const std::vector<std::string>& env) override;
};

}  // namespace mk

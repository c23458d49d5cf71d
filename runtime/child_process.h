#pragma once
#include <string>
#include <vector>

namespace rt {

// Status of the last child: exit code in the high byte, termination type in
// the low byte.
enum Termination : int {
  kNormalEnd = 0,
  kEndedByInterrupt = 1,  // SIGINT
  kEndedBySignal = 2,     // any other signal
};

class ChildRunner {
 public:
  // Starts a program file and waits for it. env == nullptr passes this
  // program's own environment. 0 when the child ran, -1 with errno when it
  // could not be started.
  int start_child(const std::string& program, const std::vector<std::string>& argv,
                  const std::vector<std::string>* env = nullptr);
  // As start_child after a search along PATH (":" separated, default
  // "/usr/local/bin:/usr/bin:/bin"); a name with "/" is not searched.
  int start_child_on_path(const std::string& name, const std::vector<std::string>& argv,
                          const std::vector<std::string>* env = nullptr);
  // The status of the last child.
  int child_status() const { return status_; }

 private:
  int status_ = 0;
};

// The process-wide runner.
ChildRunner& child_runner();

// Status word helpers.
inline int exit_code_of(int status) { return (status >> 8) & 0xFF; }
inline int termination_of(int status) { return status & 0xFF; }

}  // namespace rt

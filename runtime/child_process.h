#pragma once
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

// Status of the last child: exit code in the high byte, termination type in
// the low byte. A child ended by a signal has no exit code; its high byte
// holds the signal number instead.
enum Termination : int {
  kNormalEnd = 0,
  kEndedByInterrupt = 1,  // SIGINT
  kEndedBySignal = 2,     // any other signal
};

// The search list used when PATH is not set.
constexpr std::string_view kDefaultSearchPath = "/usr/local/bin:/usr/bin:/bin";

class ChildRunner {
 public:
  // Starts a program file (a drive letter is resolved) with the argument
  // vector as it is and waits for it. env == nullptr passes this program's
  // own environment. 0 when the child ran, -1 with errno when it could not be
  // started. While the child runs, Control-C (SIGINT) ends the child only,
  // unless this program ignores it, in which case the child ignores it too.
  int start_child(const std::string& program, const std::vector<std::string>& argv,
                  const std::vector<std::string>* env = nullptr);
  // As start_child after a search along PATH (":" separated, an empty entry
  // is the current directory, default "/usr/local/bin:/usr/bin:/bin"),
  // taken from env when env is given and sets PATH, else from this program's
  // environment. A name with "/" or a drive letter is not searched. A
  // candidate must exist and be executable; others are passed over. When
  // nothing starts, -1 with the last failure in errno.
  int start_child_on_path(const std::string& name, const std::vector<std::string>& argv,
                          const std::vector<std::string>* env = nullptr);
  // The status of the last child.
  int child_status() const { return status_; }

 private:
  int status_ = 0;
};

// How a child started without waiting is set up.
struct SpawnOptions {
  const std::vector<std::string>* env = nullptr;  // nullptr: this program's
  std::string directory;  // the child starts there; empty: this program's
  int stdout_fd = -1;     // the child's standard output; -1: inherited
  int stderr_fd = -1;     // the child's standard error; -1: inherited
};

// Starts a program searched as start_child_on_path searches, without waiting
// for it and without touching this program's signal handling: the child's
// process id, or -1 with errno. The caller waits for it (waitpid).
pid_t spawn_child_on_path(const std::string& name, const std::vector<std::string>& argv,
                          const SpawnOptions& options);

// Whether the host can start a program with these arguments and this
// environment: the strings and their pointers within ARG_MAX, and no one
// string longer than the kernel takes. nullopt when they fit, else what is
// too long ("argument list too long (N bytes, limit M)").
std::optional<std::string> argument_overflow(const std::vector<std::string>& argv,
                                             const std::vector<std::string>& env);

// The process-wide runner.
ChildRunner& child_runner();

// Status word helpers.
inline int exit_code_of(int status) { return (status >> 8) & 0xFF; }
inline int termination_of(int status) { return status & 0xFF; }
// The status word for a wait status of the host.
int status_word(int wait_status);

}  // namespace rt

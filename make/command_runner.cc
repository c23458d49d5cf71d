/*
 * Starts one recipe command through the run-time layer and turns the way it ended into a
 * CommandOutcome.
 */
#include "make/command_runner.h"

#include <cerrno>

#include "runtime/child_process.h"

namespace mk {

CommandOutcome ChildCommandRunner::run(const std::vector<std::string>& argv, bool,
                                       const std::vector<std::string>& env) {
  CommandOutcome outcome;
  rt::ChildRunner& runner = rt::child_runner();
  if (runner.start_child_on_path(argv.front(), argv, &env) != 0) {
    // Read errno at once, before another call can change it.
    outcome.error = errno;
    return outcome;
  }
  outcome.started = true;
  int word = runner.child_status();
  int type = rt::termination_of(word);
  // Abnormal ends are moved up by 0x80: a type of 2 would give 130.
  outcome.status = type == rt::kNormalEnd ? rt::exit_code_of(word) : type + 0x80;
  outcome.interrupted = type == rt::kEndedByInterrupt;
  return outcome;
}

}  // namespace mk

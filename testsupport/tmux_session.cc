/*
 * Runs a command in a detached tmux server and drives it by starting the tmux client once per
 * action. The constructor writes the configuration and starts the server, keeping a failure in
 * error_; later actions go through tmux(), which returns only standard output. Screen waits poll
 * capture(), while the exit status arrives through a file that the wrapping shell writes.
 */
#include "testsupport/tmux_session.h"

#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include "testsupport/files.h"
#include "testsupport/run_program.h"

namespace test_support {
namespace {

constexpr int kCommandTimeoutSeconds = 10;
constexpr long kPollNanoseconds = 20 * 1000 * 1000;

double now_seconds() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

void short_sleep() {
  timespec ts{0, kPollNanoseconds};
  ::nanosleep(&ts, nullptr);
}

// Polls until done() or the time runs out.
template <class Done>
bool poll_until(double timeout_seconds, Done done) {
  double deadline = now_seconds() + timeout_seconds;
  for (;;) {
    // Tested before the deadline, so the condition is tried at least once, even with a timeout of
    // 0.
    if (done()) return true;
    if (now_seconds() > deadline) return false;
    short_sleep();
  }
}

// The process id separates test programs running at once, the counter the sessions within one:
// process 4711 gets a name ending in "4711-0", then one ending in "4711-1".
std::string unique_socket() {
  static std::atomic<int> counter{0};
  return "maketools-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

}  // namespace

TmuxSession::TmuxSession(const std::string& command, int width, int height)
    : scratch_("tmux"), socket_(unique_socket()), status_file_(scratch_ / "status") {
  // No user configuration; the pane is the whole window and stays when the
  // program ends.
  std::string config = scratch_.write("tmux.conf",
                                      "set -g status off\n"
                                      "set -g remain-on-exit on\n"
                                      "set -s escape-time 0\n");
  RunOptions options;
  options.timeout_seconds = kCommandTimeoutSeconds;
  // tmux does not always learn a dead pane's status, so the shell writes it.
  std::string wrapped = "( " + command + " ); printf '%s\\n' \"$?\" > " + shell_quote(status_file_);
  // The parentheses keep an "exit 3" in the command inside a subshell, so the printf after it
  // still runs and writes 3. Status 0 from tmux means only that the session started.
  RunResult result = run_program({"tmux", "-u", "-L", socket_, "-f", config, "new-session", "-d", "-x",
                                  std::to_string(width), "-y", std::to_string(height), "-s", "test", wrapped},
                                 options);
  if (result.status != 0) error_ = "tmux new-session failed: " + result.err;
}

// The server is killed before the members go, among them scratch_, whose directory holds the
// status file.
TmuxSession::~TmuxSession() { tmux({"kill-server"}); }

std::string TmuxSession::tmux(const std::vector<std::string>& arguments) const {
  std::vector<std::string> argv = {"tmux", "-u", "-L", socket_};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  RunOptions options;
  options.timeout_seconds = kCommandTimeoutSeconds;
  return run_program(argv, options).out;
}

void TmuxSession::send_keys(const std::vector<std::string>& keys) {
  std::vector<std::string> arguments = {"send-keys", "-t", "test"};
  arguments.insert(arguments.end(), keys.begin(), keys.end());
  tmux(arguments);
}

// With -l, "Enter" is typed as five letters instead of pressing the key.
void TmuxSession::type(const std::string& text) { tmux({"send-keys", "-t", "test", "-l", text}); }

void TmuxSession::resize(int width, int height) {
  tmux({"resize-window", "-t", "test", "-x", std::to_string(width), "-y", std::to_string(height)});
}

std::string TmuxSession::capture(bool with_attributes) const {
  if (with_attributes) return tmux({"capture-pane", "-p", "-e", "-t", "test"});
  return tmux({"capture-pane", "-p", "-t", "test"});
}

bool TmuxSession::wait_until(const std::function<bool(const std::string& screen)>& done,
                             double timeout_seconds) const {
  return poll_until(timeout_seconds, [&] { return done(capture()); });
}

// Rows are separated by newlines, so text wrapped across two rows is not found.
bool TmuxSession::wait_for(const std::string& text, double timeout_seconds) const {
  return wait_until([&](const std::string& screen) { return screen.find(text) != std::string::npos; },
                    timeout_seconds);
}

// True at once when the text has not appeared yet, so wait for it to appear first.
bool TmuxSession::wait_gone(const std::string& text, double timeout_seconds) const {
  return wait_until([&](const std::string& screen) { return screen.find(text) == std::string::npos; },
                    timeout_seconds);
}

int TmuxSession::wait_exit(double timeout_seconds) const {
  int status = -1;
  poll_until(timeout_seconds, [&] {
    std::string text = read_file(status_file_);
    // The shell creates the file before printf fills it, so empty means not finished yet. Once it
    // holds 3 and a newline, atoi stops at the newline and gives 3.
    if (text.empty()) return false;
    status = std::atoi(text.c_str());
    return true;
  });
  return status;
}

}  // namespace test_support

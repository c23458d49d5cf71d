#include "testsupport/tmux_session.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "testsupport/run_program.h"

namespace test_support {
namespace {

std::atomic<int> g_sessions{0};

// Each tmux command is bounded, so a wedged server cannot hang a test.
constexpr int kCommandTimeoutSeconds = 10;

RunResult run_tmux(const std::vector<std::string>& argv) {
  RunOptions options;
  options.timeout_seconds = kCommandTimeoutSeconds;
  return run_program(argv, options);
}

}  // namespace

TmuxSession::TmuxSession(const std::string& command,
                         const std::map<std::string, std::optional<std::string>>& environment,
                         int columns, int lines) {
  server_ = "ts" + std::to_string(::getpid()) + "-" + std::to_string(g_sessions++);
  status_file_ = "/tmp/" + server_ + ".status";
  std::remove(status_file_.c_str());
  // The shells around the command outlive a Control-C typed at it: a trap
  // (unlike an ignored signal) is not handed on to the programs they start.
  std::string line = "trap true INT; env";
  for (const auto& [name, value] : environment)
    if (!value) line += " -u " + shell_quote(name);
  for (const auto& [name, value] : environment)
    if (value) line += " " + shell_quote(name + "=" + *value);
  line += " /bin/sh -c " + shell_quote("trap true INT; " + command) + "; echo $? > " + shell_quote(status_file_) +
          "; sleep 600";
  RunResult started = run_tmux({"tmux", "-L", server_, "-f", "/dev/null", "new-session", "-d",
                                "-x", std::to_string(columns), "-y", std::to_string(lines), line});
  if (started.status != 0) throw std::runtime_error("tmux did not start: " + started.err);
}

TmuxSession::~TmuxSession() {
  run_tmux({"tmux", "-L", server_, "kill-server"});
  std::remove(status_file_.c_str());
}

std::vector<std::string> TmuxSession::tmux(const std::vector<std::string>& words) const {
  std::vector<std::string> argv = {"tmux", "-L", server_};
  argv.insert(argv.end(), words.begin(), words.end());
  return argv;
}

std::string TmuxSession::screen() const { return run_tmux(tmux({"capture-pane", "-p"})).out; }

bool TmuxSession::wait_for(const std::string& text, double timeout_seconds) const {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_seconds);
  for (;;) {
    if (screen().find(text) != std::string::npos) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

void TmuxSession::keys(const std::vector<std::string>& names) const {
  std::vector<std::string> words = {"send-keys"};
  words.insert(words.end(), names.begin(), names.end());
  run_tmux(tmux(words));
}

void TmuxSession::type(const std::string& text) const { run_tmux(tmux({"send-keys", "-l", text})); }

std::optional<int> TmuxSession::wait_for_exit(double timeout_seconds) const {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_seconds);
  for (;;) {
    std::ifstream in(status_file_);
    int status;
    if (in >> status) return status;
    if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace test_support

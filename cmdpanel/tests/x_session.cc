/*
 * Runs child processes for tests. The helpers spawn, reap and end do the work for both classes:
 * BackgroundProgram keeps the first status it gets, because a process can be reaped just once, and
 * XServer also reads its display number from a pipe before its constructor returns. Both
 * destructors end what is still running, so a child does not outlive its object.
 */
#include "x_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

extern char** environ;

namespace cmdpanel {

namespace {

// Returns the child's pid, or -1 when it could not be started. The child sees exactly
// `environment`, with nothing of ours added; a caller who wants our variables starts from
// own_environment(). argv needs at least the program's name.
pid_t spawn(const std::vector<std::string>& argv, const std::map<std::string, std::string>& environment,
            const std::string& directory, const std::string& log, int keep_fd = -1) {
  std::vector<std::string> env_text;
  for (const auto& [k, v] : environment) env_text.push_back(k + "=" + v);
  std::vector<char*> args, env;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // These pointers lead into env_text, which must not grow from here on: a reallocation would move
  // its strings.
  for (std::string& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  // The actions run in the order they were added, so descriptor 1 is already the log when 2 is
  // made a copy of it.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  // Added after the log's open, so a relative log path counts from our directory and not from the
  // child's.
  if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  (void)keep_fd;  // inherited as it is: it was opened without close-on-exec
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

// Asks waitpid before looking at the clock, so a zero timeout still gives one check. nullopt means
// still running; -1 covers both death by signal and a failing waitpid.
std::optional<int> reap(pid_t pid, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (r < 0) return -1;
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void end(pid_t pid) {
  kill(pid, SIGTERM);
  if (!reap(pid, std::chrono::seconds(1))) {
    kill(pid, SIGKILL);
    reap(pid, std::chrono::seconds(5));
  }
}

}  // namespace

std::map<std::string, std::string> own_environment() {
  std::map<std::string, std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    std::size_t eq = entry.find('=');
    if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  return env;
}

bool wait_until(const std::function<bool()>& ready, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!ready()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

BackgroundProgram::BackgroundProgram(const std::vector<std::string>& argv,
                                     const std::map<std::string, std::string>& environment,
                                     const std::string& directory, const std::string& log)
    : pid_(spawn(argv, environment, directory, log)) {}

BackgroundProgram::~BackgroundProgram() { stop(); }

std::optional<int> BackgroundProgram::wait(std::chrono::milliseconds timeout) {
  if (!status_ && pid_ > 0) status_ = reap(pid_, timeout);
  return status_;
}

void BackgroundProgram::stop() {
  // Once a status is stored the pid has been given back to the system and may belong to another
  // process, so it is not signalled again.
  if (pid_ > 0 && !status_) {
    end(pid_);
    status_ = -1;
  }
}

XServer::XServer(const std::string& log) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return;
  // Only the write end reaches the server, which writes its display number
  // there once it accepts clients.
  int writer = fcntl(fds[1], F_DUPFD, 10);
  // F_DUPFD leaves close-on-exec off on the copy, which is how it survives into the server while
  // both original ends do not.
  close(fds[1]);
  pid_ = spawn({"Xvfb", "-displayfd", std::to_string(writer), "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
               own_environment(), "", log, writer);
  // With our copy open, read would never report end of file after a server that died early, and
  // the loop would run its full 15 seconds.
  close(writer);
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
    // Waiting in slices of 100 ms lets the deadline be checked between them. The bytes "99" and a
    // line feed end up as the display ":99".
    if (poll(&p, 1, 100) <= 0) continue;
    char c;
    if (read(fds[0], &c, 1) != 1) break;
    if (c == '\n') break;
    number += c;
  }
  close(fds[0]);
  if (!number.empty()) display_ = ":" + number;
}

XServer::~XServer() {
  if (pid_ > 0) end(pid_);
}

}  // namespace cmdpanel

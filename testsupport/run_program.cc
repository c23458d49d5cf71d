/*
 * Runs a program as a child process with a time limit and collects its output and its exit status
 * or signal. run_program makes the pipes and forks, pump moves the data, and then the child is
 * reaped and any message it sent before exec is added to `err`. A failed pipe, fork, chdir or exec
 * gives status 127 with the reason in `err`. SIGPIPE is ignored for the whole process during a
 * run, so runs on several threads would interfere with each other's setting.
 */
#include "testsupport/run_program.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <sstream>

extern char** environ;

namespace test_support {
namespace {

// exec wants an array closed by a null pointer. The entries point into `words`, which must stay
// alive and unchanged while the list is in use.
std::vector<char*> pointers(std::vector<std::string>& words) {
  std::vector<char*> list;
  for (std::string& word : words) list.push_back(word.data());
  list.push_back(nullptr);
  return list;
}

// The monotonic clock is not moved by changes to the time of day, so the deadline stays right.
double now_seconds() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Feeds the input and drains both output pipes until they close, or until
// the deadline passes; returns false on time-out. Every descriptor given is
// closed on return, on either path.
bool pump(int in_fd, const std::string& input, int out_fd, int err_fd, RunResult& result, double deadline) {
  std::size_t written = 0;
  // poll skips negative descriptors, so -1 marks a pipe that is finished, or an input that was
  // never there.
  pollfd fds[3] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}, {in_fd, POLLOUT, 0}};
  auto close_all = [&fds](bool drained) {
    for (pollfd& entry : fds) {
      if (entry.fd >= 0) ::close(entry.fd);
    }
    return drained;
  };
  std::string* sinks[2] = {&result.out, &result.err};
  // Only the outputs decide when to stop: a child that closes both without reading its input ends
  // the loop, and close_all closes the input pipe.
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    // Worked out anew in each round, so neither signals nor steady output can stretch the
    // deadline.
    int wait_ms = static_cast<int>((deadline - now_seconds()) * 1000);
    if (wait_ms <= 0) return close_all(false);
    if (::poll(fds, 3, wait_ms) < 0) {
      if (errno == EINTR) continue;
      return close_all(false);
    }
    for (int i = 0; i < 2; ++i) {
      // Any event leads to a read, because a hang-up may come without POLLIN and only the read
      // shows the end of the file.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[65536];
      ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
      }
    }
    if (fds[2].fd >= 0 && fds[2].revents != 0) {
      ssize_t put = (fds[2].revents & POLLOUT) ? ::write(fds[2].fd, input.data() + written, input.size() - written) : -1;
      if (put > 0) written += static_cast<std::size_t>(put);
      bool again = put < 0 && (errno == EAGAIN || errno == EINTR);
      // Closing after the last byte gives the child its end of file; otherwise a program such as
      // `cat` would wait for more until the time-out.
      if ((put < 0 && !again) || written == input.size()) {
        ::close(fds[2].fd);
        fds[2].fd = -1;
      }
    }
  }
  return close_all(true);
}

}  // namespace

RunResult run_program(const std::vector<std::string>& argv, const RunOptions& options) {
  RunResult result;
  std::vector<std::string> words = argv;
  std::vector<std::string> env_words;
  // A given environment replaces the inherited one completely; nothing is merged.
  if (options.environment)
    for (const auto& [name, value] : *options.environment) env_words.push_back(name + "=" + value);
  std::vector<char*> arg_list = pointers(words);
  std::vector<char*> env_list = pointers(env_words);

  int out_pipe[2], err_pipe[2], in_pipe[2] = {-1, -1};
  // The copies that dup2 makes in the child lose the close-on-exec flag, so descriptors 0 to 2
  // survive exec while the pipe ends themselves do not.
  if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0 ||
      (!options.input.empty() && ::pipe2(in_pipe, O_CLOEXEC) != 0)) {
    result.status = 127;
    result.err = std::string("pipe: ") + ::strerror(errno);
    return result;
  }
  // Errors of the child before exec come back through this pipe.
  int report[2];
  // A successful exec closes the write end by itself, so the parent then reads nothing; any bytes
  // mean that the program never started.
  if (::pipe2(report, O_CLOEXEC) != 0) {
    result.status = 127;
    result.err = std::string("pipe: ") + ::strerror(errno);
    return result;
  }
  std::string directory = options.directory.string();
  pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);
    // Without input the child reads /dev/null and cannot take what is meant for the test's own
    // standard input.
    int in_fd = options.input.empty() ? ::open("/dev/null", O_RDONLY) : in_pipe[0];
    ::dup2(in_fd, 0);
    ::dup2(out_pipe[1], 1);
    ::dup2(err_pipe[1], 2);
    const char* step = "chdir";
    if (directory.empty() || ::chdir(directory.c_str()) == 0) {
      step = "exec";
      if (options.environment)
        ::execvpe(arg_list[0], arg_list.data(), env_list.data());
      else
        ::execvp(arg_list[0], arg_list.data());
    }
    // Saved at once, because building the message may change errno.
    int error = errno;
    // The first letter tells `chdir` from `exec` and picks the directory or the program, as in
    // `exec nosuch: No such file or directory`.
    std::string message = std::string(step) + " " + (step[0] == 'c' ? directory : words[0]) + ": " + ::strerror(error);
    ssize_t ignored = ::write(report[1], message.data(), message.size());
    (void)ignored;
    ::_exit(127);
  }
  ::close(report[1]);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  // Once the parent has dropped its copy of the read end, writing to a child that is gone fails
  // with EPIPE instead of filling the pipe.
  if (in_pipe[0] >= 0) ::close(in_pipe[0]);
  // A child that stops reading until its output is taken must not block
  // the writer: the input goes in what the pipe takes at a time.
  if (in_pipe[1] >= 0) ::fcntl(in_pipe[1], F_SETFL, O_NONBLOCK);
  if (pid < 0) {
    result.status = 127;
    result.err = std::string("fork: ") + ::strerror(errno);
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    ::close(report[0]);
    if (in_pipe[1] >= 0) ::close(in_pipe[1]);
    return result;
  }
  // A reader that stops early must not kill the test with SIGPIPE.
  struct sigaction ignore_pipe{}, old_pipe{};
  // With the signal ignored, the write returns an error, which pump takes as the end of the input.
  ignore_pipe.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore_pipe, &old_pipe);
  double deadline = now_seconds() + options.timeout_seconds;
  if (!pump(in_pipe[1], options.input, out_pipe[0], err_pipe[0], result, deadline)) {
    // The child leads its own process group, so the negative pid also reaches programs it has
    // started; the second kill covers a child that has not yet moved to that group.
    result.timed_out = true;
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
  }
  ::sigaction(SIGPIPE, &old_pipe, nullptr);
  int raw = 0;
  // The wait is also needed after a kill, or the child would stay behind as a zombie.
  while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
  }
  char failure[512];
  ssize_t got = ::read(report[0], failure, sizeof failure);
  ::close(report[0]);
  if (got > 0) result.err.append(failure, static_cast<std::size_t>(got));
  if (WIFEXITED(raw)) {
    result.status = WEXITSTATUS(raw);
  } else if (WIFSIGNALED(raw)) {
    result.signal = WTERMSIG(raw);
  }
  return result;
}

// The command is one word for the shell to parse, so names put into it need shell_quote.
RunResult run_shell(const std::string& command, const RunOptions& options) {
  return run_program({"/bin/sh", "-c", command}, options);
}

bool have_tool(const std::string& name) {
  const char* path = ::getenv("PATH");
  std::stringstream entries(path ? path : "/usr/bin:/bin");
  std::string entry;
  while (std::getline(entries, entry, ':')) {
    // An empty PATH entry stands for the current directory.
    std::string candidate = (entry.empty() ? "." : entry) + "/" + name;
    struct stat facts{};
    // Directories can carry the execute bit too, so access alone would accept a folder with the
    // tool's name.
    if (::stat(candidate.c_str(), &facts) == 0 && S_ISREG(facts.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
      return true;
  }
  return false;
}

// Each single quote closes the quoted part, adds an escaped quote and opens it again, so `it's`
// becomes `'it'\''s'`. An empty word becomes `''` and still counts as an argument.
std::string shell_quote(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  return quoted + "'";
}

}  // namespace test_support

/*
 * Starts programs with posix_spawn, either waiting for them or handing back their process id. Both
 * ways share start_on_path, which walks the search list and tries each candidate that passes
 * check_candidate, with errno carrying the reason from one step to the next. A waited-for child
 * runs under ChildSignals, which changes the parent's signal actions until the child has ended,
 * and its result is kept in the runner's status_. A child started without waiting leaves those
 * actions alone, and collecting it is up to the caller.
 */
#include "child_process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>

#include "file_system.h"

extern char** environ;

namespace rt {
namespace {

// The pointers borrow from strings, which must stay alive and unchanged until the spawn is done.
// The closing null ends the array, as exec requires.
std::vector<char*> string_pointers(const std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  pointers.reserve(strings.size() + 1);
  for (const std::string& s : strings) pointers.push_back(const_cast<char*>(s.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

// Control-C belongs to the child while it runs: the parent ignores SIGINT
// and the child gets the default action back, unless the parent ignored it
// already, in which case the child keeps ignoring it. SIGCHLD must not be
// ignored, or the child could not be waited for.
class ChildSignals {
 public:
  ChildSignals() {
    sigaction(SIGINT, nullptr, &saved_interrupt_);
    // With SA_SIGINFO set a handler is installed and sa_handler is not the member to read, so that
    // flag is tested first.
    child_takes_interrupt_ =
        (saved_interrupt_.sa_flags & SA_SIGINFO) || saved_interrupt_.sa_handler != SIG_IGN;
    if (child_takes_interrupt_) set_action(SIGINT, SIG_IGN);
    sigaction(SIGCHLD, nullptr, &saved_child_);
    // With SIG_IGN or SA_NOCLDWAIT the system discards an ended child's status, and waitpid would
    // fail instead of returning it.
    restore_child_ = !(saved_child_.sa_flags & SA_SIGINFO) &&
                     (saved_child_.sa_handler == SIG_IGN || (saved_child_.sa_flags & SA_NOCLDWAIT));
    if (restore_child_) set_action(SIGCHLD, SIG_DFL);
  }
  ~ChildSignals() {
    // Only the actions that were changed are put back, on whichever path start_child returns.
    if (child_takes_interrupt_) sigaction(SIGINT, &saved_interrupt_, nullptr);
    if (restore_child_) sigaction(SIGCHLD, &saved_child_, nullptr);
  }
  ChildSignals(const ChildSignals&) = delete;
  ChildSignals& operator=(const ChildSignals&) = delete;

  bool child_takes_interrupt() const { return child_takes_interrupt_; }

 private:
  static void set_action(int number, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(number, &action, nullptr);
  }
  struct sigaction saved_interrupt_ {};
  struct sigaction saved_child_ {};
  bool child_takes_interrupt_ = false;
  bool restore_child_ = false;
};

class SpawnAttributes {
 public:
  explicit SpawnAttributes(bool default_interrupt) {
    posix_spawnattr_init(&attr_);
    sigset_t defaults, mask;
    sigemptyset(&defaults);
    // An ignored signal stays ignored across exec. As the parent ignores SIGINT by now, the child
    // has to be given the default action explicitly.
    if (default_interrupt) sigaddset(&defaults, SIGINT);
    // A child started from inside a signal handler must not inherit the
    // blocked signals.
    sigemptyset(&mask);
    posix_spawnattr_setsigdefault(&attr_, &defaults);
    posix_spawnattr_setsigmask(&attr_, &mask);
    posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attr_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  const posix_spawnattr_t* get() const { return &attr_; }

 private:
  posix_spawnattr_t attr_;
};

// The child's own environment decides first, then that of this process. An empty PATH= entry still
// counts as found.
std::optional<std::string> search_list(const std::vector<std::string>* env) {
  if (env != nullptr) {
    for (const std::string& entry : *env)
      if (entry.compare(0, 5, "PATH=") == 0) return entry.substr(5);
  }
  if (const char* path = std::getenv("PATH")) return std::string(path);
  return std::nullopt;
}

std::string candidate_in(std::string_view directory, const std::string& name) {
  // An empty entry, as in the middle of "/bin::/usr/bin", stands for the current directory.
  if (directory.empty()) return name;  // the current directory
  std::string candidate(directory);
  // "/usr/bin" and "cc" give "/usr/bin/cc"; a directory that already ends in a slash gets no
  // second one.
  if (candidate.back() != '/' && !(candidate.size() == 2 && candidate[1] == ':')) candidate += '/';
  candidate += name;
  return candidate;
}

// 0 when the candidate may be started, else the failure that passes it over.
int check_candidate(const std::string& candidate) {
  struct stat info {};
  if (stat_file(candidate, info) != 0) return errno;
  // Directories usually have the execute bit too, so access alone would let them through.
  if (S_ISDIR(info.st_mode)) return EACCES;
  if (access_file(candidate, X_OK) != 0) return errno;
  return 0;
}

}  // namespace

// Packs the result in two bytes: the exit code or signal number above, the kind of ending below.
// Exit code 2 gives 0x200 combined with kNormalEnd.
int status_word(int wait_status) {
  if (WIFEXITED(wait_status)) return (WEXITSTATUS(wait_status) & 0xFF) << 8 | kNormalEnd;
  if (WIFSIGNALED(wait_status)) {
    int number = WTERMSIG(wait_status);
    return (number & 0xFF) << 8 | (number == SIGINT ? kEndedByInterrupt : kEndedBySignal);
  }
  return kEndedBySignal;
}

int ChildRunner::start_child(const std::string& program, const std::vector<std::string>& argv,
                             const std::vector<std::string>* env) {
  auto host = resolve_path(program);
  if (!host) return -1;
  // Declared out here because args points into it until the spawn. With no arguments given, the
  // program name becomes argv[0].
  std::vector<std::string> own_argv;
  if (argv.empty()) own_argv.push_back(program);
  std::vector<char*> args = string_pointers(argv.empty() ? own_argv : argv);
  std::vector<char*> envp;
  if (env != nullptr) envp = string_pointers(*env);

  // Has to come before the spawn, so that an interrupt in between does not end the parent, and it
  // lasts until the wait is over.
  ChildSignals signals;
  SpawnAttributes attributes(signals.child_takes_interrupt());
  pid_t pid = 0;
  int rc = posix_spawn(&pid, host->c_str(), nullptr, attributes.get(), args.data(),
                       env != nullptr ? envp.data() : environ);
  // posix_spawn returns its error instead of setting errno, which start_on_path reads.
  if (rc != 0) {
    errno = rc;
    return -1;
  }
  int wait_status = 0;
  for (;;) {
    if (::waitpid(pid, &wait_status, 0) == pid) break;
    // A signal handled by the parent can interrupt the wait, which is then taken up again so that
    // the child is not left uncollected.
    if (errno != EINTR) return -1;
  }
  status_ = status_word(wait_status);
  return 0;
}

namespace {

// The PATH search shared by both ways of starting: try_start gets each
// candidate that may be started and returns 0 once one started.
int start_on_path(const std::string& name, const std::vector<std::string>* env,
                  const std::function<int(const std::string&)>& try_start) {
  if (name.empty()) {
    errno = ENOENT;
    return -1;
  }
  // A name with a slash or a drive letter already says where the program is, so no search is made.
  if (name.find('/') != std::string::npos || drive_letter(name) != 0) return try_start(name);

  std::string list = search_list(env).value_or(std::string(kDefaultSearchPath));
  int failure = ENOENT;
  std::string_view entries(list);
  for (;;) {
    auto colon = entries.find(':');
    // Without a colon left, substr takes the whole remainder, so the last entry needs no special
    // case.
    std::string candidate = candidate_in(entries.substr(0, colon), name);
    failure = check_candidate(candidate);
    if (failure == 0) {
      if (try_start(candidate) == 0) return 0;
      failure = errno;
      // A candidate that vanished or has no valid path lets the search go on. Another failure
      // means that the program was found but could not be started, and that error is reported.
      if (failure != ENOENT && failure != ENOTDIR) break;
    }
    if (colon == std::string_view::npos) break;
    entries.remove_prefix(colon + 1);
  }
  errno = failure;
  return -1;
}

class SpawnActions {
 public:
  explicit SpawnActions(const SpawnOptions& options) {
    posix_spawn_file_actions_init(&actions_);
    // The actions run in the child in the order added, so stdout is already replaced when stderr
    // is set. A negative descriptor leaves the inherited stream.
    if (options.stdout_fd >= 0) posix_spawn_file_actions_adddup2(&actions_, options.stdout_fd, 1);
    if (options.stderr_fd >= 0) posix_spawn_file_actions_adddup2(&actions_, options.stderr_fd, 2);
    // The change happens in the child; the parent's own directory stays as it is.
    if (!options.directory.empty())
      posix_spawn_file_actions_addchdir_np(&actions_, options.directory.c_str());
  }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  const posix_spawn_file_actions_t* get() const { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

}  // namespace

int ChildRunner::start_child_on_path(const std::string& name, const std::vector<std::string>& argv,
                                     const std::vector<std::string>* env) {
  return start_on_path(name, env, [&](const std::string& candidate) {
    return start_child(candidate, argv, env);
  });
}

pid_t spawn_child_on_path(const std::string& name, const std::vector<std::string>& argv,
                          const SpawnOptions& options) {
  std::vector<char*> args = string_pointers(argv);
  std::vector<char*> envp;
  if (options.env != nullptr) envp = string_pointers(*options.env);
  SpawnActions actions(options);
  // No default action is requested, so a SIGINT that the parent ignores stays ignored in the
  // child. The signal mask is emptied all the same.
  SpawnAttributes attributes(false);
  pid_t pid = -1;
  int rc = start_on_path(name, options.env, [&](const std::string& candidate) {
    auto host = resolve_path(candidate);
    if (!host) return -1;
    int failed = posix_spawn(&pid, host->c_str(), actions.get(), attributes.get(), args.data(),
                             options.env != nullptr ? envp.data() : environ);
    if (failed == 0) return 0;
    errno = failed;
    return -1;
  });
  // On failure errno says why, as start_on_path left it.
  return rc == 0 ? pid : -1;
}

ChildRunner& child_runner() {
  // One runner serves all callers, so a status has to be read before the next child replaces it.
  static ChildRunner runner;
  return runner;
}

// Gives the reason why the strings would not fit into an exec call, or nothing when they do. A
// single string that is too long is reported before the total is looked at.
std::optional<std::string> argument_overflow(const std::vector<std::string>& argv,
                                             const std::vector<std::string>& env) {
  // Linux takes no single string longer than 32 pages.
  const std::size_t longest = 32 * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  long host_limit = ::sysconf(_SC_ARG_MAX);
  // sysconf gives -1 when there is no fixed limit, and 131072 is used then.
  const std::size_t limit = host_limit > 0 ? static_cast<std::size_t>(host_limit) : 131072;
  std::size_t total = 0;
  for (const std::vector<std::string>* strings : {&argv, &env}) {
    for (const std::string& s : *strings) {
      if (s.size() + 1 > longest) {
        return "argument too long (" + std::to_string(s.size() + 1) + " bytes, limit " + std::to_string(longest) + ")";
      }
      // Each string costs its bytes, its NUL and its pointer. With 8-byte pointers, "cc" and "a.c"
      // take 11 + 12, and the null pointers ending the two arrays add 16, giving 39 for an empty
      // environment.
      total += s.size() + 1 + sizeof(char*);
    }
    total += sizeof(char*);
  }
  if (total > limit) {
    return "argument list too long (" + std::to_string(total) + " bytes, limit " + std::to_string(limit) + ")";
  }
  return std::nullopt;
}

}  // namespace rt

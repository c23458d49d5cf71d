#include "cmdpanel/terminal_keys.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace cmdpanel {

namespace {

// A signal handler cannot be handed an object, so the one terminal whose
// modes are changed is known here. Only one TerminalKeys is open at a time.
struct ChangedTerminal {
  int fd = -1;
  termios saved{};
  termios keys{};
  struct sigaction previous[NSIG];
};
ChangedTerminal changed;

// The signals that end the program, and the stop from the keyboard.
constexpr int kSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGTSTP};

void on_signal(int sig);

void catch_signal(int sig) {
  struct sigaction action{};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(sig, &action, nullptr);
}

// Puts the modes back, then lets the signal do what it would have done: end
// the program, or stop it; a stopped pager takes its modes again when it is
// continued.
void on_signal(int sig) {
  int saved_errno = errno;
  tcsetattr(changed.fd, TCSADRAIN, &changed.saved);
  signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
  // Only a stop comes back here.
  catch_signal(sig);
  tcsetattr(changed.fd, TCSADRAIN, &changed.keys);
  errno = saved_errno;
}

void restore_handlers() {
  for (int sig : kSignals) sigaction(sig, &changed.previous[sig], nullptr);
}

}  // namespace

TerminalKeys::TerminalKeys() {
  int fd = ::open("/dev/tty", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  if (tcgetattr(fd, &changed.saved) != 0) {
    ::close(fd);
    return;
  }
  changed.keys = changed.saved;
  changed.keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  changed.keys.c_cc[VMIN] = 1;
  changed.keys.c_cc[VTIME] = 0;
  changed.fd = fd;
  // Signals the shell ignores (a background job's SIGINT) stay ignored.
  for (int sig : kSignals) {
    sigaction(sig, nullptr, &changed.previous[sig]);
    if (changed.previous[sig].sa_handler != SIG_IGN) catch_signal(sig);
  }
  if (tcsetattr(fd, TCSADRAIN, &changed.keys) != 0) {
    restore_handlers();
    changed.fd = -1;
    ::close(fd);
    return;
  }
  fd_ = fd;
}

TerminalKeys::~TerminalKeys() {
  if (fd_ < 0) return;
  tcsetattr(fd_, TCSADRAIN, &changed.saved);
  restore_handlers();
  changed.fd = -1;
  ::close(fd_);
}

int TerminalKeys::read_key() {
  unsigned char c;
  for (;;) {
    ssize_t n = ::read(fd_, &c, 1);
    if (n == 1) return c;
    if (n < 0 && errno == EINTR) continue;
    return -1;
  }
}

}  // namespace cmdpanel

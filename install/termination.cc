#include "install/termination.h"

#include <signal.h>

#include <atomic>
#include <cstdio>

#include "runtime/signals.h"

namespace install {
namespace {

std::atomic<bool> interrupt_pending{false};

void note_interrupt(int) { interrupt_pending = true; }

}  // namespace

void terminate(Session& session, int status, std::string_view after) {
  session.ui.shut_down();
  if (!after.empty()) {
    std::fwrite(after.data(), 1, after.size(), stderr);
    std::fflush(stderr);
  }
  throw InstallExit{status};
}

void fatal_report(Session& session, std::string_view message, std::string_view place) {
  session.ui.suspend();
  std::string text = "\n\nFatal Internal Error in function: " + std::string(message);
  if (!place.empty()) text += " (" + std::string(place) + ")";
  text += "\n";
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
  terminate(session, 1);
}

void interrupt_question(Session& session) {
  if (session.ui.yesno("~!INTERRUPT~!\nDo you want to exit?\n", 0) == 1) terminate(session, 1);
  arm_interrupt();
}

void arm_interrupt() {
  rt::set_signal(2, note_interrupt);
  // A key wait must be broken by Control-C (and not restarted), so that the
  // screen can hand the question to us while a box waits for a key.
  struct sigaction action {};
  if (sigaction(SIGINT, nullptr, &action) == 0 && (action.sa_flags & SA_RESTART)) {
    action.sa_flags &= ~SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
  }
}

bool take_interrupt() { return interrupt_pending.exchange(false); }

void poll_interrupt(Session& session) {
  if (take_interrupt()) interrupt_question(session);
}

}  // namespace install

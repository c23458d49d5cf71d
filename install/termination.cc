/*
 * Turns signals into ordinary control flow and ends the run by exception. The handlers only store
 * into two process-wide atomics, which poll_interrupt later empties from normal code before it
 * asks the user or calls terminate. Because terminate throws InstallExit, destructors run on the
 * way up to main.
 */
#include "install/termination.h"

#include <signal.h>

#include <atomic>
#include <cstdio>

#include "runtime/signals.h"

namespace install {
namespace {

std::atomic<bool> interrupt_pending{false};
// Zero means none, as no signal has that number; a later signal overwrites an earlier one not yet
// polled.
std::atomic<int> ending_signal{0};

void note_interrupt(int) { interrupt_pending = true; }
void note_ending(int number) { ending_signal = number; }

// A key wait must be broken by the signal (and not restarted), so that the
// screen can hand it to us while a box waits for a key.
void break_key_waits(int number) {
  struct sigaction action {};
  if (sigaction(number, nullptr, &action) == 0 && (action.sa_flags & SA_RESTART)) {
    action.sa_flags &= ~SA_RESTART;
    sigaction(number, &action, nullptr);
  }
}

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
  // Reached only when the answer was not 1, because terminate throws.
  arm_interrupt();
}

void let_oversize_writes_fail() {
  struct sigaction action {};
  action.sa_handler = [](int) {};
  sigemptyset(&action.sa_mask);
  sigaction(SIGXFSZ, &action, nullptr);
}

void arm_interrupt() {
  rt::set_signal(SIGINT, note_interrupt);
  // Must follow set_signal, since break_key_waits edits the action already installed.
  break_key_waits(SIGINT);
  for (int number : {SIGHUP, SIGQUIT, SIGTERM}) {
    rt::set_signal(number, note_ending);
    break_key_waits(number);
  }
}

// Reads and clears in one step, so a press arriving in between is not lost.
bool take_interrupt() { return interrupt_pending.exchange(false); }

void poll_interrupt(Session& session) {
  // Checked before the question, so SIGTERM (15) ends with status 143 without asking.
  if (int number = ending_signal.exchange(0)) terminate(session, kSignalStatusBase + number);
  if (take_interrupt()) interrupt_question(session);
}

}  // namespace install

#include "make/interrupts.h"

#include <csignal>

#include "make/make_state.h"
#include "runtime/signals.h"

namespace mk {

namespace {

// A signal handler can only reach process-wide storage.
volatile std::sig_atomic_t g_pending = 0;

constexpr int kSignals[] = {2, 1, 15, 3};
rt::SignalHandler g_previous[sizeof kSignals / sizeof kSignals[0]] = {};
bool g_installed = false;

}  // namespace

void note_interrupt(int number) {
  g_pending = number;
  // Handlers are one-shot; a second signal during the cleanup is noted too
  // instead of ending make half way.
  rt::set_signal(number, note_interrupt);
}
void record_interrupt(int number) { g_pending = number; }
int pending_interrupt() { return g_pending; }
void clear_pending_interrupt() { g_pending = 0; }

void install_interrupt_handlers() {
  for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
    rt::SignalHandler old = rt::set_signal(kSignals[i], note_interrupt);
    if (old == rt::signal_ignore()) rt::set_signal(kSignals[i], old);
    g_previous[i] = old;
  }
  g_installed = true;
}

void restore_interrupt_handlers() {
  if (!g_installed) return;
  for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
    rt::set_signal(kSignals[i], g_previous[i]);
  }
  g_installed = false;
}

void check_interrupt(MakeState& state) {
  if (g_pending == 0) return;
  g_pending = 0;
  state.engine.interrupted = true;
  if (state.quit_handler) state.quit_handler(state);
  throw MakeExit{255};
}

}  // namespace mk

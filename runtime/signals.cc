#include "signals.h"

#include <signal.h>

#include <atomic>
#include <cerrno>

namespace rt {
namespace {

// Handlers by number; only lock-free atomics, since the host handler reads
// and resets them.
std::atomic<SignalHandler> g_handlers[kHighestSignal + 1];
std::atomic<bool> g_known[kHighestSignal + 1];
static_assert(std::atomic<SignalHandler>::is_always_lock_free);

bool host_bound(int number) {
  return number == SIGHUP || number == SIGINT || number == SIGQUIT || number == SIGTERM;
}

bool is_function(SignalHandler handler) { return handler != SIG_DFL && handler != SIG_IGN; }

// The host action that follows a delivery: Control-C stays ignored until
// the program asks again, the others fall back to the default.
void reset_host_after_delivery(int number) {
  struct sigaction action {};
  action.sa_handler = number == SIGINT ? SIG_IGN : SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(number, &action, nullptr);
}

void deliver(int number) {
  SignalHandler handler = g_handlers[number].exchange(SIG_DFL);
  if (!is_function(handler)) {
    // Default or ignore: put the entry back, nothing is delivered.
    g_handlers[number].store(handler);
    return;
  }
  if (host_bound(number)) reset_host_after_delivery(number);
  handler(number);
}

extern "C" void host_signal_handler(int number) {
  int saved = errno;
  if (number >= kLowestSignal && number <= kHighestSignal) deliver(number);
  errno = saved;
}

// The first look at a host-bound number takes over what the host has (a
// program started with SIGINT ignored keeps it ignored).
void learn(int number) {
  if (g_known[number].load()) return;
  SignalHandler current = SIG_DFL;
  if (host_bound(number)) {
    struct sigaction action {};
    if (sigaction(number, nullptr, &action) == 0 && !(action.sa_flags & SA_SIGINFO) &&
        action.sa_handler == SIG_IGN)
      current = SIG_IGN;
  }
  g_handlers[number].store(current);
  g_known[number].store(true);
}

}  // namespace

SignalHandler signal_default() { return SIG_DFL; }
SignalHandler signal_ignore() { return SIG_IGN; }

SignalHandler set_signal(int number, SignalHandler handler) {
  if (number < kLowestSignal || number > kHighestSignal) return nullptr;
  if (!host_bound(number)) {
    learn(number);
    return g_handlers[number].exchange(handler);
  }
  // Keep the signal out while the entry and the host action change together.
  sigset_t block, previous_mask;
  sigemptyset(&block);
  sigaddset(&block, number);
  sigprocmask(SIG_BLOCK, &block, &previous_mask);
  learn(number);
  SignalHandler previous = g_handlers[number].exchange(handler);
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  if (is_function(handler)) {
    action.sa_handler = host_signal_handler;
    action.sa_flags = SA_RESTART;
    for (int other : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) sigaddset(&action.sa_mask, other);
  } else {
    action.sa_handler = handler;
  }
  sigaction(number, &action, nullptr);
  sigprocmask(SIG_SETMASK, &previous_mask, nullptr);
  return previous;
}

void raise_signal(int number) {
  if (number < kLowestSignal || number > kHighestSignal) return;
  if (!host_bound(number)) {
    learn(number);
    deliver(number);
    return;
  }
  sigset_t block, previous_mask;
  sigemptyset(&block);
  sigaddset(&block, number);
  sigprocmask(SIG_BLOCK, &block, &previous_mask);
  learn(number);
  SignalHandler handler = g_handlers[number].exchange(SIG_DFL);
  if (is_function(handler)) {
    reset_host_after_delivery(number);
    sigprocmask(SIG_SETMASK, &previous_mask, nullptr);
    handler(number);
    return;
  }
  g_handlers[number].store(handler);
  sigprocmask(SIG_SETMASK, &previous_mask, nullptr);
}

void let_oversize_writes_fail() { ::signal(SIGXFSZ, SIG_IGN); }

}  // namespace rt

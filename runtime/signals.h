#pragma once

namespace rt {

// One-shot signal handlers on top of sigaction. Numbers 1 to 32 are
// accepted. Four of them are tied to the host's signals of the same number
// and arrive from outside as well as through raise_signal: 1 SIGHUP,
// 2 SIGINT (Control-C), 3 SIGQUIT, 15 SIGTERM. The others are delivered only
// by raise_signal.
//
// Signal 2: while ignored, Control-C is ignored; at the default action
// Control-C ends the program; while it is a function, Control-C calls it once
// and later Control-C presses are ignored until set_signal(2, ...) is called
// again. For 1, 3 and 15 a second host signal after a delivery takes the
// default action (ends the program).
//
// A handler called for a host signal runs inside the host's signal handler,
// with the four host signals blocked. It may only do what is safe there:
// set a `volatile std::sig_atomic_t` or lock-free std::atomic flag, call
// set_signal, write(2) to a descriptor, or end the process with _exit.
// Anything else (stdio, new/delete, std::exit, the file functions of this
// layer that build strings) is safe only when the program knows the signal
// cannot interrupt such a call, e.g. because it blocks the signal around it.
// A handler called through raise_signal runs as an ordinary call.
using SignalHandler = void (*)(int);
// The two actions that are not functions (the host's SIG_DFL and SIG_IGN).
SignalHandler signal_default();
SignalHandler signal_ignore();

constexpr int kLowestSignal = 1;
constexpr int kHighestSignal = 32;

// Installs a handler and returns the previous one; a number outside 1..32
// is refused and returns nullptr (which is also signal_default()). A
// function handler is reset to the default before it is called, so it runs
// for one delivery only.
SignalHandler set_signal(int number, SignalHandler handler);
// Delivers a signal: nothing for the default or ignore action or a number
// outside 1..32, else the handler is reset and called with the number.
void raise_signal(int number);

// A write past the file-size limit (ulimit -f) then fails with an error the
// program can clean up after, instead of ending the program.
void let_oversize_writes_fail();

}  // namespace rt

#pragma once

namespace rt {

// One-shot signal handlers on top of sigaction. Numbers: 1 SIGHUP,
// 2 SIGINT (Control-C), 3 SIGQUIT, 15 SIGTERM; 1 to 32 are accepted.
using SignalHandler = void (*)(int);
// The two actions that are not functions.
SignalHandler signal_default();
SignalHandler signal_ignore();

// Installs a handler and returns the previous one; a number outside 1..32
// is refused and returns nullptr. A function handler is reset to the
// default before it is called, so it runs for one delivery only.
SignalHandler set_signal(int number, SignalHandler handler);
// Delivers a signal: nothing for the default or ignore action, else the
// handler is reset and called with the number.
void raise_signal(int number);

}  // namespace rt

#pragma once
// The ways the installer ends after start-up.
#include <string>
#include <string_view>

#include "install/session.h"

namespace install {

// Thrown by terminate; main catches it and exits with the status, so that
// every step can be run and ended inside a test.
struct InstallExit {
  int status = 0;
};

// The one way out: the screen is cleared and shut down, then `after` (when
// given) is written to the standard error output, and the installer ends
// with the status.
[[noreturn]] void terminate(Session& session, int status, std::string_view after = {});

// "\n\nFatal Internal Error in function: <message>[ (<place>)]\n" on the
// standard error output, then terminate with 1.
[[noreturn]] void fatal_report(Session& session, std::string_view message,
                               std::string_view place = {});

// Control-C: "Do you want to exit?" with NO preselected; YES terminates
// with 1, NO lets the interrupted step go on.
void interrupt_question(Session& session);

// The exit status after a hang-up, quit or termination signal: this plus
// the signal's number, as a shell reports a program the signal ended.
inline constexpr int kSignalStatusBase = 128;

// A write past the file-size limit (ulimit -f) then fails with "File too
// large", as one on a full disk fails, instead of ending the installer. A
// handler that does nothing rather than the ignore action, which the
// programs the installer starts would inherit.
void let_oversize_writes_fail();

// Routes Control-C to a flag that take_interrupt reads, so that the question
// is asked from ordinary code, never inside a signal handler; a hang-up,
// quit or termination signal to another flag that poll_interrupt reads, so
// that the installer ends the ordinary way: the file being written removed
// and the terminal put back.
void arm_interrupt();
// Whether Control-C was pressed since the last call (the handler stays
// off until the question puts it back).
bool take_interrupt();
// Terminates with kSignalStatusBase plus the signal after a hang-up, quit
// or termination signal; asks the interrupt question when Control-C was
// pressed.
void poll_interrupt(Session& session);

}  // namespace install

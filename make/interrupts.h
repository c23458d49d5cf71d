#pragma once
// Interrupt, hang-up, termination and quit signals during a run. The
// handler only notes the signal; make acts on it at the next safe point
// (after a child returns, between targets) by ending through quit_make with
// status 255, so that no cleanup runs inside a signal handler.
namespace mk {

struct MakeState;

// Installs the handler for signals 2, 1, 15 and 3, each unless it was being
// ignored; restore puts the previous handling back.
void install_interrupt_handlers();
void restore_interrupt_handlers();

// The handler itself: notes the signal and stays installed.
void note_interrupt(int number);
// Notes a signal without touching the handlers (a child ended by one).
void record_interrupt(int number);
// The signal noted and not yet acted on, or 0.
int pending_interrupt();
void clear_pending_interrupt();

// When a signal was noted: quit_make (removing the current target unless
// it is .PRECIOUS, running .ERROR, removing temporary files) and exit 255.
void check_interrupt(MakeState& state);

}  // namespace mk

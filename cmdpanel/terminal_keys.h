#pragma once
// Single keys from the controlling terminal, as a pager reads them: no echo
// and no wait for Enter. The terminal's own modes come back when the object
// goes, and also when a signal ends or stops the program.
#include <termios.h>

namespace cmdpanel {

class TerminalKeys {
 public:
  // Opens /dev/tty and sets its modes; ready() is false when there is no
  // terminal to read from.
  TerminalKeys();
  ~TerminalKeys();
  TerminalKeys(const TerminalKeys&) = delete;
  TerminalKeys& operator=(const TerminalKeys&) = delete;

  bool ready() const { return fd_ >= 0; }
  // The next key's byte, or -1 when the terminal is gone.
  int read_key();

 private:
  int fd_ = -1;
};

}  // namespace cmdpanel

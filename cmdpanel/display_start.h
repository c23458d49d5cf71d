#pragma once
// Qt ends a program that cannot reach a display with an abort and a
// screenful about platform plugins. While a DisplayStart lives, Qt's
// messages are held back; a fatal one is replaced by one line that names
// DISPLAY, and the program ends with status 1. When it goes, the messages
// it held are passed on.
#include <QtGlobal>
#include <string>

namespace cmdpanel {

// The line for a display that could not be opened; `display` is the value
// of DISPLAY or null.
std::string no_display_message(const char* display);

class DisplayStart {
 public:
  DisplayStart();
  ~DisplayStart();
  DisplayStart(const DisplayStart&) = delete;
  DisplayStart& operator=(const DisplayStart&) = delete;
};

}  // namespace cmdpanel

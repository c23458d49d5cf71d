#include "cmdpanel/display_start.h"

#include <QString>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace cmdpanel {

namespace {

struct HeldMessage {
  QtMsgType type;
  const char* category;  // Qt's categories are static objects
  QString text;
};

// Qt's message handler is a plain function, so what it holds is kept here
// for the one DisplayStart of the program.
QtMessageHandler previous_handler = nullptr;
std::vector<HeldMessage> held;

void hold(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type != QtFatalMsg) {
    held.push_back({type, context.category, text});
    return;
  }
  std::fprintf(stderr, "%s\n", no_display_message(std::getenv("DISPLAY")).c_str());
  std::fflush(stderr);
  std::_Exit(1);
}

}  // namespace

std::string no_display_message(const char* display) {
  if (!display || !*display) return "cmdpanel: cannot open a window: DISPLAY is not set";
  return std::string("cmdpanel: cannot open the display \"") + display + "\" named by DISPLAY";
}

DisplayStart::DisplayStart() { previous_handler = qInstallMessageHandler(hold); }

DisplayStart::~DisplayStart() {
  qInstallMessageHandler(previous_handler);
  for (const HeldMessage& m : held) qt_message_output(m.type, QMessageLogContext(nullptr, 0, nullptr, m.category), m.text);
  held.clear();
}

}  // namespace cmdpanel

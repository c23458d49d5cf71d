#pragma once
// The application: it presents one command (make) as a dialog and runs
// until that dialog is closed.
#include <QApplication>
#include <memory>
#include <string>

#include "cmdpanel/command_dialog.h"
#include "cmdpanel/panel_context.h"

namespace cmdpanel {

inline constexpr const char* kCommandNotSupported = "Command not supported";

class CmdPanelApplication : public QApplication {
 public:
  CmdPanelApplication(int& argc, char** argv);

  const std::string& commandName() const { return command_; }
  // Which command to present; the program's own command line is not asked.
  void setCommandName(std::string name) { command_ = std::move(name); }

  // Looks the command up in the command table ("Command not supported" and
  // the name "cmdpanel" when it is not there) and makes its dialog from its
  // record; nullptr when there is none.
  std::unique_ptr<CommandDialog> openMainWindow(PanelContext& ctx);

  // Shows the dialog and runs until it is closed.
  int run(PanelContext& ctx);

 private:
  std::string command_ = "make";
};

}  // namespace cmdpanel

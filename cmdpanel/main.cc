// cmdpanel: make's options as a dialog; "Launch!" runs make in a terminal.
#include <memory>

#include "cmdpanel/cmdpanel_application.h"
#include "cmdpanel/display_start.h"

int main(int argc, char** argv) {
  std::unique_ptr<cmdpanel::CmdPanelApplication> app;
  {
    cmdpanel::DisplayStart start;
    app = std::make_unique<cmdpanel::CmdPanelApplication>(argc, argv);
  }
  cmdpanel::PanelContext ctx = cmdpanel::installed_context();
  return app->run(ctx);
}

// cmdpanel: make's options as a dialog; "Launch!" runs make in a terminal.
#include "cmdpanel/cmdpanel_application.h"

int main(int argc, char** argv) {
  cmdpanel::CmdPanelApplication app(argc, argv);
  cmdpanel::PanelContext ctx = cmdpanel::installed_context();
  return app.run(ctx);
}

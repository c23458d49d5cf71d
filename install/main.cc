// install: installs a product from its diskettes under the control of
// install.cfg and the product's install script.
#include "install/flow.h"
#include "install/screen_ui.h"
#include "install/termination.h"
#include "runtime/program_name.h"

int main(int argc, char** argv) {
  rt::set_program_name(argc > 0 ? argv[0] : "install");
  install::let_oversize_writes_fail();
  install::RunState options;
  if (!install::scan_command_line(argc, argv, options)) return 1;
  std::unique_ptr<screen::Screen> screen = screen::start_or_exit();
  install::ScreenUi ui(*screen);
  install::Session session(ui);
  session.state = options;
  screen->on_fatal = [&session](const std::string& message, const std::string& place) {
    install::fatal_report(session, message, place);
  };
  return install::install_main(session, argc > 0 ? argv[0] : nullptr);
}

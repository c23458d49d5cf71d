/*
 * Turns a command name into a dialog and keeps the event loop running until that dialog finishes.
 * The name is checked against the command table, its record is parsed, and the factory makes the
 * dialog.
 */
#include "cmdpanel/cmdpanel_application.h"

#include "cmdpanel/command_table.h"
#include "cmdpanel/dialog_factory.h"
#include "cmdpanel/message_box.h"
#include "cmdpanel/rcdata.h"

namespace cmdpanel {

CmdPanelApplication::CmdPanelApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName("CmdPanel");
}

std::unique_ptr<CommandDialog> CmdPanelApplication::openMainWindow(PanelContext& ctx) {
  // A missing table counts as empty, and then only the name "cmdpanel" passes.
  if (!command_supported(load_rcdata(kCommandsTable).value_or(""), command_)) {
    show_message(nullptr, "CmdPanel", kCommandNotSupported, QMessageBox::Critical);
    command_ = "cmdpanel";
  }
  auto bytes = load_rcdata(command_);
  if (!bytes) return nullptr;
  auto record = parse_command_record(*bytes);
  if (!record) return nullptr;
  IniFile ini = IniFile::load(ctx.ini_path);
  bool alternative = ProfileSection(ini, "cmdpanel").get_integer("ControlStyle", 0) == 1;
  return create_dialog(ctx, command_, *record, alternative);
}

int CmdPanelApplication::run(PanelContext& ctx) {
  std::unique_ptr<CommandDialog> dialog = openMainWindow(ctx);
  if (!dialog) return 0;
  // Connected before the dialog is shown, so that closing it ends exec(). The dialog is destroyed
  // when run returns.
  QObject::connect(dialog.get(), &QDialog::finished, this, &QApplication::quit);
  dialog->show();
  return exec();
}

}  // namespace cmdpanel

/*
 * Gathers the installed program's paths and launchers into a context, and implements the detached
 * launcher it hands out. The Qt application object must exist before installed_context() runs,
 * because applicationDirPath() depends on it.
 */
#include "cmdpanel/panel_context.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

#include "cmdpanel/ini_file.h"
#include "cmdpanel/product_layout.h"

namespace cmdpanel {

PanelContext installed_context() {
  PanelContext ctx;
  ctx.program_dir = QCoreApplication::applicationDirPath().toStdString();
  ctx.product_root = product_root_of(ctx.program_dir);
  ctx.ini_path = default_ini_path();
  ctx.start_program = start_detached;
  ctx.open_document = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
  return ctx;
}

std::string start_detached(const std::vector<std::string>& argv, const EnvironmentChanges& environment) {
  if (argv.empty()) return "no program named";
  QProcess process;
  process.setProgram(QString::fromStdString(argv[0]));
  QStringList args;
  for (std::size_t i = 1; i < argv.size(); ++i) args << QString::fromStdString(argv[i]);
  process.setArguments(args);
  // setProcessEnvironment() replaces the whole environment, so the changes are laid over a copy of
  // the current one; otherwise the program would lose variables such as DISPLAY.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const auto& [name, value] : environment) env.insert(QString::fromStdString(name), QString::fromStdString(value));
  process.setProcessEnvironment(env);
  // Nothing comes back from the window; it must not hold our output either.
  process.setStandardInputFile(QProcess::nullDevice());
  // The detached program outlives `process`, which is destroyed on return.
  if (process.startDetached()) return {};
  return "cannot start " + argv[0] + ": " + process.errorString().toStdString();
}

}  // namespace cmdpanel

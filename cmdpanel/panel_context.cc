/*
 * Fills a PanelContext for a normal run, with start_detached as the starter that launches programs
 * under a PATH given by the caller.
 */
#include "cmdpanel/panel_context.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

#include "cmdpanel/ini_file.h"

namespace cmdpanel {

PanelContext installed_context() {
  PanelContext ctx;
  // Qt knows this directory only once the application object exists, so main has to create that
  // first.
  ctx.program_dir = QCoreApplication::applicationDirPath().toStdString();
  ctx.ini_path = default_ini_path();
  ctx.start_program = start_detached;
  ctx.open_document = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
  return ctx;
}

bool start_detached(const std::vector<std::string>& argv, const std::string& path) {
  if (argv.empty()) return false;
  QProcess process;
  process.setProgram(QString::fromStdString(argv[0]));
  QStringList args;
  for (std::size_t i = 1; i < argv.size(); ++i) args << QString::fromStdString(argv[i]);
  process.setArguments(args);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Changes PATH in the child's copy of the environment; the panel's own stays as it was.
  env.insert("PATH", QString::fromStdString(path));
  process.setProcessEnvironment(env);
  // Nothing comes back from the window; it must not hold our output either.
  process.setStandardInputFile(QProcess::nullDevice());
  // The program runs on after the local QProcess is destroyed.
  return process.startDetached();
}

}  // namespace cmdpanel

/*
 * Starts a command in one of two ways: directly as a program with its arguments, or through a wait
 * script in a terminal window. On the second way each step needs the result of the one before, and
 * a step that yields nothing ends the run as cannot_execute.
 */
#include "cmdpanel/command_runner.h"

#include <QProcess>
#include <QString>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "cmdpanel/pif_file.h"

namespace cmdpanel {

namespace {
std::string host_path() {
  const char* path = std::getenv("PATH");
  return path ? path : "/usr/local/bin:/usr/bin:/bin";
}

std::optional<PifFile> read_pif(const std::filesystem::path& name) {
  std::ifstream in(name);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return parse_pif(text.str());
}
}  // namespace

// With program directory /opt/mt and PATH /usr/bin this gives /opt/mt:/usr/bin.
std::string window_path(const PanelContext& ctx) { return ctx.program_dir.string() + ":" + host_path(); }

RunOutcome run_command(const ScriptRequest& request, int show_mode, PanelContext& ctx, ProfileSection& settings) {
  if (request.close_mode < -1) {
    std::vector<std::string> argv{request.program};
    // No shell is involved here, so the text is split into words by Qt: -f "my file" becomes the
    // two arguments -f and my file.
    for (const QString& word : QProcess::splitCommand(QString::fromStdString(request.arguments)))
      argv.push_back(word.toStdString());
    return ctx.start_program(argv, window_path(ctx)) ? RunOutcome::started : RunOutcome::cannot_execute;
  }
  auto script = write_wait_script(script_directory(std::getenv("TMPDIR")), request.shell_mode,
                                  wait_script_text(request), settings);
  if (!script) return RunOutcome::cannot_execute;
  auto pif = read_pif(ctx.program_dir / (request.shell_mode ? kShellPif : kCommandComPif));
  if (!pif) return RunOutcome::cannot_execute;
  // The terminal command is worked out with the plain PATH; only the started window gets the one
  // with the program directory in front.
  auto argv = terminal_command(*pif, request.title, shell_parameters(request.shell_mode, *script), host_path(),
                               show_mode);
  if (!argv) return RunOutcome::cannot_execute;
  return ctx.start_program(*argv, window_path(ctx)) ? RunOutcome::started : RunOutcome::cannot_execute;
}

}  // namespace cmdpanel

/*
 * Turns a launch request into a running process and reports any failure as text rather than by
 * exception. Direct requests start the program at once; the others get a wait script, then a
 * terminal and shell described by a PIF file, whose command line is started instead. Each step
 * returns at its first failure, so the problem text names the step that stopped the launch.
 */
#include "cmdpanel/command_runner.h"

#include <QProcess>
#include <QString>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "cmdpanel/pif_file.h"
#include "cmdpanel/product_layout.h"

namespace cmdpanel {

namespace {

std::string host_path() {
  // The default stands in for an unset PATH; one set to nothing stays empty.
  const char* path = std::getenv("PATH");
  return path ? path : kDefaultPath;
}

RunResult not_started(std::string problem) { return {false, std::move(problem)}; }

std::string not_found(const std::string& what, const std::string& name) {
  // A name with a slash is a path and is not searched for, so the message must not speak of PATH.
  return "The " + what + " " + name +
         (name.find('/') != std::string::npos ? " is not an executable file" : " was not found on PATH");
}

RunResult start(PanelContext& ctx, const std::vector<std::string>& argv) {
  // An empty string from start_program means the program started.
  std::string problem =
      ctx.start_program(argv, window_environment(ctx.product_root, std::getenv("PATH"), std::getenv("ROOTDIR")));
  return problem.empty() ? RunResult{true, {}} : not_started(std::move(problem));
}

}  // namespace

RunResult run_command(const ScriptRequest& request, int show_mode, PanelContext& ctx, ProfileSection& settings) {
  if (request.close_mode < -1) {
    std::vector<std::string> argv{request.program};
    // Splits with Qt's quoting rules and no shell: -f "my file" all becomes three words, -f, my
    // file and all.
    for (const QString& word : QProcess::splitCommand(QString::fromStdString(request.arguments)))
      argv.push_back(word.toStdString());
    return start(ctx, argv);
  }
  WrittenScript script = write_wait_script(script_directory(std::getenv("TMPDIR")), request.shell_mode,
                                           wait_script_text(request), settings);
  if (!script) return not_started(script.problem);

  std::filesystem::path pif_path = ctx.program_dir / (request.shell_mode ? kShellPif : kCommandComPif);
  std::ifstream in(pif_path);
  if (!in) return not_started("Cannot read " + pif_path.string() + ": " + std::strerror(errno));
  std::ostringstream text;
  text << in.rdbuf();
  auto pif = parse_pif(text.str());
  if (!pif) return not_started(pif_path.string() + " names no terminal or no shell");

  std::string path = host_path();
  // Terminal and shell are looked up separately before the command is built, so the message can
  // tell which one is missing.
  if (!find_program(pif->terminal, path)) return not_started(not_found("terminal", pif->terminal));
  if (!find_program(pif->shell, path)) return not_started(not_found("shell", pif->shell));
  auto argv = terminal_command(*pif, request.title, shell_parameters(request.shell_mode, script.path), path,
                               show_mode);
  return argv ? start(ctx, *argv) : not_started(not_found("terminal", pif->terminal));
}

}  // namespace cmdpanel

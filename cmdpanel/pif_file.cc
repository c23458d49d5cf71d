/*
 * Reads the description of a terminal program and builds the argument vector that runs a shell in
 * it. parse_pif turns "key=value" text into a PifFile; terminal_command then finds the terminal
 * and the shell through find_program and sets the options between them. Both answer nullopt rather
 * than a partial result when a required entry is missing or a program is not found.
 */
#include "cmdpanel/pif_file.h"

#include <sys/stat.h>
#include <unistd.h>

namespace cmdpanel {

namespace {
std::string_view trim(std::string_view s) {
  std::size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

// The test for a regular file is needed because a directory can pass the X_OK check as well.
bool executable_file(const std::string& name) {
  struct stat st;
  return stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(name.c_str(), X_OK) == 0;
}
}  // namespace

std::optional<PifFile> parse_pif(std::string_view text) {
  PifFile pif;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = trim(text.substr(0, end));
    // The last line may lack its newline; then all the remaining text is removed and the loop
    // ends.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    std::size_t eq = line.find('=');
    if (line.empty() || line[0] == ';' || line[0] == '#' || eq == std::string_view::npos) continue;
    // The split is at the first '=', so a value may contain more of them. A repeated key replaces
    // the earlier value, and unknown keys are ignored.
    std::string_view key = trim(line.substr(0, eq));
    std::string value(trim(line.substr(eq + 1)));
    if (key == "terminal") pif.terminal = value;
    else if (key == "title") pif.title_option = value;
    else if (key == "execute") pif.execute_option = value;
    else if (key == "shell") pif.shell = value;
    else if (key == "minimized") pif.minimized_option = value;
  }
  if (pif.terminal.empty() || pif.shell.empty()) return std::nullopt;
  return pif;
}

bool minimized_show_mode(int show_mode) { return show_mode == 2 || show_mode == 6 || show_mode == 7; }

std::optional<std::string> find_program(const std::string& name, const std::string& path) {
  // A name with a slash is tested as it stands, without a search through path.
  if (name.find('/') != std::string::npos) return executable_file(name) ? std::optional(name) : std::nullopt;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    std::string dir = path.substr(start, end - start);
    // An empty entry means the current directory: with "/usr/bin::/bin" the second candidate is
    // "./" and the name.
    std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
    if (executable_file(candidate)) return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

// Options that the PIF leaves empty are left out, the title along with its option. With "-T" for
// the title and "-e" to execute, the result is terminal, "-T", title, "-e", shell and the shell's
// parameters. The execute option stands right before the shell, so that what follows it is the
// command to run.
std::optional<std::vector<std::string>> terminal_command(const PifFile& pif, const std::string& title,
                                                         const std::vector<std::string>& shell_parameters,
                                                         const std::string& path, int show_mode) {
  auto terminal = find_program(pif.terminal, path);
  auto shell = find_program(pif.shell, path);
  if (!terminal || !shell) return std::nullopt;
  std::vector<std::string> argv{*terminal};
  if (!pif.title_option.empty()) argv.insert(argv.end(), {pif.title_option, title});
  if (minimized_show_mode(show_mode) && !pif.minimized_option.empty()) argv.push_back(pif.minimized_option);
  if (!pif.execute_option.empty()) argv.push_back(pif.execute_option);
  argv.push_back(*shell);
  argv.insert(argv.end(), shell_parameters.begin(), shell_parameters.end());
  return argv;
}

}  // namespace cmdpanel

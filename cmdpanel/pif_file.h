#pragma once
// Program information files: small "key=value" text files installed beside
// cmdpanel, each naming the terminal emulator that opens the window and the
// shell that runs the wait script in it.
//
//   terminal=xterm     the terminal emulator, looked up on PATH
//   title=-T           the terminal's option that sets the window title
//   execute=-e         the option after which the terminal takes the command
//   shell=ksh          the shell, looked up on PATH
//   minimized=-iconic  the terminal's option that opens the window minimised
//
// Lines beginning with ';' or '#' are comments.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cmdpanel {

struct PifFile {
  std::string terminal;
  std::string title_option;
  std::string execute_option;
  std::string shell;
  std::string minimized_option;
};

// Show modes of a command record that open the window minimised (the
// Windows show commands SW_SHOWMINIMIZED, SW_MINIMIZE, SW_SHOWMINNOACTIVE).
bool minimized_show_mode(int show_mode);

inline constexpr const char* kShellPif = "cpnksh.pif";
inline constexpr const char* kCommandComPif = "cpncom.pif";

// nullopt when the terminal or the shell is not named.
std::optional<PifFile> parse_pif(std::string_view text);

// The full name of a program: as it stands when it holds a slash, else the
// first executable file of that name in `path` (":"-separated; empty entries
// are the current directory). nullopt when there is none.
std::optional<std::string> find_program(const std::string& name, const std::string& path);

// The terminal's argument vector that runs the shell with its parameters in
// a window with the given title (minimised for such a show mode); nullopt
// when the terminal or the shell cannot be found on `path`.
std::optional<std::vector<std::string>> terminal_command(const PifFile& pif, const std::string& title,
                                                         const std::vector<std::string>& shell_parameters,
                                                         const std::string& path, int show_mode = 1);

}  // namespace cmdpanel

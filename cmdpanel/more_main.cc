// more: the pager of cmdpanel's wait scripts.
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>

#include "cmdpanel/pager.h"
#include "cmdpanel/terminal_keys.h"

namespace {

// Starts from the defaults of Screen, 24 by 80, and takes the terminal's own size when it reports
// any rows. Otherwise a positive LINES replaces the rows and the columns stay at 80.
cmdpanel::Screen screen_size() {
  cmdpanel::Screen screen;
  struct winsize ws {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0) {
    screen.rows = ws.ws_row;
    screen.columns = ws.ws_col;
  } else if (const char* lines = std::getenv("LINES"); lines && std::atoi(lines) > 0) {
    screen.rows = std::atoi(lines);
  }
  return screen;
}

int pass_through() {
  std::cout << std::cin.rdbuf();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  auto options = cmdpanel::parse_pager_arguments(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!options) {
    std::cerr << error << '\n';
    return 1;
  }
  std::ios::sync_with_stdio(false);
  // Nobody to page for, or nobody to answer: the text goes through.
  if (!isatty(STDOUT_FILENO)) return pass_through();
  cmdpanel::TerminalKeys keys;
  if (!keys.ready()) return pass_through();
  cmdpanel::page(std::cin, std::cout, *options, screen_size(), [&keys]() {
    std::optional<cmdpanel::PagerKey> answer;
    while (!(answer = cmdpanel::pager_key(keys.read_key()))) {
    }
    // Take the prompt away again; the next line takes its place.
    std::cout << "\r\033[K" << std::flush;
    return *answer;
  });
  return 0;
}

// more: the pager of cmdpanel's wait scripts.
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>

#include "cmdpanel/pager.h"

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

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  auto options = cmdpanel::parse_pager_arguments(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!options) {
    std::cerr << error << '\n';
    return 1;
  }
  std::ios::sync_with_stdio(false);
  if (!isatty(STDOUT_FILENO)) {
    // Nobody to page for: pass the text through.
    std::cout << std::cin.rdbuf();
    return 0;
  }
  // Standard input carries the text to be shown, so the answers are read from the terminal itself.
  std::ifstream tty("/dev/tty");
  cmdpanel::page(std::cin, std::cout, *options, screen_size(), [&tty]() {
    std::string reply;
    // End of input, or a terminal that could not be opened, counts as a wish to stop.
    if (!std::getline(tty, reply)) return false;
    // Take the prompt line away again.
    std::cout << "\033[A\r\033[K" << std::flush;
    // Enter alone goes on, as does any answer not starting with q or Q.
    return reply.empty() || (reply[0] != 'q' && reply[0] != 'Q');
  });
  return 0;
}

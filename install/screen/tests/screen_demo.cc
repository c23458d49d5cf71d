// Shows the boxes of the screen layer from the command line and prints what
// they gave, one line per box, after the screen is shut down (and into the
// file named by -o). The commands are in demo_commands.h; "--" separates
// them.
#include <fstream>
#include <iostream>

#include "demo_commands.h"

int main(int argc, char** argv) {
  std::string output;
  screen_demo::Words words;
  int first = 1;
  if (argc > 2 && std::string(argv[1]) == "-o") {
    output = argv[2];
    first = 3;
  }
  for (int i = first; i < argc; ++i) words.push_back(argv[i]);
  std::unique_ptr<screen::Screen> screen = screen::start_or_exit();
  std::vector<std::string> results;
  for (const screen_demo::Words& command : screen_demo::split_commands(words))
    if (!command.empty()) results.push_back(screen_demo::run(*screen, command));
  screen->shut_down();
  std::ofstream file;
  if (!output.empty()) file.open(output);
  for (const std::string& line : results) {
    std::cout << line << '\n';
    if (file) file << line << '\n';
  }
  return 0;
}

#pragma once
// The commands of screen_demo, also run in-process by the terminal tests so
// that a screen captured in tmux can be compared with the recorded one.
//   alert STYLE TEXT TIME        yesno STYLE TEXT PRESELECT
//   question STYLE TEXT ANSWER WIDTH
//   form STYLE MARKUP PRESELECT [ITEM ...]   (s=TEXT, n=NUMBER or -)
//   select options|files COUNT   (the option or file form over COUNT items)
//   close   wait   title   messages COUNT   size   child COMMAND
//   interrupted STYLE TEXT PRESELECT   (a yes/no box; Control-C in it asks
//                                       the interrupt question)
// In texts, "\n" stands for a line feed and "\t" for a tab.
#include <string>
#include <vector>

#include "install/screen/dialogs.h"

namespace screen_demo {

using Words = std::vector<std::string>;

// Splits the words at "--" into commands.
std::vector<Words> split_commands(const Words& words);
// Runs one command and gives its result line ("form: 2 n=1" and so on).
std::string run(screen::Screen& screen, const Words& command);

}  // namespace screen_demo

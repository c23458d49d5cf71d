#pragma once
// Runs one command line of a script's `system` block.
#include <string>
#include <string_view>
#include <vector>

#include "install/session.h"

namespace install {

// Most words a command line may have.
inline constexpr std::size_t kMaxCommandWords = 19;

// The words of a command line: split at white space outside double quotes;
// the quotes stay part of the words.
std::vector<std::string> split_command_words(std::string_view line);

// The environment of a command: ROOTDIR and TMPDIR in their DOS form and the
// drive variables the installer was given, nothing else.
std::vector<std::string> command_environment(const Session& session);

// Runs the line: "> file" sends the standard output to the file (created or
// truncated, read and write for owner and group). The program is found
// along the installer's PATH. The exit code, or -1 for an empty line, a
// file that cannot be made, a program that cannot be started or one that
// did not end normally. More than kMaxCommandWords words end the installer.
int run_command(Session& session, std::string_view line);

}  // namespace install

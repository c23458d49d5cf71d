#pragma once
// $(shell command) and NAME != command: the command run by $(SHELL)
// $(SHELLFLAGS), its standard output taken as a macro text.
#include <string>
#include <string_view>

namespace mk {

struct MakeState;

// The standard output of the command, run by the shell with the children's
// environment; its standard error goes where make's goes. Trailing newlines
// are dropped and every other newline (or carriage return and newline)
// becomes a blank. A command that fails gives what it printed.
std::string shell_output(MakeState& state, std::string_view command);

// The conversion of a command's output alone.
std::string output_as_text(std::string_view output);

}  // namespace mk

#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace symrestore {

// The module name record's text: the base name of the executable's path as
// given, without its extension ("c:\dev\prog.exe" gives "prog").
std::string module_name(std::string_view exe_path);

// The map file of a lone operand: its ".exe" (any case) replaced by ".map";
// nullopt when the name does not end in ".exe".
std::optional<std::string> map_name_for(std::string_view exe_path);

// The whole command: `args` without the program name. Messages go to
// standard error; returns the exit status.
int run(const std::vector<std::string>& args);

}  // namespace symrestore

#pragma once
// What make says about its command line: the usage line of the usage
// errors, and the text of --help (the usage line, then a line per option).
#include <string>
#include <string_view>

namespace mk {

std::string usage_line(std::string_view program_name);
std::string help_text(std::string_view program_name);

}  // namespace mk

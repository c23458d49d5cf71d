#pragma once
// The steps after the script that adapt the user's system: customized and
// configured files, the AUTOEXEC.BAT lines and the glob placement. Every
// change is offered in a yes/no box first.
#include <string>
#include <string_view>

#include "install/autoexec.h"
#include "install/custom_file.h"
#include "install/glob_placement.h"

namespace install {

// "ERROR\nUnable to write file \"<path>\":\n<error text>\n<last>".
std::string unable_to_write(std::string_view path, int error, std::string_view last);

}  // namespace install

#pragma once
// Template codes in configuration values and customized files: "$r", "$t",
// "${...}", "$Y{...}", "$?{...}", "$c{...}", "$v1" ... "$v9" and "$$".
#include <string>
#include <string_view>

#include "install/session.h"

namespace install {

std::string expand_value(Session& session, std::string_view text);

}  // namespace install

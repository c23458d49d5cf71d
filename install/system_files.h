#pragma once
// The steps after the script that adapt the user's system: customized and
// configured files, the AUTOEXEC.BAT lines and the glob placement. They
// are added in a later step of the installer's development; the flow calls
// them in their places already.
#include <string_view>

#include "install/session.h"

namespace install {

void copy_custom_file(Session& session, std::string_view value, bool raw);
void offer_env_lines(Session& session);
void offer_glob(Session& session);
void close_autoexec(Session& session);

}  // namespace install

#include "install/system_files.h"

namespace install {

void copy_custom_file(Session&, std::string_view, bool) {}
void offer_env_lines(Session& session) {
  // The offered lines are the last use of these flags in a package.
  session.state.root_chosen = false;
  session.state.temp_chosen = false;
}
void offer_glob(Session&) {}
void close_autoexec(Session&) {}

}  // namespace install

#include "install/list_file.h"

#include <fcntl.h>

#include "install/messages.h"
#include "runtime/file_system.h"

namespace install {

void build_list(Session& session, std::string_view path) {
  session.state.diskette = 1;
  session.ui.alert("Opening list \"" + std::string(path) + "\"...", 2);
  int fd = rt::open_file(path, O_RDONLY);
  if (fd >= 0) rt::close_fd(fd);
}

void add_set(Session&, char, char) {}

void replace_entry(Session&, char, std::string_view, char) {}

bool copyable(Session&, char, std::string_view) { return false; }

void files_select(Session&, char) {}

void options_form(Session&, const std::vector<OptionLine>&) {}

}  // namespace install

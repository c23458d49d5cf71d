#pragma once
// The option form of the `options` statement and the file form of `select`
// and of the free-space question, over the loaded list.
#include <cstdint>
#include <string>
#include <vector>

#include "install/session.h"
#include "runtime/file_system.h"

namespace install {

struct OptionLine {
  int variable = 0;  // 1 (A) to 26 (Z)
  std::string text;
};

// The free space and cluster size of the root's drive; "Bad ROOTDIR" and
// status 1 when the drive cannot be asked.
rt::DiskSpace root_disk_space(Session& session);
// Its free bytes.
std::int64_t available_bytes(Session& session);

// "Space  required: R  available: A  remaining: A-R".
std::string space_line(std::int64_t required, std::int64_t available);

// The option form: stores 1 or 0 in each option's variable. More options
// than the screen has room for (lines - 14) is fatal.
void options_form(Session& session, const std::vector<OptionLine>& options);

// The file form for one set; the choices stay in the entries' working sets.
// The list is left sorted by the names the form shows.
void files_select(Session& session, char set);

}  // namespace install

#pragma once
// Copying files from the diskettes. A plain copy of one file serves the
// script's `copy PATH` until the full copying steps (sets, diskette
// changes, dates, compressed files) are added.
#include <string_view>

#include "install/session.h"

namespace install {

// Copies the selected files of a set; true when every file copied.
bool copy_set(Session& session, char set);
// Copies one list path ("source" or "source=destination"); true on
// success, false after the failure was reported in the message window.
bool copy_file(Session& session, std::string_view list_path);
// Source and destination of a list path: the source on the installation
// drive, a destination without a drive or leading separator under the root.
struct SplitPath {
  std::string source;
  std::string destination;
};
SplitPath split_list_path(Session& session, std::string_view list_path);

}  // namespace install

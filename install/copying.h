#pragma once
// Copying files from the diskettes: the selected files of a set, or one
// file named by the script or by the glob placement.
#include <optional>
#include <string>
#include <string_view>

#include "install/session.h"

namespace install {

// How one file is copied.
struct CopyFlags {
  // An existing destination as new as the source is kept (unless -f);
  // without it the user is asked before it is overwritten.
  bool date_test = false;
  // The file is appended to the destination.
  bool append_mode = false;
  // 0 for a plain file; "$", "1" or "9" for a compressed one; "!" for a
  // compressed front-coded line list.
  char compression = 0;
};

// Copies the selected files of a set; true when every file copied.
bool copy_set(Session& session, char set);

// Copies one file. Without a destination the source is a list path
// ("source" or "source=destination", see split_list_path). True on success,
// also when the file was skipped as up to date or after a failure to create
// the destination that was already reported; false when the copy failed or
// the user refused to overwrite.
bool copy_file(Session& session, std::string_view source, const CopyFlags& flags = {},
               const std::optional<std::string>& destination = std::nullopt);

// Source and destination of a list path: the source on the installation
// drive, a destination without a drive or leading separator under the root,
// a destination under the `binaries` prefix moved to its directory.
struct SplitPath {
  std::string source;
  std::string destination;
};
SplitPath split_list_path(Session& session, std::string_view list_path);

// "Please insert diskette #N" and waits; N becomes the current diskette.
void ask_diskette(Session& session, int number);

}  // namespace install

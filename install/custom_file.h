#pragma once
// Customized and configured files: a text file copied from the diskette or
// the target into place, its template codes expanded or left as they are.
#include <string_view>

#include "install/session.h"

namespace install {

// `customize` (raw false: each line's template codes expanded) and
// `configure1` to `configure3` (raw true: lines copied unchanged). The value
// is a source path, a tab and a destination path. The new content is
// written to "$$tmp$$" and put in place by one rename, so a failure on the
// way leaves the old file whole.
void copy_custom_file(Session& session, std::string_view value, bool raw);

}  // namespace install

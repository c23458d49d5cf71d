// Kept apart from the screen layer's headers: curses.h declares a `screen`
// of its own.
#include "install/pending_input.h"

#include <curses.h>

namespace install {

void drop_pending_input() { flushinp(); }

}  // namespace install

#pragma once

namespace install {

// Drops the keys curses holds back, among them the failed read of a key
// wait that a signal broke: curses keeps it as a pending "key" that would
// end the next box at once as if input had closed.
void drop_pending_input();

}  // namespace install

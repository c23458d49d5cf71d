#pragma once
// The key loop of every form: each key goes first to the current field
// (an input edits, other fields look in their own key table), then to the
// table all fields share, then to the buttons' hot-keys; a key nobody takes
// is handed back.
#include "install/screen/field.h"

namespace screen {

class Window;

// Runs the loop until a next field of none; current comes in as the field
// the cursor starts on and goes out as the field it ended on. Gives the
// last key.
int drive_form(Window& window, Ring& ring, int& current);

// The editing of an input field: enter_input when the cursor comes in,
// edit_input for a key (true when the field took it), leave_input when the
// cursor goes (copies the text without trailing blanks into the bound
// buffer).
void enter_input(Field& field);
bool edit_input(Field& field, int key);
void leave_input(Field& field);
// The copy into the bound buffer alone, for a loop that ends on the field.
void store_input(Field& field);

}  // namespace screen

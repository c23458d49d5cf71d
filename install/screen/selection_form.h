#pragma once
// The installer's two selection forms: the option form (a window sized to
// its items) and the file form (the whole screen, paged). Both show a
// heading, the buttons " All ", " Default ", " None " and " Continue ", one
// line per item and the space line, all taken from the model and redrawn
// from it after every change.
#include "install/screen/screen.h"
#include "install/screen/selection_model.h"

namespace screen {

// Runs the form until the user continues (the button, c, C or Alt-C); the
// screen under it is put back. Gives 0, or kBoxFailed when the form could
// not be made.
int selection_form(Screen& screen, int style, const SelectionLayout& layout, SelectionModel& model);

}  // namespace screen

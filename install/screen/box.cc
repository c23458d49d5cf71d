/*
 * Sizes, draws and clears away a box's window, taking over the ring of fields from the layout it
 * is given.
 */
#include "install/screen/box.h"

#include <algorithm>

#include "install/screen/dialogs.h"

namespace screen {

Box::Box(Screen& screen, Layout& layout, int content_width, int margin, int extra_rows, int min_width)
    : screen_(screen), ring_(std::move(layout.ring)), text_rows_(layout.height) {
  close_alert(screen);
  int height = layout.height + 2 + extra_rows;
  int width = std::max(content_width + 2 * margin, min_width);
  window_ = Window::centred(screen, height, width);
}

Box::~Box() {
  // The window goes first, so that show() puts out the screen without it; after keep() nothing is
  // left to reset.
  window_.reset();
  screen_.show();
}

void Box::draw(int current) {
  window_->fill(screen_.normal());
  window_->frame(screen_.normal());
  draw_ring(*window_, ring_, current);
  window_->hide_cursor();
  window_->show();
}

}  // namespace screen

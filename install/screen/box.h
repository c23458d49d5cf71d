#pragma once
// The skeleton every box follows: it is sized from its laid-out text (and
// takes away a box an earlier alert left), drawn, driven by keys until a
// result, and cleaned up (what was under it put back) when it goes.
#include <memory>

#include "install/screen/field.h"
#include "install/screen/markup.h"
#include "install/screen/window.h"

namespace screen {

class Box {
 public:
  // A centred box of the content's size plus the margins, the frame and
  // extra_rows below the text, at least min_width wide.
  Box(Screen& screen, Layout& layout, int content_width, int margin, int extra_rows, int min_width);
  ~Box();
  Box(const Box&) = delete;
  Box& operator=(const Box&) = delete;

  Window& window() { return *window_; }
  Ring& ring() { return ring_; }
  int text_rows() const { return text_rows_; }
  void draw(int current);
  // Leaves the box on the screen: the window outlives the box.
  std::unique_ptr<Window> keep() { return std::move(window_); }

 private:
  Screen& screen_;
  Ring ring_;
  int text_rows_;
  std::unique_ptr<Window> window_;
};

}  // namespace screen

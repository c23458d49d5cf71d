#pragma once
// A rectangle of the screen that boxes and forms draw in. Everything is
// clipped to the window and to the screen, so a box larger than the
// terminal is cut instead of drawn outside. A window made with save_under
// puts back what was under it when it goes.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "install/screen/screen.h"

namespace screen {

class Window {
 public:
  Window(Screen& screen, int top, int left, int height, int width, bool save_under = true);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // A window centred on the screen (its top left corner never above or left
  // of the screen's).
  static std::unique_ptr<Window> centred(Screen& screen, int height, int width);

  Screen& screen() { return screen_; }
  int top() const { return top_; }
  int left() const { return left_; }
  int height() const { return height_; }
  int width() const { return width_; }

  void fill(Attr attr);
  void put(int row, int column, std::u32string_view text, Attr attr);
  void put(int row, int column, const std::string& utf8, Attr attr);
  // Changes the attribute of cells already drawn.
  void paint(int row, int column, int count, Attr attr);
  // A single-line frame around the window's edge.
  void frame(Attr attr);
  // Moves rows first+1..last up by one and blanks row last.
  void scroll_up(int first, int last, Attr attr);
  // Places the terminal cursor in the window and shows it, or hides it.
  void place_cursor(int row, int column);
  void hide_cursor();
  void show() { screen_.show(); }

 private:
  bool visible(int row, int column) const;
  Screen& screen_;
  int top_;
  int left_;
  int height_;
  int width_;
  bool saved_;
  std::vector<Cell> under_;  // the clipped rectangle, row by row
};

// The framed window in which copying reports its progress: rows 5 to
// (screen lines - 6). Each line goes on the current line from column 3; on
// the last line inside the frame the window scrolls instead of moving on.
class MessageWindow {
 public:
  explicit MessageWindow(Screen& screen);
  void clear();
  void scrollmsg(const std::string& text);
  // The same in the highlighted (intense) attribute.
  void failmsg(const std::string& text);
  Window& window() { return window_; }

 private:
  void write(const std::string& text, Attr attr);
  Window window_;
  int current_ = 1;
};

}  // namespace screen

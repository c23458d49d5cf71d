/*
 * Draws text, frames and attributes into a rectangle of the screen's shared cell grid. Coordinates
 * are relative to the window, and drawing tests each cell with visible() and drops those outside,
 * so callers need not clip. Drawing changes the grid only; show() is a separate call. A window
 * that saved the cells under it writes them back on destruction, so overlapping ones must go in
 * reverse order of creation. MessageWindow builds a scrolling log on top of this.
 */
#include "install/screen/window.h"

#include <algorithm>

#include "install/screen/text_cells.h"

namespace screen {

namespace {
constexpr char32_t kHorizontal = U'\u2500';
constexpr char32_t kVertical = U'\u2502';
constexpr char32_t kTopLeft = U'\u250C';
constexpr char32_t kTopRight = U'\u2510';
constexpr char32_t kBottomLeft = U'\u2514';
constexpr char32_t kBottomRight = U'\u2518';
}  // namespace

Window::Window(Screen& screen, int top, int left, int height, int width, bool save_under)
    : screen_(screen),
      top_(top),
      left_(left),
      height_(std::max(height, 0)),
      width_(std::max(width, 0)),
      saved_(save_under) {
  if (!saved_) return;
  const Grid& grid = screen_.grid();
  for (int row = 0; row < height_; ++row)
    for (int column = 0; column < width_; ++column)
      if (grid.contains(top_ + row, left_ + column))
        under_.push_back(grid.at(top_ + row, left_ + column));
}

Window::~Window() {
  if (!saved_) return;
  Grid& grid = screen_.grid();
  // Walks the cells in the constructor's order, so under_[next] belongs to the cell at hand; the
  // grid must have kept its size since then.
  std::size_t next = 0;
  for (int row = 0; row < height_; ++row)
    for (int column = 0; column < width_; ++column)
      if (grid.contains(top_ + row, left_ + column))
        grid.at(top_ + row, left_ + column) = under_[next++];
}

std::unique_ptr<Window> Window::centred(Screen& screen, int height, int width) {
  // With 25 lines and a height of 10 the top is 7; a window taller than the screen starts at 0 and
  // is cut at the bottom.
  int top = std::max(0, (screen.lines() - height) / 2);
  int left = std::max(0, (screen.columns() - width) / 2);
  return std::make_unique<Window>(screen, top, left, height, width);
}

bool Window::visible(int row, int column) const {
  return row >= 0 && row < height_ && column >= 0 && column < width_ &&
         screen_.grid().contains(top_ + row, left_ + column);
}

void Window::fill(Attr attr) {
  for (int row = 0; row < height_; ++row)
    for (int column = 0; column < width_; ++column)
      if (visible(row, column)) screen_.grid().at(top_ + row, left_ + column) = Cell{U' ', attr};
}

void Window::put(int row, int column, std::u32string_view text, Attr attr) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    int c = column + static_cast<int>(i);
    // A negative column drops the first characters; the rest keep their places.
    if (visible(row, c)) screen_.grid().at(top_ + row, left_ + c) = Cell{text[i], attr};
  }
}

void Window::put(int row, int column, const std::string& utf8, Attr attr) {
  put(row, column, to_cells(utf8), attr);
}

void Window::paint(int row, int column, int count, Attr attr) {
  for (int c = column; c < column + count; ++c)
    if (visible(row, c)) screen_.grid().at(top_ + row, left_ + c).attr = attr;
}

void Window::frame(Attr attr) {
  // A smaller window has no room for opposite corners, and a negative width_ - 2 would become a
  // huge length when cast.
  if (height_ < 2 || width_ < 2) return;
  std::u32string middle(static_cast<std::size_t>(width_ - 2), kHorizontal);
  put(0, 0, std::u32string(1, kTopLeft) + middle + kTopRight, attr);
  put(height_ - 1, 0, std::u32string(1, kBottomLeft) + middle + kBottomRight, attr);
  for (int row = 1; row < height_ - 1; ++row) {
    put(row, 0, std::u32string(1, kVertical), attr);
    put(row, width_ - 1, std::u32string(1, kVertical), attr);
  }
}

void Window::scroll_up(int first, int last, Attr attr) {
  // Runs from the top down so that each row is read before it is overwritten. Whole rows move,
  // frame columns included, and the last is blanked from edge to edge, so a framed window must be
  // framed again afterwards.
  for (int row = first; row < last; ++row)
    for (int column = 0; column < width_; ++column)
      if (visible(row, column) && visible(row + 1, column))
        screen_.grid().at(top_ + row, left_ + column) =
            screen_.grid().at(top_ + row + 1, left_ + column);
  put(last, 0, std::u32string(static_cast<std::size_t>(width_), U' '), attr);
}

void Window::place_cursor(int row, int column) {
  Cursor& cursor = screen_.cursor();
  if (!visible(row, column)) {
    cursor.visible = false;
    return;
  }
  cursor = Cursor{top_ + row, left_ + column, true};
}

void Window::hide_cursor() { screen_.cursor().visible = false; }

// On 25 lines the window is 15 high and covers rows 5 to 19.
MessageWindow::MessageWindow(Screen& screen)
    : window_(screen, 5, 0, screen.lines() - 10, screen.columns(), false) {}

void MessageWindow::clear() {
  window_.fill(window_.screen().normal());
  window_.frame(window_.screen().normal());
  current_ = 1;
}

void MessageWindow::write(const std::string& text, Attr attr) {
  // The last row inside the frame, 13 in a window 15 high; below 1 there is no room for text.
  int last = window_.height() - 2;
  if (last >= 1) {
    std::u32string line = to_cells(text);
    // A width of 80 leaves 74 characters, columns 3 to 76.
    std::size_t room = static_cast<std::size_t>(std::max(window_.width() - 6, 0));
    if (line.size() > room) line.resize(room);
    // Clear to the frame, so a shorter line leaves nothing of a longer one.
    window_.put(current_, 1, std::u32string(static_cast<std::size_t>(std::max(window_.width() - 2, 0)), U' '),
                window_.screen().normal());
    window_.put(current_, 3, line, attr);
    // After a write on the last row the text moves up at once, so that row is blank again for the
    // next message and current_ stays.
    if (current_ < last)
      ++current_;
    else
      window_.scroll_up(1, last, window_.screen().normal());
  }
  window_.frame(window_.screen().normal());
  window_.show();
}

void MessageWindow::scrollmsg(const std::string& text) { write(text, window_.screen().normal()); }

void MessageWindow::failmsg(const std::string& text) { write(text, window_.screen().intense()); }

}  // namespace screen

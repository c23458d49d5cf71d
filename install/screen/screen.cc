/*
 * Keeps the grid and cursor that windows draw into and passes them to the backend, so a change
 * reaches the terminal only on a show, repaint or resume. Key waits also go through here, which
 * hides interrupts and closed input from callers. The text dumps read the grid alone.
 */
#include "install/screen/screen.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

#include "install/screen/keys.h"
#include "install/screen/text_cells.h"
#include "install/screen/window.h"

namespace screen {

// Sizes below 1 are raised to 1, so at least one cell exists.
Grid::Grid(int lines, int columns)
    : lines_(lines < 1 ? 1 : lines),
      columns_(columns < 1 ? 1 : columns),
      cells_(static_cast<std::size_t>(lines_) * static_cast<std::size_t>(columns_)) {}

Screen::Screen(std::unique_ptr<Backend> backend, int lines, int columns)
    : backend_(std::move(backend)), grid_(lines, columns) {
  // Sized from the grid, not the arguments, which the grid may have raised.
  standard_ = std::make_unique<Window>(*this, 0, 0, grid_.lines(), grid_.columns(), false);
}

// Members are destroyed in reverse order of declaration, so without the explicit reset kept_alert
// would outlive the grid.
Screen::~Screen() {
  // The kept box puts back the cells under it, so it goes while the grid is
  // still there.
  kept_alert.reset();
  standard_.reset();
  shut_down();
}

void Screen::show() { backend_->show(grid_, cursor_); }

void Screen::repaint() { backend_->repaint(grid_, cursor_); }

int Screen::read_key() {
  for (;;) {
    int key = backend_->read_key();
    // The caller never sees an interrupt; the wait starts again after the hook.
    if (key == kKeyInterrupted) {
      if (on_interrupt) on_interrupt();
      continue;
    }
    // std::exit does not destroy the callers' local objects, so the terminal is put back
    // explicitly first.
    if (key == kKeyNone) {
      if (on_input_closed) on_input_closed();
      shut_down();
      std::exit(1);
    }
    return key;
  }
}

void Screen::pause(int seconds) {
  if (seconds > 0) backend_->pause(seconds);
}

void Screen::suspend() { backend_->suspend(grid_.lines() - 1); }

void Screen::resume() { backend_->resume(grid_, cursor_); }

// The flag is set before the backend call, so the destructor's call does nothing after an earlier
// one.
void Screen::shut_down() {
  if (down_) return;
  down_ = true;
  backend_->shut_down();
}

std::string grid_text(const Grid& grid) {
  std::string out;
  for (int row = 0; row < grid.lines(); ++row) {
    std::u32string line;
    for (int column = 0; column < grid.columns(); ++column) line += grid.at(row, column).ch;
    out += to_utf8(trim_right(line));
    out += '\n';
  }
  return out;
}

std::string Screen::dump() const { return grid_text(grid_); }

std::string Screen::dump_attributes() const {
  std::string out;
  for (int row = 0; row < grid_.lines(); ++row) {
    for (int column = 0; column < grid_.columns(); ++column) {
      Attr a = grid_.at(row, column).attr;
      // With the normal attribute 0x07, intense is 0x0F and reverse is 0x70.
      out += a == normal()     ? '.'
             : a == intense()  ? '!'
             : a == kInputAttr ? 'f'
             : a == reverse()  ? 'r'
                               : '?';
    }
    out += '\n';
  }
  return out;
}

int size_from_environment(int terminal_value, const char* variable) {
  const char* text = std::getenv(variable);
  if (text == nullptr) return terminal_value;
  int value = 0;
  const char* end = text + std::strlen(text);
  auto [stop, error] = std::from_chars(text, end, value);
  // The whole value must be a number in range: "80x", " 80", an empty value and one too large for
  // an int all fall back to the terminal's value.
  if (error != std::errc() || stop != end || value < 1) return terminal_value;
  return value;
}

}  // namespace screen

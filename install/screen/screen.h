#pragma once
// The screen context: a grid of character cells with PC attributes, drawn
// through a backend (the terminal, or a recording fake for tests). Windows
// draw into the grid; show() hands it to the backend.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace screen {

// A PC text attribute: foreground in bits 0-2, intensity bit 3, background
// in bits 4-6, blink bit 7.
using Attr = std::uint8_t;
inline constexpr Attr kIntensity = 0x08;
inline constexpr Attr kBlink = 0x80;
inline constexpr Attr kInputAttr = 0x03;  // cyan on black, whatever the colours
// The terminal's default colours stand for this attribute.
inline constexpr Attr kNormalAttr = 0x07;

// Foreground and background swapped, intensity and blink cleared.
constexpr Attr reverse_of(Attr a) {
  return static_cast<Attr>(((a & 0x07) << 4) | ((a >> 4) & 0x07));
}

struct Cell {
  char32_t ch = U' ';
  Attr attr = kNormalAttr;
  bool operator==(const Cell&) const = default;
};

struct Cursor {
  int row = 0;
  int column = 0;
  bool visible = false;
};

class Grid {
 public:
  Grid(int lines, int columns);
  int lines() const { return lines_; }
  int columns() const { return columns_; }
  bool contains(int row, int column) const {
    return row >= 0 && row < lines_ && column >= 0 && column < columns_;
  }
  Cell& at(int row, int column) { return cells_[index(row, column)]; }
  const Cell& at(int row, int column) const { return cells_[index(row, column)]; }

 private:
  std::size_t index(int row, int column) const {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
           static_cast<std::size_t>(column);
  }
  int lines_;
  int columns_;
  std::vector<Cell> cells_;
};

// The grid as text, one line per row, trailing blanks dropped.
std::string grid_text(const Grid& grid);

// What the screen needs from a terminal.
class Backend {
 public:
  virtual ~Backend() = default;
  // Puts the grid on the terminal (only what changed needs to go out).
  virtual void show(const Grid& grid, const Cursor& cursor) = 0;
  // Redraws everything, for a terminal whose contents are not known.
  virtual void repaint(const Grid& grid, const Cursor& cursor) = 0;
  // Waits for one key and gives its PC code, kKeyNone when input is closed,
  // kKeyInterrupted when a signal broke the wait.
  virtual int read_key() = 0;
  // Keeps the screen as it is for that many seconds.
  virtual void pause(int seconds) = 0;
  // Cursor to the last line, terminal back to its normal modes.
  virtual void suspend(int last_line) = 0;
  virtual void resume(const Grid& grid, const Cursor& cursor) = 0;
  // Cursor shown, screen cleared, terminal back to its normal modes.
  virtual void shut_down() = 0;
};

class Window;

class Screen {
 public:
  Screen(std::unique_ptr<Backend> backend, int lines, int columns);
  ~Screen();
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  int lines() const { return grid_.lines(); }
  int columns() const { return grid_.columns(); }
  Attr normal() const { return kNormalAttr; }
  Attr intense() const { return normal() | kIntensity; }
  Attr reverse() const { return reverse_of(normal()); }

  // The whole screen; it saves nothing under it.
  Window& standard() { return *standard_; }

  Grid& grid() { return grid_; }
  const Grid& grid() const { return grid_; }
  Cursor& cursor() { return cursor_; }

  // Hands the grid to the terminal.
  void show();
  // Repaints the whole terminal from the grid.
  void repaint();
  // One key; see the hooks below for closed input and interrupts.
  int read_key();
  void pause(int seconds);
  // Around a child program that uses the terminal.
  void suspend();
  void resume();
  // At the end: cursor shown, screen cleared. Safe to call twice.
  void shut_down();

  // The screen as text, one line per row, trailing blanks dropped.
  std::string dump() const;
  // One character per cell for its attribute: '.' normal, '!' intense,
  // 'f' input, 'r' reverse, '?' any other.
  std::string dump_attributes() const;

  // Called when a box cannot be made, with "Out of memory" and the routine's
  // name ("alert", "yesno", "question"). The installer's fatal report goes
  // here; without a hook the box just returns its failure value.
  std::function<void(const std::string& message, const std::string& place)> on_fatal;
  // Called when a signal broke a key wait (the installer asks its interrupt
  // question there, outside the signal handler); the wait then goes on.
  std::function<void()> on_interrupt;
  // Called when input is closed while a key is awaited. It must not return
  // normally (the default shuts the screen down and exits with status 1).
  std::function<void()> on_input_closed;

  // A box left on the screen by alert with a negative time.
  std::unique_ptr<Window> kept_alert;

 private:
  std::unique_ptr<Backend> backend_;
  Grid grid_;
  Cursor cursor_;
  std::unique_ptr<Window> standard_;
  bool down_ = false;
};

// The screen size from one source: the terminal's value, then the
// environment variable's when it holds a number of at least 1.
int size_from_environment(int terminal_value, const char* variable);

struct StartResult {
  std::unique_ptr<Screen> screen;
  std::string error;  // the message when screen is empty
};
// Starts the screen on the terminal named by TERM.
StartResult start_terminal();
// The same, but on failure writes the message and a line feed to standard
// error and ends the program with exit status 1.
std::unique_ptr<Screen> start_or_exit();

}  // namespace screen

#pragma once
// The only place that talks to ncurses. Its headers declare a global
// `struct screen` and macros such as `lines` and `columns`, which clash
// with the layer's own names, so nothing here includes the layer's headers
// and no layer header includes curses.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace curses_terminal {

// Keypad keys, as curses reports them.
enum class Pad {
  // (Capitalised: terminfo defines macros named like the lower-case words.)
  Unknown, Up, Down, Left, Right, Home, End, Insert, Erase, PageUp, PageDown,
  F1, F2, BackTab, Backspace, Enter, Resize
};

struct Event {
  enum Kind { character, keypad, timed_out, interrupted, failed, closed } kind = closed;
  char32_t ch = 0;
  Pad pad = Pad::Unknown;
  int code = 0;  // the curses code of a keypad key
};

enum class Start { ok, unknown_terminal, no_terminal, no_memory };

class Terminal {
 public:
  // Starts curses on the terminal named term (keys one at a time, no echo,
  // keypad on, Escape delay short).
  static Start open(const char* term, std::unique_ptr<Terminal>& out);
  ~Terminal();

  int lines() const;
  int columns() const;
  bool utf8() const { return utf8_; }
  bool colour() const { return colour_; }

  // One cell with a PC attribute byte; `normal` is the attribute that
  // stands for the terminal's own colours.
  void put(int row, int column, char32_t ch, std::uint8_t attr, std::uint8_t normal);
  void place_cursor(bool visible, int row, int column);
  void refresh(bool everything);
  // Waits for a key (timeout_ms < 0: without limit).
  Event next(int timeout_ms);
  void push_back(const Event& event);
  void suspend(int last_line);
  void resume();
  void shut_down();

 private:
  Terminal() = default;
  short pair_of(int foreground, int background);
  struct Handle;
  Handle* handle_ = nullptr;
  bool utf8_ = false;
  bool colour_ = false;
  bool down_ = false;
  std::map<int, short> pairs_;
};

}  // namespace curses_terminal

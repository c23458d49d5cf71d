#include "install/screen/curses_backend.h"

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "install/screen/keys.h"

namespace screen {

namespace {

using curses_terminal::Event;
using curses_terminal::Pad;

struct PadRow {
  Pad pad;
  int key;
};

constexpr PadRow kPadKeys[] = {
    {Pad::Up, kKeyUp},           {Pad::Down, kKeyDown},         {Pad::Left, kKeyLeft},
    {Pad::Right, kKeyRight},     {Pad::Home, kKeyHome},         {Pad::End, kKeyEnd},
    {Pad::Insert, kKeyInsert},   {Pad::Erase, kKeyDelete},      {Pad::PageUp, kKeyPageUp},
    {Pad::PageDown, kKeyPageDown}, {Pad::F1, kKeyF1},          {Pad::F2, kKeyF2},
    {Pad::BackTab, kKeyShiftTab}, {Pad::Backspace, kKeyBackspace}, {Pad::Enter, kKeyEnter},
};

// Waits this long after an Escape for the letter of an Alt combination.
constexpr int kAltWaitMilliseconds = 40;
// Failed reads in a row that count as closed input.
constexpr int kMostFailedReads = 1000;

}  // namespace

int pc_key(Pad pad) {
  for (const PadRow& row : kPadKeys)
    if (row.pad == pad) return row.key;
  // Resize and Unknown have no row, so they end here and read_key waits on.
  return kKeyNone;
}

CursesBackend::CursesBackend(std::unique_ptr<curses_terminal::Terminal> terminal)
    : terminal_(std::move(terminal)) {}

void CursesBackend::draw(const Grid& grid, const Cursor& cursor, bool everything) {
  // Only the address is kept, so the grid must stay alive as long as read_key may repaint it.
  last_grid_ = &grid;
  last_cursor_ = cursor;
  for (int row = 0; row < grid.lines(); ++row)
    for (int column = 0; column < grid.columns(); ++column) {
      const Cell& cell = grid.at(row, column);
      terminal_->put(row, column, cell.ch, cell.attr, kNormalAttr);
    }
  // Placed after the cells, because writing a cell moves the curses position.
  terminal_->place_cursor(cursor.visible, cursor.row, cursor.column);
  terminal_->refresh(everything);
}

void CursesBackend::show(const Grid& grid, const Cursor& cursor) { draw(grid, cursor, false); }

void CursesBackend::repaint(const Grid& grid, const Cursor& cursor) { draw(grid, cursor, true); }

int CursesBackend::read_key() {
  // Counted within one call; the next call starts again from zero.
  int failures = 0;
  for (;;) {
    Event event = terminal_->next(-1);
    switch (event.kind) {
      case Event::closed:
      case Event::timed_out:
        return kKeyNone;
      case Event::interrupted:
        return kKeyInterrupted;
      case Event::failed:
        // A read that keeps failing without a reason would spin.
        if (++failures > kMostFailedReads) return kKeyNone;
        continue;
      case Event::keypad: {
        // There is no grid to repaint before the first draw.
        if (event.pad == Pad::Resize && last_grid_ != nullptr) repaint(*last_grid_, last_cursor_);
        int key = pc_key(event.pad);
        if (key != kKeyNone) return key;
        continue;  // a key the table does not know
      }
      case Event::character:
        break;
    }
    if (event.ch == 0x7F) return kKeyBackspace;
    if (event.ch != static_cast<char32_t>(kKeyEscape)) return key_of_char(event.ch);
    // Alt with a letter arrives as Escape and the letter.
    Event next = terminal_->next(kAltWaitMilliseconds);
    // Escape and a letter with an Alt code, arriving within the wait, become one key.
    if (next.kind == Event::character && next.ch < 0x80 && alt_key(static_cast<int>(next.ch)) != 0)
      return alt_key(static_cast<int>(next.ch));
    // Anything else goes back to be read by the next call, and Escape is reported alone. After a
    // timeout there is nothing to return.
    terminal_->push_back(next);
    return kKeyEscape;
  }
}

void CursesBackend::pause(int seconds) { std::this_thread::sleep_for(std::chrono::seconds(seconds)); }

void CursesBackend::suspend(int last_line) { terminal_->suspend(last_line); }

void CursesBackend::resume(const Grid& grid, const Cursor& cursor) {
  terminal_->resume();
  // A full repaint, since other output may have overwritten the screen while curses was suspended.
  repaint(grid, cursor);
}

void CursesBackend::shut_down() { terminal_->shut_down(); }

namespace {

std::string unknown_terminal(const char* term) {
  return std::string("Unknown terminal \"") + (term == nullptr ? "" : term) + "\".";
}

}  // namespace

StartResult start_terminal() {
  StartResult result;
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') {
    result.error = unknown_terminal(term);
    return result;
  }
  // Taken before curses starts, which writes the terminal's size into them.
  int lines_set = size_from_environment(0, "LINES");
  int columns_set = size_from_environment(0, "COLUMNS");
  try {
    std::unique_ptr<curses_terminal::Terminal> terminal;
    switch (curses_terminal::Terminal::open(term, terminal)) {
      case curses_terminal::Start::unknown_terminal:
        result.error = unknown_terminal(term);
        return result;
      case curses_terminal::Start::no_terminal:
        result.error = "Standard input is not a terminal.";
        return result;
      case curses_terminal::Start::no_memory:
        result.error = "Failed to allocate required memory.";
        return result;
      case curses_terminal::Start::ok:
        break;
    }
    int lines = lines_set > 0 ? lines_set : terminal->lines();
    int columns = columns_set > 0 ? columns_set : terminal->columns();
    result.screen = std::make_unique<Screen>(std::make_unique<CursesBackend>(std::move(terminal)), lines, columns);
  } catch (const std::bad_alloc&) {
    result.screen.reset();
    result.error = "Failed to allocate required memory.";
  }
  return result;
}

std::unique_ptr<Screen> start_or_exit() {
  StartResult result = start_terminal();
  if (!result.screen) {
    // Without a screen no curses session is open, so plain output is readable here.
    std::cerr << result.error << '\n';
    std::exit(1);
  }
  return std::move(result.screen);
}

}  // namespace screen

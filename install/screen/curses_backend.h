#pragma once
// The screen's backend on a real terminal (through curses_terminal).
#include <memory>

#include "install/screen/curses_terminal.h"
#include "install/screen/screen.h"

namespace screen {

class CursesBackend : public Backend {
 public:
  explicit CursesBackend(std::unique_ptr<curses_terminal::Terminal> terminal);
  void show(const Grid& grid, const Cursor& cursor) override;
  void repaint(const Grid& grid, const Cursor& cursor) override;
  int read_key() override;
  void pause(int seconds) override;
  void suspend(int last_line) override;
  void resume(const Grid& grid, const Cursor& cursor) override;
  void shut_down() override;

 private:
  void draw(const Grid& grid, const Cursor& cursor, bool everything);
  std::unique_ptr<curses_terminal::Terminal> terminal_;
  const Grid* last_grid_ = nullptr;
  Cursor last_cursor_;
};

// The PC key code of a keypad key, or kKeyNone for one the table lacks.
int pc_key(curses_terminal::Pad pad);

}  // namespace screen

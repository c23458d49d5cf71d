#pragma once
// A terminal for tests: keys come from a list, every shown grid is kept as
// text, pauses are recorded instead of slept.
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "install/screen/screen.h"

namespace screen {

class FakeBackend : public Backend {
 public:
  struct Record {
    std::deque<int> keys;
    std::vector<std::string> frames;  // the grid as text at each show
    std::vector<std::string> waits;   // the frame on show at each key wait
    std::vector<int> pauses;
    int suspends = 0;
    int resumes = 0;
    bool shut = false;
    Cursor cursor;  // at the last show
    bool keep_frames = true;  // off: frames and waits stay empty (fuzzing)
  };

  explicit FakeBackend(std::shared_ptr<Record> record) : record_(std::move(record)) {}
  void show(const Grid& grid, const Cursor& cursor) override;
  void repaint(const Grid& grid, const Cursor& cursor) override { show(grid, cursor); }
  // The next key of the list; kKeyNone when the list is used up.
  int read_key() override;
  void pause(int seconds) override { record_->pauses.push_back(seconds); }
  void suspend(int) override { ++record_->suspends; }
  void resume(const Grid& grid, const Cursor& cursor) override {
    ++record_->resumes;
    show(grid, cursor);
  }
  void shut_down() override { record_->shut = true; }

 private:
  std::shared_ptr<Record> record_;
};

}  // namespace screen

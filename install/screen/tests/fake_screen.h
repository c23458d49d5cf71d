#pragma once
// A screen on the recording backend, with the keys a test types.
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "install/screen/dialogs.h"
#include "install/screen/fake_backend.h"

namespace screen_test {

struct OutOfKeys : std::runtime_error {
  OutOfKeys() : std::runtime_error("the test ran out of keys") {}
};

struct FakeScreen {
  explicit FakeScreen(int lines = 25, int columns = 80, std::vector<int> keys = {})
      : record(std::make_shared<screen::FakeBackend::Record>()),
        screen(std::make_unique<screen::FakeBackend>(record), lines, columns) {
    type(keys);
    screen.on_input_closed = [] { throw OutOfKeys(); };
  }
  void type(const std::vector<int>& keys) { record->keys.insert(record->keys.end(), keys.begin(), keys.end()); }
  void type_text(const std::string& text) {
    for (unsigned char c : text) record->keys.push_back(c);
  }
  // Rows first to last (inclusive) of a shown frame, trailing blanks
  // dropped: the last one, or with back 1 the one before (the last a box
  // showed before it went).
  std::string rows(int first, int last, std::size_t back = 0) const {
    std::size_t count = record->frames.size();
    return rows_of(count > back ? record->frames[count - 1 - back] : std::string(), first, last);
  }
  // Rows first to last of the frame shown at key wait number wait (from 0).
  std::string wait_rows(std::size_t wait, int first, int last) const {
    return rows_of(wait < record->waits.size() ? record->waits[wait] : std::string(), first, last);
  }
  static std::string rows_of(const std::string& frame, int first, int last) {
    std::string out;
    int row = 0;
    std::size_t start = 0;
    while (start < frame.size()) {
      std::size_t end = frame.find('\n', start);
      if (row >= first && row <= last) out += frame.substr(start, end - start + 1);
      start = end + 1;
      ++row;
    }
    return out;
  }

  std::shared_ptr<screen::FakeBackend::Record> record;
  screen::Screen screen;
};

}  // namespace screen_test

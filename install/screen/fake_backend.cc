/*
 * Logs, while keep_frames is on, the latest frame at each key wait before looking in the list, so
 * that even a wait that finds no key is recorded.
 */
#include "install/screen/fake_backend.h"

#include "install/screen/keys.h"

namespace screen {

void FakeBackend::show(const Grid& grid, const Cursor& cursor) {
  if (record_->keep_frames) record_->frames.push_back(grid_text(grid));
  record_->cursor = cursor;
}

int FakeBackend::read_key() {
  if (record_->keep_frames) record_->waits.push_back(record_->frames.empty() ? std::string() : record_->frames.back());
  if (record_->keys.empty()) return kKeyNone;
  int key = record_->keys.front();
  record_->keys.pop_front();
  return key;
}

}  // namespace screen

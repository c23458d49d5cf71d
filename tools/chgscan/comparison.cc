#include "comparison.h"

#include <algorithm>
#include <cstring>

#include "equal_run.h"

namespace chgscan {
namespace {

// Equal bytes seen before a run is handed to the two-thread comparison, and
// the least that is left of both files for it to be worth a thread.
constexpr std::int64_t kStreakBeforeThreads = std::int64_t{1} << 20;
constexpr std::int64_t kLeastForThreads = std::int64_t{8} << 20;

}  // namespace

bool Comparison::run() {
  while (skip_equal_bytes()) {
    if (!resolve_difference()) return changes_written_;
  }
  finish_at_end(first_offset_, second_offset_);
  return changes_written_;
}

// Advances over equal bytes; false when a file ended first, true at a mismatch.
bool Comparison::skip_equal_bytes() {
  std::int64_t streak = 0;
  for (;;) {
    auto a = first_.view(first_offset_, 1);
    auto b = second_.view(second_offset_, 1);
    std::size_t n = std::min(a.size(), b.size());
    if (n == 0) return false;
    std::size_t same = first_mismatch(a.data(), b.data(), n);
    first_offset_ += static_cast<std::int64_t>(same);
    second_offset_ += static_cast<std::int64_t>(same);
    if (same < n) return true;
    streak += static_cast<std::int64_t>(same);
    if (streak >= kStreakBeforeThreads && threads_work_) {
      streak = 0;
      skip_long_run();
    }
  }
}

// The rest of a long run of equal bytes, compared by two threads; the
// buffered walk goes on from where the run ends.
void Comparison::skip_long_run() {
  std::int64_t left = std::min(first_.current_size() - first_offset_, second_.current_size() - second_offset_);
  if (left < kLeastForThreads) return;
  std::int64_t run = equal_run({first_.descriptor(), first_offset_, first_.name()},
                               {second_.descriptor(), second_offset_, second_.name()}, left);
  if (run < 0) {
    threads_work_ = false;
    return;
  }
  first_offset_ += run;
  second_offset_ += run;
}

void Comparison::write(const Change& change) {
  changes_written_ = true;
  writer_.write(change, first_, second_);
}

// Searches window pairs from the current mismatch on. False when a file ended
// inside a window (the final change is then written), true when the inputs
// agree again and the walk goes on.
bool Comparison::resolve_difference() {
  std::int64_t first_start = first_offset_;
  std::int64_t second_start = second_offset_;
  for (;;) {
    // A window counts as full only when a byte follows it as well.
    auto first_window = first_.view(first_start, kFirstWindow + 1);
    if (first_window.size() < static_cast<std::size_t>(kFirstWindow + 1)) {
      finish_at_end(first_start, second_start);
      return false;
    }
    auto second_window = second_.view(second_start, kSecondWindow + 1);
    if (second_window.size() < static_cast<std::size_t>(kSecondWindow + 1)) {
      finish_at_end(first_start, second_start);
      return false;
    }

    auto agreement = search_.find(first_window, second_window);
    if (!agreement) {
      if (!pending()) {
        first_begin_ = first_start;
        second_begin_ = second_start;
      }
      first_pending_ += kFirstSearchSpan;
      second_pending_ += kSecondSearchSpan;
      first_start += kFirstSearchSpan;
      second_start += kSecondSearchSpan;
      continue;
    }

    std::int64_t i = agreement->first_offset;
    std::int64_t k = agreement->second_offset;
    if (!pending() && context_ == 0) {
      write(Change{first_start + 1, i, second_start + 1, k});
    } else {
      if (!pending()) {
        first_begin_ = first_start;
        second_begin_ = second_start;
      }
      std::int64_t width = std::min({context_, first_begin_, second_begin_});
      std::int64_t first_from = first_begin_ - width;
      std::int64_t second_from = second_begin_ - width;
      // A wide context may reach past the end of a file; the counts stop there.
      std::int64_t first_count = first_.count_from(first_from, first_pending_ + i + 2 * width);
      std::int64_t second_count = second_.count_from(second_from, second_pending_ + k + 2 * width);
      write(Change{first_from + 1, first_count, second_from + 1, second_count});
      first_pending_ = 0;
      second_pending_ = 0;
    }
    // The first byte of the matching run is taken as equal; the walk goes on
    // with the byte after it.
    first_offset_ = first_start + i + 1;
    second_offset_ = second_start + k + 1;
    return true;
  }
}

// One or both files ended; the offsets are those of the current bytes (the
// file size for a file at its end). Whatever is left differs.
void Comparison::finish_at_end(std::int64_t first_offset, std::int64_t second_offset) {
  std::int64_t width = 0;
  std::int64_t first_from = first_offset;
  std::int64_t second_from = second_offset;
  if (pending() || context_ > 0) {
    if (!pending()) {
      first_begin_ = first_offset;
      second_begin_ = second_offset;
    }
    width = std::min({context_, first_begin_, second_begin_});
    first_from = first_begin_ - width;
    second_from = second_begin_ - width;
  }
  constexpr std::int64_t kAll = INT64_MAX;
  std::int64_t first_count = first_.count_from(first_from, kAll);
  std::int64_t second_count = second_.count_from(second_from, kAll);
  if (first_count > width || second_count > width)
    write(Change{first_from + 1, first_count, second_from + 1, second_count});
  first_pending_ = 0;
  second_pending_ = 0;
}

}  // namespace chgscan

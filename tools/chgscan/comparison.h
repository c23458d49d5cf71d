#pragma once
// The walk through both inputs in step. At a mismatch two look-ahead windows
// are searched for the nearest place where the inputs agree again; a
// difference that finds none within the windows grows window by window
// until agreement is found or a file ends.
#include <cstdint>

#include "byte_source.h"
#include "change_writer.h"
#include "window_search.h"

namespace chgscan {

constexpr std::int64_t kDefaultContext = 3;  // width after -c without digits

class Comparison {
 public:
  Comparison(ByteSource& first, ByteSource& second, ChangeWriter& writer, std::int64_t context)
      : first_(first), second_(second), writer_(writer), context_(context) {}

  // Compares both inputs from their first bytes; true when a change was
  // written. Throws InputError (and whatever the writer's sink throws).
  bool run();

 private:
  bool skip_equal_bytes();
  void skip_long_run();
  bool resolve_difference();
  void finish_at_end(std::int64_t first_offset, std::int64_t second_offset);
  bool pending() const { return first_pending_ > 0; }
  void write(const Change& change);

  ByteSource& first_;
  ByteSource& second_;
  ChangeWriter& writer_;
  std::int64_t context_;
  AgreementSearch search_;

  // 0-based offsets of the current byte of each file.
  std::int64_t first_offset_ = 0;
  std::int64_t second_offset_ = 0;
  // A difference that is still growing: its bytes so far and where it began.
  std::int64_t first_pending_ = 0;
  std::int64_t second_pending_ = 0;
  std::int64_t first_begin_ = 0;
  std::int64_t second_begin_ = 0;
  bool changes_written_ = false;
  bool threads_work_ = true;  // false once the second thread could not be had
};

}  // namespace chgscan

/*
 * Decodes front-coded lines one byte at a time: in_record_ tells a count byte from a character,
 * and line_ and previous_ persist between calls, so a record may be split anywhere.
 */
#include "line_list.h"

namespace unshrink {

LineListDecoder::Status LineListDecoder::feed(const unsigned char* data, std::size_t size,
                                              std::string& lines) {
  for (std::size_t i = 0; i < size; ++i) {
    unsigned char c = data[i];
    if (!in_record_) {
      // The count may take in the whole previous line with its newline; for the first record only
      // 0 fits.
      if (c > previous_.size()) return Status::kBadCount;
      line_.assign(previous_, 0, c);
      in_record_ = true;
      continue;
    }
    if (c == '\n') {
      line_ += '\n';
      lines += line_;
      previous_.swap(line_);
      in_record_ = false;
      continue;
    }
    // One place is kept for the newline.
    if (line_.size() < kLineRoom - 1) line_ += static_cast<char>(c);
  }
  return Status::kOk;
}

}  // namespace unshrink

/*
 * Splits the source's chunks into lines. next() searches the buffer from pos_ and calls fill()
 * until a line feed or the end turns up.
 */
#include "tools/symrestore/line_reader.h"

namespace symrestore {

bool LineReader::fill() {
  if (at_end_) return false;
  buffer_.erase(0, pos_);
  pos_ = 0;
  char chunk[8192];
  long got = source_(chunk, sizeof chunk);
  if (got <= 0) {  // a read error ends the input like the end of the file
    at_end_ = true;
    return false;
  }
  buffer_.append(chunk, static_cast<std::size_t>(got));
  return true;
}

bool LineReader::next(std::string& line) {
  if (have_unread_) {
    have_unread_ = false;
    line = std::move(unread_);
    ++line_number_;
    return true;
  }
  std::size_t searched = pos_;
  std::size_t newline;
  while ((newline = buffer_.find('\n', searched)) == std::string::npos) {
    // With pos_ 100 and 150 bytes buffered this is 50; fill() drops the 100 consumed bytes, and
    // the search resumes at 50 without rescanning.
    searched = buffer_.size() - pos_;  // offset kept across the refill
    if (!fill()) break;
    searched += pos_;
  }
  if (newline == std::string::npos) {
    if (pos_ >= buffer_.size()) return false;
    line.assign(buffer_, pos_);
    pos_ = buffer_.size();
  } else {
    std::size_t end = newline;
    if (end > pos_ && buffer_[end - 1] == '\r') --end;
    line.assign(buffer_, pos_, end - pos_);
    line += '\n';
    pos_ = newline + 1;
  }
  ++line_number_;
  return true;
}

void LineReader::unread(std::string line) {
  // There is one slot, so a line must be read again before another is handed back.
  unread_ = std::move(line);
  have_unread_ = true;
  --line_number_;
}

}  // namespace symrestore

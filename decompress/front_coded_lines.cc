/*
 * Decodes records that may be cut anywhere between calls of feed: in_record_ tells whether a count
 * byte or text comes next, and line_ holds the unfinished line. After "abc" and its line feed,
 * count 2 with the text "x" gives "abx".
 */
#include "front_coded_lines.h"

#include <cstring>

namespace decompress {

void FrontCodedLines::append(const char* text, std::size_t size) {
  if (line_room_ != 0) {
    // One place is kept for the line feed.
    std::size_t room = line_room_ - 1 > line_.size() ? line_room_ - 1 - line_.size() : 0;
    if (size > room) size = room;
  }
  line_.append(text, size);
}

bool FrontCodedLines::feed(const unsigned char* data, std::size_t size, std::string& lines) {
  const char* next = reinterpret_cast<const char*>(data);
  const char* end = next + size;
  while (next < end) {
    if (!in_record_) {
      auto shared = static_cast<unsigned char>(*next++);
      // The size includes the line feed, so a count may take in the whole previous line.
      if (shared > previous_.size()) return false;
      line_.assign(previous_, 0, shared);
      in_record_ = true;
      continue;
    }
    const char* line_feed = static_cast<const char*>(std::memchr(next, '\n', static_cast<std::size_t>(end - next)));
    if (line_feed == nullptr) {
      append(next, static_cast<std::size_t>(end - next));
      return true;
    }
    append(next, static_cast<std::size_t>(line_feed - next));
    line_ += '\n';
    lines += line_;
    // The old predecessor left in line_ is overwritten when the next count arrives.
    previous_.swap(line_);
    in_record_ = false;
    next = line_feed + 1;
  }
  return true;
}

void FrontCodedLines::finish(std::string& lines) {
  if (in_record_ && !line_.empty()) {
    line_ += '\n';
    lines += line_;
  }
  in_record_ = false;
}

}  // namespace decompress

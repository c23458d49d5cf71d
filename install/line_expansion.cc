/*
 * Decodes the records piece by piece: the data may be cut anywhere between calls of feed, as the
 * half-built line and the record state carry over, and finish follows the last piece.
 */
#include "install/line_expansion.h"

namespace install {

bool LineExpander::feed(const unsigned char* data, std::size_t size, std::string& out) {
  std::size_t i = 0;
  while (i < size) {
    if (!in_record_) {
      unsigned char shared = data[i++];
      // The count may cover the whole line before, line feed included: after "abc\n" a 4 is
      // accepted and a 5 is refused.
      if (shared > previous_.size()) return false;
      line_.assign(previous_, 0, shared);
      in_record_ = true;
      continue;
    }
    const unsigned char* start = data + i;
    std::size_t rest = size - i;
    const void* found = std::char_traits<char>::find(reinterpret_cast<const char*>(start), rest, '\n');
    if (found == nullptr) {
      line_.append(reinterpret_cast<const char*>(start), rest);
      return true;
    }
    std::size_t length = static_cast<std::size_t>(static_cast<const unsigned char*>(found) - start) + 1;
    line_.append(reinterpret_cast<const char*>(start), length);
    out += line_;
    previous_.swap(line_);
    in_record_ = false;
    i += length;
  }
  return true;
}

void LineExpander::finish(std::string& out) {
  if (in_record_ && line_.size() > 0) {
    line_ += '\n';
    out += line_;
  }
  in_record_ = false;
}

}  // namespace install

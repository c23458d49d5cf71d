#pragma once
// Rebuilds a front-coded line list: records of one count byte n followed by
// the characters of a line up to its line feed; the line is the first n
// characters of the line before it (counted with its line feed; the first
// line's predecessor is empty) and then the record's characters. unshrink's
// -D mode and the installer's "!" entries both store text this way.
#include <cstddef>
#include <string>

namespace decompress {

class FrontCodedLines {
 public:
  // The room of a line, counted with its line feed; longer lines are cut
  // to it. 0: no limit.
  explicit FrontCodedLines(std::size_t line_room = 0) : line_room_(line_room) {}

  // Feeds expanded bytes; each completed line is appended to `lines`. False
  // when a count reaches past the line before it (the data is no line list).
  bool feed(const unsigned char* data, std::size_t size, std::string& lines);
  // At the end of the data: a line still waiting for its line feed is given
  // one and appended. A caller that drops such a line does not call it.
  void finish(std::string& lines);

 private:
  void append(const char* text, std::size_t size);

  std::size_t line_room_;
  std::string previous_;
  std::string line_;
  bool in_record_ = false;
};

}  // namespace decompress

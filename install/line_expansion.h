#pragma once
// Rebuilds a front-coded line list, the form of the "!" entries: each
// record is one count byte n and the rest of a line up to its line feed;
// the line is the first n characters of the line before it (counted with
// its line feed, the first line's predecessor being empty) and the rest.
#include <cstddef>
#include <string>

namespace install {

class LineExpander {
 public:
  // Appends the lines completed by `data` to `out`; false when a count
  // reaches past the line before it (the data is not a line list).
  bool feed(const unsigned char* data, std::size_t size, std::string& out);
  // At the end of the data: a last line without its line feed is given
  // one, so that nothing of the file is dropped.
  void finish(std::string& out);

 private:
  std::string previous_;
  std::string line_;
  bool in_record_ = false;
};

}  // namespace install

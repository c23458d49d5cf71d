#pragma once
#include <cstddef>
#include <string>

namespace unshrink {

// Rebuilds a front-coded line list: records of one count byte n followed
// by the characters of a line up to its newline; the line is the first n
// characters of the previous line (counted with its newline) and then the
// record's characters.
class LineListDecoder {
 public:
  // Room of a line, counted with its newline; longer lines are cut.
  static constexpr std::size_t kLineRoom = 1024;

  enum class Status { kOk, kBadCount };

  // Feeds expanded bytes; each completed line is appended to `lines`.
  Status feed(const unsigned char* data, std::size_t size, std::string& lines);
  // A line still waiting for its newline is dropped at the end.

 private:
  std::string previous_;
  std::string line_;
  bool in_record_ = false;
};

}  // namespace unshrink

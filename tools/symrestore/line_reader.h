#pragma once
#include <cstddef>
#include <functional>
#include <string>

namespace symrestore {

// Reads a text file line by line as a text-mode stream does: each line keeps
// its line feed (the last one may have none) and a carriage return before the
// line feed is dropped. Lines have no length limit. A line can be handed
// back to be read again.
class LineReader {
 public:
  // Fills a buffer, returning the count, 0 at the end or -1 on an error.
  using Source = std::function<long(char* buffer, std::size_t size)>;
  explicit LineReader(Source source) : source_(std::move(source)) {}

  // The next line, or false at the end of the input.
  bool next(std::string& line);
  // The next call of next() gives `line` again.
  void unread(std::string line);
  // Number of the line last returned, from 1.
  long line_number() const { return line_number_; }

 private:
  bool fill();

  Source source_;
  std::string buffer_;
  std::size_t pos_ = 0;
  bool at_end_ = false;
  bool have_unread_ = false;
  std::string unread_;
  long line_number_ = 0;
};

}  // namespace symrestore

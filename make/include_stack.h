#pragma once
// The stack of makefiles being read: the top-level makefile and the files
// it includes, each with its own read buffer, and the one line counter that
// the message prefix shows.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "make/make_limits.h"

namespace mk {

struct IncludeFrame {
  int fd = -1;
  std::string name;
  int saved_line = 0;     // line number of the file below when this was pushed
  bool is_stdin = false;
  // Read buffer: bytes [position, data.size()) are not consumed yet.
  std::string data;
  std::size_t position = 0;
  bool at_end = false;
  bool read_failed = false;
  int read_errno = 0;
};

// What reading one physical line gave.
enum class PhysicalRead {
  kLine,      // `line` holds the line, with its newline when it had one
  kEnd,       // end of file
  kError,     // the read failed; errno is in the frame
};

class IncludeStack {
 public:
  int depth() const { return static_cast<int>(frames_.size()); }
  bool empty() const { return frames_.empty(); }
  bool full() const { return depth() >= kMaxOpenFiles; }
  IncludeFrame* top() { return frames_.empty() ? nullptr : frames_.back().get(); }
  const IncludeFrame* top() const { return frames_.empty() ? nullptr : frames_.back().get(); }

  // The current line counter, reset to 0 on push and restored on pop.
  int line() const { return line_; }
  void count_line() { ++line_; }

  void push(int fd, std::string name, bool is_stdin);
  // A makefile whose whole text is already in memory.
  void push_text(std::string name, std::string text);
  // Closes the top file (not standard input) and restores the counter.
  void pop();

  // Reads the next physical line of the top file, however long. `line`
  // stays valid until the next call.
  PhysicalRead read_line(std::string_view& line);

 private:
  bool fill(IncludeFrame& frame);

  std::vector<std::unique_ptr<IncludeFrame>> frames_;
  int line_ = 0;
};

}  // namespace mk

#pragma once
// --progress under -j: one status line "[done/started] newest target" kept
// at the bottom of a terminal, taken away before a job's output is written
// and drawn again after, so that it never mixes with what jobs wrote.
#include <cstddef>
#include <iosfwd>
#include <string>

namespace mk {

class ProgressLine {
 public:
  // Draws on out, whose descriptor is fd, when that is a terminal; does
  // nothing otherwise.
  ProgressLine(std::ostream& out, int fd);
  bool shown() const { return terminal_; }

  void started(const std::string& target);
  void ended();
  // Takes the line away (before other output, and at the end).
  void clear();
  void draw();

 private:
  std::ostream& out_;
  int fd_;
  bool terminal_ = false;
  bool drawn_ = false;
  std::size_t started_ = 0;
  std::size_t done_ = 0;
  std::string newest_;
};

}  // namespace mk

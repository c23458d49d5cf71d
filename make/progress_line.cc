/*
 * Redraws one terminal row in place: each call returns to the first column, writes the counts and
 * newest target, and erases what a longer earlier line left.
 */
#include "make/progress_line.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <ostream>

namespace mk {

ProgressLine::ProgressLine(std::ostream& out, int fd) : out_(out), fd_(fd), terminal_(::isatty(fd) == 1) {}

void ProgressLine::started(const std::string& target) {
  ++started_;
  newest_ = target;
  draw();
}

void ProgressLine::ended() {
  ++done_;
  draw();
}

void ProgressLine::clear() {
  if (!drawn_) return;
  out_ << "\r\033[K" << std::flush;
  drawn_ = false;
}

void ProgressLine::draw() {
  if (!terminal_) return;
  std::string line = "[" + std::to_string(done_) + "/" + std::to_string(started_) + "] " + newest_;
  // A line that wraps could not be taken away again.
  winsize size{};
  // At 80 columns, a line of 80 or more bytes is cut to 79, staying within one row.
  if (::ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 1 && line.size() >= size.ws_col) {
    line.resize(size.ws_col - 1);
  }
  out_ << "\r" << line << "\033[K" << std::flush;
  drawn_ = true;
}

}  // namespace mk

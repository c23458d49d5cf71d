/*
 * Splits recipe lines into command text and the text of temporary files. The reader's check finds
 * where a diversion ends without opening anything, and feed() pairs the marks in the same way
 * while it does the work. The open descriptor, the gathered content and the pending command text
 * carry over from one fed line to the next. A file's content is held in memory and written in one
 * go at the closing mark.
 */
#include "make/diversion.h"

#include "runtime/file_system.h"

namespace mk {

const char* diversion_message(DiversionError error) {
  switch (error) {
    case DiversionError::kNone: return "";
    case DiversionError::kNested: return "<+ diversion cannot be nested";
    case DiversionError::kMissingOpen: return "<+ missing before +>";
    case DiversionError::kWriteFailed: return "Write error on temp file";
    case DiversionError::kCannotOpen: return "Cannot open '%S'";
  }
  return "";
}

bool diversion_open_after(std::string_view line, bool open_before) {
  bool open = open_before;
  // Jumps from one candidate first character ("<" outside, "+" inside) to
  // the next; a pair taken is never the start of another.
  std::size_t i = 0;
  // In "<+>" the + belongs to the opening pair, so the search goes on at index 2 and the diversion
  // stays open.
  while (i + 1 < line.size()) {
    std::size_t at = line.find(open ? '+' : '<', i);
    if (at == std::string_view::npos || at + 1 >= line.size()) break;
    if (line[at + 1] == (open ? '>' : '+')) {
      open = !open;
      i = at + 2;
    } else {
      i = at + 1;
    }
  }
  return open;
}

// The descriptor is closed even after a short write, and fd_ is reset either way, so is_open() is
// false afterwards. A failing close counts as a failed write.
DiversionError DiversionWriter::close_file() {
  bool ok = rt::write_fd(fd_, content_.data(), content_.size()) ==
            static_cast<long>(content_.size());
  if (rt::close_fd(fd_) != 0) ok = false;
  fd_ = -1;
  content_.clear();
  return ok ? DiversionError::kNone : DiversionError::kWriteFailed;
}

DiversionError DiversionWriter::feed(std::string_view line) {
  // Command text not yet taken from a completed line is lost here, so take_command() has to come
  // before the next feed.
  current_.clear();
  for (std::size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    char next = i + 1 < line.size() ? line[i + 1] : '\0';
    if (!is_open()) {
      if (c == '<' && next == '+') {
        std::optional<TempFile> file = open_temp_();
        if (!file) return DiversionError::kCannotOpen;
        fd_ = file->fd;
        at_line_start_ = true;
        current_ += shell_word(file->name);
        ++i;
      } else if (c == '+' && next == '>') {
        return DiversionError::kMissingOpen;
      } else {
        current_ += c;
      }
      continue;
    }
    if (c == '<' && next == '+') return DiversionError::kNested;
    if (c == '+' && next == '>') {
      ++i;
      if (DiversionError e = close_file(); e != DiversionError::kNone) return e;
      continue;
    }
    // Leading blanks of each content line are dropped. Backslash-space keeps one space and ends
    // the skipping, so the blanks after it stay too.
    if (at_line_start_) {
      if (c == ' ' || c == '\t') continue;
      if (c == '\\' && next == ' ') {
        content_ += ' ';
        ++i;
        at_line_start_ = false;
        continue;
      }
    }
    if (c == '\\' && next == '\n') {
      ++i;
      // An escaped backslash keeps the line break; a lone one joins lines.
      bool escaped = i >= 2 && line[i - 2] == '\\';
      // i is now at the newline, so i - 2 is the character before the backslash. Two backslashes
      // and a newline leave one backslash and the newline, as the first was already copied.
      if (escaped) {
        content_ += '\n';
        at_line_start_ = true;
      }
      continue;
    }
    content_ += c;
    at_line_start_ = c == '\n';
  }
  // The command is not complete yet: its text so far moves to pending_, where the next feed cannot
  // clear it.
  if (is_open()) {
    content_ += '\n';
    at_line_start_ = true;
    pending_ += current_;
    current_.clear();
  }
  return DiversionError::kNone;
}

std::string DiversionWriter::take_command() {
  std::string command = std::move(pending_);
  command += current_;
  pending_.clear();
  current_.clear();
  return command;
}

}  // namespace mk

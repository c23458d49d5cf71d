#pragma once
// In-line temporary files: "<+ text +>" in a recipe line writes text into a
// new temporary file and leaves the file's name in the command. A diversion
// may run over several recipe lines; the command is complete when it closes.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "make/temp_files.h"

namespace mk {

enum class DiversionError {
  kNone,
  kNested,        // "<+ diversion cannot be nested"
  kMissingOpen,   // "<+ missing before +>"
  kWriteFailed,   // "Write error on temp file"
  kCannotOpen,    // "Cannot open '%S'"
};

const char* diversion_message(DiversionError error);

// Whether a diversion is still open after a recipe line as read, given
// whether one was open before it. The reader stores the lines inside a
// diversion as they are, without taking @ - + prefixes off.
bool diversion_open_after(std::string_view line, bool open_before);

class DiversionWriter {
 public:
  using Opener = std::function<std::optional<TempFile>()>;
  explicit DiversionWriter(Opener open_temp) : open_temp_(std::move(open_temp)) {}

  // Feeds one expanded recipe line. When no diversion is left open the
  // command is complete and take_command() returns it.
  DiversionError feed(std::string_view line);
  bool is_open() const { return fd_ >= 0; }
  std::string take_command();

 private:
  DiversionError close_file();

  Opener open_temp_;
  int fd_ = -1;
  std::string content_;  // what goes into the open file
  bool at_line_start_ = true;
  std::string pending_;  // command text from earlier lines of this command
  std::string current_;  // command text from the current line
};

}  // namespace mk

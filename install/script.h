#pragma once
// The install script, held in memory while it runs.
#include <cstddef>
#include <string>
#include <string_view>

namespace install {

// A script must be smaller than this many bytes.
inline constexpr std::size_t kScriptSizeLimit = 10240;
// Characters of the script's name kept for error reports.
inline constexpr std::size_t kScriptNameLength = 78;

struct Script {
  std::string text;
  std::size_t pos = 0;  // the current position
  int line = 1;         // the current line number
  std::string name;     // for error reports

  // Reads the whole file (smaller than kScriptSizeLimit); false with errno
  // set when it is missing, too large or cannot be read whole. On success
  // the position is the first character and the line number 1.
  bool load(std::string_view path);
  // A script from a text, as load would leave it.
  void assign(std::string script_text, std::string_view script_name);
  void release();
};

}  // namespace install

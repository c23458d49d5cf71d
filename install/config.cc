/*
 * Keeps the configuration table and fills it from text. Reading a text clears the table, then
 * offers each line to the key names in order; the position of the matching name is also the slot
 * of its value, and a later line for the same key replaces the earlier one.
 */
#include "install/config.h"

#include "install/text_lines.h"

namespace install {

// The order must match the Key enumeration, because read_line stores by position while value looks
// up by Key.
const std::array<std::string_view, kKeyCount> kKeyNames = {
    "product",    "nfloppy",    "dblocks",  "defdir",       "major",     "minor",
    "dosver",     "dosveropt",  "filelist", "search",       "customize", "glob",
    "tmpdir",     "related",    "depend",   "driver",       "copy",      "insdir",
    "configure1", "configure2", "configure3", "remember",   "binaries",  "display",
    "nosetrootdir", "settmpdir", "lang",    "nlspath",      "autoconfig", "float",
    "man",        "spell",      "script",
};

const std::string& Config::value(Key key) const {
  static const std::string empty;
  const auto& v = values_[index(key)];
  return v ? *v : empty;
}

bool Config::read_line(std::string_view line) {
  for (std::size_t i = 0; i < kKeyCount; ++i) {
    std::string_view name = kKeyNames[i];
    // The colon must follow at once, so "dosveropt: x" is not taken by "dosver": the character
    // after those six letters is "o".
    if (line.size() > name.size() && line.substr(0, name.size()) == name &&
        line[name.size()] == ':') {
      std::size_t start = name.size() + 1;
      while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
      values_[i] = std::string(line.substr(start));
      return true;
    }
  }
  return false;
}

void Config::read_text(std::string_view text) {
  clear();
  while (!text.empty()) {
    std::string_view line = take_line(text);
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    read_line(line);
  }
}

}  // namespace install

#pragma once
// cmdpanel.ini: sections of "key=value" lines. Section and key names are
// looked up without regard to case. Every line that is read is kept (also
// lines that are not understood), so saving changes loses nothing.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cmdpanel {

class IniFile {
 public:
  IniFile() = default;
  // A missing or unreadable file reads as an empty one.
  static IniFile load(const std::filesystem::path& path);
  static IniFile parse(std::string_view text);

  std::optional<std::string> get(std::string_view section, std::string_view key) const;
  // Replaces the key's value (keeping its spelling), or adds the key at the
  // end of its section, or adds the section.
  void put(std::string_view section, std::string_view key, std::string_view value);

  std::string text() const;
  bool dirty() const { return dirty_; }
  // Writes the file (through a new file renamed over the old one, so that a
  // failed write leaves the old one whole) when something changed. Empty
  // when it was written or nothing changed, else the system's reason
  // ("Not a directory").
  std::string save();
  const std::filesystem::path& path() const { return path_; }

 private:
  struct Line {
    std::string text;
    std::string section;  // the section the line belongs to
    std::string key;      // empty unless the line is "key=value"
    std::string value;
  };
  std::vector<Line> lines_;
  std::filesystem::path path_;
  bool dirty_ = false;
};

// $XDG_CONFIG_HOME/cmdpanel.ini (when that is an absolute path), else
// ~/.config/cmdpanel.ini.
std::filesystem::path default_ini_path();

}  // namespace cmdpanel

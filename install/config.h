#pragma once
// The configuration table read from install.cfg: a fixed list of keys, each
// with a value that is absent or a text.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace install {

enum class Key {
  product, nfloppy, dblocks, defdir, major, minor, dosver, dosveropt, filelist, search,
  customize, glob, tmpdir, related, depend, driver, copy, insdir, configure1, configure2,
  configure3, remember, binaries, display, nosetrootdir, settmpdir, lang, nlspath, autoconfig,
  float_, man, spell, script,
};
inline constexpr std::size_t kKeyCount = static_cast<std::size_t>(Key::script) + 1;

// The key names in table order; a line belongs to the first that matches.
extern const std::array<std::string_view, kKeyCount> kKeyNames;

class Config {
 public:
  // A key is set when it has a value, whatever the value is.
  bool is_set(Key key) const { return values_[index(key)].has_value(); }
  // The value, or the empty text when the key is not set.
  const std::string& value(Key key) const;
  void set(Key key, std::string value) { values_[index(key)] = std::move(value); }
  void clear() { values_.fill(std::nullopt); }

  // Takes one line (line ends already removed): the first key in table order
  // whose name the line begins with, case-sensitively, followed directly by a
  // colon, gets the rest after the colon with leading blanks and tabs
  // skipped. Other lines are ignored. True when a key took the line.
  bool read_line(std::string_view line);
  // Empties the table and reads every line of the text.
  void read_text(std::string_view text);

 private:
  static std::size_t index(Key key) { return static_cast<std::size_t>(key); }
  std::array<std::optional<std::string>, kKeyCount> values_;
};

// Whether the text is the one-diskette value of nfloppy.
inline bool is_one_diskette(const Config& config) { return config.value(Key::nfloppy) == "1"; }

}  // namespace install

/*
 * Holds an ini file as a list of lines, so comments, blank lines and order survive a change.
 * Parsing tags each line with its section and, for an entry, its key and value; lookups use those
 * tags, while writing joins the stored texts. put edits the list and marks it as changed, and
 * nothing reaches the disk until save, which does no work on an unchanged file.
 */
#include "cmdpanel/ini_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "cmdpanel/command_table.h"

namespace cmdpanel {

namespace {

std::string_view trim(std::string_view s) {
  // The carriage return is included so that files with CRLF line ends give clean keys and values.
  const char* blanks = " \t\r";
  std::size_t b = s.find_first_not_of(blanks);
  if (b == std::string_view::npos) return {};
  std::size_t e = s.find_last_not_of(blanks);
  return s.substr(b, e - b + 1);
}

}  // namespace

IniFile IniFile::parse(std::string_view text) {
  IniFile ini;
  std::string section;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view raw = text.substr(0, end);
    // A last line without a newline consumes the rest, which ends the loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    Line line;
    line.text = std::string(raw);
    std::string_view t = trim(raw);
    if (!t.empty() && t.front() == '[' && t.find(']') != std::string_view::npos) {
      // Text after the bracket is ignored: "[ make ] x" opens section make.
      section = std::string(trim(t.substr(1, t.find(']') - 1)));
    } else if (!t.empty() && t.front() != ';' && t.front() != '#' && t.find('=') != std::string_view::npos) {
      // The first equals sign divides, so "A = b=c" gives key A and value b=c.
      std::size_t eq = t.find('=');
      line.key = std::string(trim(t.substr(0, eq)));
      line.value = std::string(trim(t.substr(eq + 1)));
    }
    // A header belongs to the section it opens; lines before the first header have an empty
    // section name.
    line.section = section;
    ini.lines_.push_back(std::move(line));
  }
  return ini;
}

IniFile IniFile::load(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  // An unreadable file gives an empty list. The path is kept all the same, so a later save can
  // create it.
  if (in) text << in.rdbuf();
  IniFile ini = parse(text.str());
  ini.path_ = path;
  return ini;
}

std::optional<std::string> IniFile::get(std::string_view section, std::string_view key) const {
  for (const Line& line : lines_) {
    // The first match wins when a key is repeated. Headers and comments have an empty key and are
    // skipped.
    if (!line.key.empty() && same_name(line.section, section) && same_name(line.key, key)) return line.value;
  }
  return std::nullopt;
}

void IniFile::put(std::string_view section, std::string_view key, std::string_view value) {
  std::size_t insert_at = lines_.size();
  bool have_section = false;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    Line& line = lines_[i];
    if (!same_name(line.section, section)) continue;
    if (!line.key.empty() && same_name(line.key, key)) {
      // Storing the same value again does not mark the file as changed, so save has nothing to
      // write.
      if (line.value == value) return;
      line.value = std::string(value);
      // The line is rebuilt without its old spacing: "A = 1" set to 2 becomes "A=2".
      line.text = line.key + "=" + line.value;
      dirty_ = true;
      return;
    }
    // New keys go after the section's last non-blank line.
    if (!trim(line.text).empty() || !have_section) insert_at = i + 1;
    // For the lines "[make]", "A=1" and a blank, insert_at goes 1, 2 and stays 2, so a new key
    // lands above the blank.
    have_section = true;
  }
  Line added{std::string(key) + "=" + std::string(value), std::string(section), std::string(key), std::string(value)};
  if (!have_section) {
    // A blank line sets the new section apart, unless the file is empty or already ends with one.
    if (!lines_.empty() && !trim(lines_.back().text).empty()) lines_.push_back(Line{"", lines_.back().section, "", ""});
    lines_.push_back(Line{"[" + std::string(section) + "]", std::string(section), "", ""});
    lines_.push_back(std::move(added));
  } else {
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insert_at), std::move(added));
  }
  dirty_ = true;
}

std::string IniFile::text() const {
  std::string out;
  for (const Line& line : lines_) out += line.text + "\n";
  return out;
}

std::string IniFile::save() {
  if (!dirty_) return {};
  if (path_.empty()) return "no file named";
  std::error_code ec;
  // A folder that cannot be made shows in the reason the file cannot be opened.
  if (path_.has_parent_path()) std::filesystem::create_directories(path_.parent_path(), ec);
  // The text is written to a new file in the same folder and then renamed over the old one, so a
  // failed write leaves the old settings intact. The process id keeps two running programs from
  // sharing that file.
  std::filesystem::path fresh = path_;
  fresh += ".new" + std::to_string(getpid());
  {
    // Cleared so that an old error is not reported as the reason for this one.
    errno = 0;
    std::ofstream out(fresh, std::ios::binary | std::ios::trunc);
    if (out) out << text();
    // Pushes buffered text out now, so that a full disk shows in the check below, before the
    // rename.
    out.flush();
    if (!out) {
      std::string reason = errno != 0 ? std::strerror(errno) : "write error";
      std::filesystem::remove(fresh, ec);
      return reason;
    }
  }
  std::filesystem::rename(fresh, path_, ec);
  if (ec) {
    std::string reason = ec.message();
    std::filesystem::remove(fresh, ec);
    return reason;
  }
  // Reached after a successful rename; the failure paths leave the mark set, so the next save
  // tries again.
  dirty_ = false;
  return {};
}

std::filesystem::path default_ini_path() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is passed over in favour of .config under HOME, or under the
  // current folder when HOME is unset.
  if (config && config[0] == '/') return std::filesystem::path(config) / "cmdpanel.ini";
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home ? home : ".") / ".config" / "cmdpanel.ini";
}

}  // namespace cmdpanel

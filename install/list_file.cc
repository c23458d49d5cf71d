/*
 * Turns the text of a list file into session.list. build_list first gets the cluster size of the
 * root's drive, then reads the whole file, asking about a retry after each failure. parse_list
 * takes the text apart and returns what is wrong with it instead of showing it. build_list shows
 * that and ends the installer, so entries are stored only after a complete parse.
 */
#include "install/list_file.h"

#include <cerrno>
#include <cstdlib>

#include "install/config_file.h"
#include "install/messages.h"
#include "install/selection_forms.h"
#include "install/termination.h"
#include "install/text_lines.h"

namespace install {
namespace {

constexpr std::string_view kTerminated = "** INSTALLATION TERMINATED **";

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view without_line_end(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

// A decimal number that ends at a blank, a tab or the line's end.
bool take_number(std::string_view& rest, std::int64_t& value) {
  while (!rest.empty() && is_blank(rest.front())) rest.remove_prefix(1);
  std::size_t end = 0;
  bool negative = end < rest.size() && rest[end] == '-';
  if (negative) ++end;
  std::size_t digits = end;
  value = 0;
  while (end < rest.size() && rest[end] >= '0' && rest[end] <= '9') {
    // Checked before each digit, so that value * 10 + 9 cannot overflow; the last few numbers up
    // to INT64_MAX are refused with it.
    if (value > (INT64_MAX - 9) / 10) return false;
    value = value * 10 + (rest[end++] - '0');
  }
  // A lone "-" and a number that runs into other text, such as "12x", both fail here.
  if (end == digits || (end < rest.size() && !is_blank(rest[end]))) return false;
  if (negative) value = -value;
  rest.remove_prefix(end);
  return true;
}

// One entry line; false when it lacks a field.
bool parse_entry(std::string_view line, std::int64_t cluster_size, ListEntry& entry) {
  // The line "3 1500 AB bin/tool<tab>Editor" gives diskette 3, size 1500, "AB" for both set
  // fields, the path "bin/tool" and the brief text "Editor".
  std::int64_t diskette = 0;
  if (!take_number(line, diskette) || !take_number(line, entry.size)) return false;
  if (diskette < 0 || diskette > 0x7FFF || entry.size < 0) return false;
  entry.diskette = static_cast<int>(diskette);
  entry.allocated = allocated_size(entry.size, cluster_size);
  while (!line.empty() && is_blank(line.front())) line.remove_prefix(1);
  std::size_t sets_end = line.find_first_of(" \t");
  if (line.empty() || sets_end == std::string_view::npos) return false;
  entry.default_sets = line.substr(0, sets_end);
  entry.working_sets = entry.default_sets;
  line.remove_prefix(sets_end);
  while (!line.empty() && is_blank(line.front())) line.remove_prefix(1);
  // Only a tab ends the path, so a path may contain spaces; without a tab it takes the rest of the
  // line and the brief text stays as it was.
  std::size_t path_end = line.find('\t');
  entry.path = line.substr(0, path_end);
  if (entry.path.empty()) return false;
  if (path_end != std::string_view::npos) {
    line.remove_prefix(path_end);
    while (!line.empty() && is_blank(line.front())) line.remove_prefix(1);
    entry.brief = line;
  }
  return true;
}

// Does not return, which build_list relies on: it uses the text and stores the entries with no
// further check after a call.
[[noreturn]] void stop(Session& session, const std::string& text) {
  session.ui.alert(text, 0);
  terminate(session, 1);
}

}  // namespace

ParsedList parse_list(std::string_view text, std::int64_t cluster_size) {
  ParsedList parsed;
  std::string_view first = without_line_end(take_line(text));
  std::int64_t count = 0;
  // Nothing may follow the count, not even a blank.
  if (!take_number(first, count) || count < 0 || !first.empty()) {
    parsed.malformed = "the first line is not a count of entries";
    return parsed;
  }
  // Lines that start with '#' advance the line number but not the number of entries, so the count
  // covers entries alone. An empty line is malformed, and text after the last counted entry is not
  // looked at.
  for (int line_number = 2; static_cast<std::int64_t>(parsed.entries.size()) < count; ++line_number) {
    if (text.empty()) {
      parsed.premature_end = true;
      return parsed;
    }
    std::string_view line = without_line_end(take_line(text));
    if (!line.empty() && line.front() == '#') continue;
    ListEntry entry;
    if (!parse_entry(line, cluster_size, entry)) {
      parsed.malformed = format("line %d is not a list entry", line_number);
      return parsed;
    }
    parsed.entries.push_back(std::move(entry));
  }
  return parsed;
}

void build_list(Session& session, std::string_view path_view) {
  std::string path(path_view);
  rt::DiskSpace space = root_disk_space(session);
  session.state.diskette = 1;
  session.ui.alert("Opening list \"" + path + "\"...", 2);
  std::optional<std::string> text;
  while (!(text = read_whole_file(path))) {
    if (session.ui.yesno(unable_to_open(path, errno, kDoYouWantToRetry), 1) != 1)
      stop(session, "File \"" + path + "\":\nCannot open list file.");
  }
  session.list = FileList{};
  auto cluster = static_cast<std::int64_t>(space.cluster_size);
  // A cluster size below 1 becomes 1, so the sizes in the entries are never worked out with zero
  // or a negative number.
  session.list.cluster_size = cluster > 0 ? cluster : 1;
  ParsedList parsed = parse_list(*text, session.list.cluster_size);
  if (parsed.premature_end)
    stop(session, format("ERROR\nPremature end-of-file while reading \"%s\".\n%s", path.c_str(),
                         std::string(kTerminated).c_str()));
  if (!parsed.malformed.empty())
    stop(session, format("ERROR\nBad list file \"%s\":\n%s.\n%s", path.c_str(),
                         parsed.malformed.c_str(), std::string(kTerminated).c_str()));
  session.list.entries = std::move(parsed.entries);
}

}  // namespace install

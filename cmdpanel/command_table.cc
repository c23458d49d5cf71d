/*
 * Decodes the two resources that describe commands and compares names without regard to case.
 * Input that ends early is handled by length checks, since the bytes arrive as views with no
 * terminator of their own.
 */
#include "cmdpanel/command_table.h"

#include <cctype>

namespace cmdpanel {

// "make\tBuilds\0\0" gives one entry, make with the description Builds. Without a tab the whole
// string is the name.
std::vector<CommandEntry> parse_command_table(std::string_view bytes) {
  std::vector<CommandEntry> entries;
  while (!bytes.empty()) {
    std::size_t end = bytes.find('\0');
    std::string_view entry = bytes.substr(0, end);
    if (entry.empty()) break;
    std::size_t tab = entry.find('\t');
    CommandEntry e;
    e.name = std::string(entry.substr(0, tab));
    if (tab != std::string_view::npos) e.description = std::string(entry.substr(tab + 1));
    entries.push_back(std::move(e));
    // A last entry without its NUL is still kept.
    if (end == std::string_view::npos) break;
    bytes.remove_prefix(end + 1);
  }
  return entries;
}

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The casts matter because tolower is undefined for negative char values.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

bool command_supported(std::string_view table_bytes, std::string_view name) {
  if (same_name(name, "cmdpanel")) return true;
  std::vector<CommandEntry> entries = parse_command_table(table_bytes);
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    if (same_name(it->name, name)) return true;
  }
  return false;
}

namespace {
// The index counts words, and the caller must have checked the size. Bytes FF FF make 65535, which
// becomes -1 as a signed word; negative close modes rely on this.
int word(std::string_view bytes, int index) {
  auto lo = static_cast<unsigned char>(bytes[2 * index]);
  auto hi = static_cast<unsigned char>(bytes[2 * index + 1]);
  return static_cast<int16_t>(static_cast<uint16_t>(lo | (hi << 8)));
}
}  // namespace

std::optional<CommandRecord> parse_command_record(std::string_view bytes) {
  // Bytes beyond the sixteenth are ignored.
  if (bytes.size() < kCommandRecordSize) return std::nullopt;
  CommandRecord r;
  r.template_id = word(bytes, 0);
  r.show_mode = word(bytes, 3);
  r.pipe_to_more_allowed = word(bytes, 4) != 0;
  r.close_mode = word(bytes, 5);
  return r;
}

}  // namespace cmdpanel

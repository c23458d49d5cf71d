#pragma once
// The command table and the command records: the resources that say which
// tools cmdpanel presents and how each one is run.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cmdpanel {

struct CommandEntry {
  std::string name;
  std::string description;
};

// Entries of the table: NUL-terminated "name\tdescription" strings, ended by
// an empty one (or by the end of the bytes).
std::vector<CommandEntry> parse_command_table(std::string_view bytes);

// True when the table names the command (case ignored, entries examined from
// last to first); "cmdpanel" itself always counts as supported.
bool command_supported(std::string_view table_bytes, std::string_view name);

// A command record: eight little-endian 16-bit words.
struct CommandRecord {
  int template_id = 0;         // word 0; below kTemplateSlots
  int show_mode = 1;           // word 3
  bool pipe_to_more_allowed = true;  // word 4
  int close_mode = 0;          // word 5: 0 wait, 1 wait after failure, -1 run nothing, < -1 direct
};

constexpr std::size_t kCommandRecordSize = 16;
constexpr int kTemplateSlots = 16;
// Added to the template id for the template drawn with the shaded controls.
constexpr int kAlternativeTemplate = 16384;

// nullopt when the record is shorter than its sixteen bytes.
std::optional<CommandRecord> parse_command_record(std::string_view bytes);

// Comparison of names as the resources and profiles make it: case ignored.
bool same_name(std::string_view a, std::string_view b);

}  // namespace cmdpanel

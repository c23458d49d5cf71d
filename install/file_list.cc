#include "install/file_list.h"

#include <cctype>

namespace install {
namespace {

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }
char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

}  // namespace

std::size_t set_position(const ListEntry& entry, char set) {
  return entry.working_sets.find_first_of(std::string{lower(set), upper(set)});
}

bool in_set(const ListEntry& entry, char set) { return set_position(entry, set) != std::string::npos; }

bool selected_in(const ListEntry& entry, char set) {
  return entry.working_sets.find(lower(set)) != std::string::npos;
}

void select_in(ListEntry& entry, char set, bool selected) {
  std::size_t at = set_position(entry, set);
  if (at != std::string::npos) entry.working_sets[at] = selected ? lower(set) : upper(set);
}

std::int64_t allocated_size(std::int64_t size, std::int64_t cluster_size) {
  if (cluster_size <= 0) return size;
  return (size / cluster_size + (size % cluster_size != 0 ? 1 : 0)) * cluster_size;
}

std::int64_t set_size(const FileList& list, char set) {
  std::int64_t total = 0;
  for (const ListEntry& entry : list.entries)
    if (selected_in(entry, set)) total += entry.allocated;
  return total;
}

bool has_code(const ListEntry& entry, char code) {
  return entry.working_sets.find(code) != std::string::npos;
}

char compression_mode(const ListEntry& entry) {
  for (char mode : {'$', '!', '1', '9'})
    if (has_code(entry, mode)) return mode;
  return 0;
}

}  // namespace install

/*
 * Answers questions about the entries of a file list and changes which sets they belong to.
 * Membership and selection share one character in an entry's set field: the set's letter in either
 * case means the entry belongs, and lower case means it is selected. Compression codes are looked
 * up in the same field. Selecting changes the working field alone, while moving entries between
 * sets also updates the defaults.
 */
#include "install/file_list.h"

#include <cctype>

namespace install {
namespace {

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }
char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// Puts `to` in place of the set letter `from` in both set fields, keeping
// each field's case there (a digit counts as lower case: always selected).
void rename_set_at(ListEntry& entry, char from, char to) {
  auto rename_in = [from, to](std::string& sets) {
    std::size_t at = sets.find_first_of(std::string{lower(from), upper(from)});
    if (at == std::string::npos) return;
    sets[at] = sets[at] == lower(from) ? lower(to) : upper(to);
  };
  rename_in(entry.working_sets);
  rename_in(entry.default_sets);
}

ListEntry* first_with(FileList& list, char set, std::string_view name) {
  for (ListEntry& entry : list.entries)
    if (in_set(entry, set) && entry.path.find(name) != std::string::npos) return &entry;
  return nullptr;
}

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
  // An entry outside the set is left alone. For a digit both cases are the same character, so it
  // cannot be deselected.
  if (at != std::string::npos) entry.working_sets[at] = selected ? lower(set) : upper(set);
}

std::int64_t allocated_size(std::int64_t size, std::int64_t cluster_size) {
  if (cluster_size <= 0) return size;
  // Rounds up to whole clusters: 1000 bytes in clusters of 512 take 2, so 1024; size 0 stays 0.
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
  // The order matters when an entry carries several codes: the first one found here wins.
  for (char mode : {'$', '!', '1', '9'})
    if (has_code(entry, mode)) return mode;
  return 0;
}


// The old letter is overwritten, so an entry leaves `from` as it joins `to`. Entries already in
// `to` are skipped, or they would carry that letter twice.
void add_set(FileList& list, char from, char to) {
  for (ListEntry& entry : list.entries)
    if (in_set(entry, from) && !in_set(entry, to)) rename_set_at(entry, from, to);
}

void replace_entry(FileList& list, char from, std::string_view name, char to) {
  ListEntry* first = first_with(list, from, name);
  ListEntry* second = first_with(list, to, name);
  // An entry found in both sets is already where the statement would put it.
  if (first == nullptr || second == nullptr || first == second) return;
  // The first entry takes over the other's letter with its case, and the other loses it: "A" and
  // "b" become "b" and " ". A field lacking either letter stays unchanged.
  auto take_case = [from, to](std::string& mine, std::string& theirs) {
    std::size_t at = mine.find_first_of(std::string{lower(from), upper(from)});
    std::size_t other = theirs.find_first_of(std::string{lower(to), upper(to)});
    if (at == std::string::npos || other == std::string::npos) return;
    mine[at] = theirs[other];
    theirs[other] = ' ';
  };
  take_case(first->working_sets, second->working_sets);
  take_case(first->default_sets, second->default_sets);
}

bool copyable(const FileList& list, char set, std::string_view name) {
  // The first path containing the name decides, even if a later match is selected in the set.
  for (const ListEntry& entry : list.entries)
    if (entry.path.find(name) != std::string::npos) return selected_in(entry, set);
  return false;
}

std::string_view display_name(std::string_view path) {
  // "src/a.c=c:/bin/!b.c" gives "b.c". The result points into `path`, so the caller's text must
  // outlive it.
  std::size_t cut = path.rfind('/');
  if (cut == std::string_view::npos) cut = path.rfind('=');
  if (cut == std::string_view::npos) cut = path.rfind(';');
  std::string_view name = cut == std::string_view::npos ? path : path.substr(cut + 1);
  if (!name.empty() && name.front() == '!') name.remove_prefix(1);
  return name;
}

}  // namespace install

#pragma once
// The files of a product as its list file describes them: one entry per
// file, the sets it belongs to and, per set, whether it is selected. A set
// is named by a letter or digit; in an entry's set field a lower-case
// letter means selected, an upper-case one a member that is not.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace install {

struct ListEntry {
  int diskette = 0;
  std::int64_t size = 0;
  std::int64_t allocated = 0;  // the size in whole clusters of the root's drive
  std::string default_sets;    // the set field as read
  std::string working_sets;    // the same, its letters' case changed by the user's choices
  std::string path;            // "source" or "source=destination"
  std::string brief;           // the description, empty when absent
};

struct FileList {
  std::vector<ListEntry> entries;
  std::int64_t cluster_size = 1;
};

// Whether the entry belongs to the set (its letter in either case).
bool in_set(const ListEntry& entry, char set);
// Whether the entry is selected in the set (the lower-case letter).
bool selected_in(const ListEntry& entry, char set);
// Makes the entry selected or not in the set.
void select_in(ListEntry& entry, char set, bool selected);
// The set letter's position in the working sets (either case), or npos.
std::size_t set_position(const ListEntry& entry, char set);

// The size rounded up to whole clusters.
std::int64_t allocated_size(std::int64_t size, std::int64_t cluster_size);
// The allocated sizes of the entries selected in the set.
std::int64_t set_size(const FileList& list, char set);

// Whether a set-field code steers the entry's copy: "-", "+", "*".
bool has_code(const ListEntry& entry, char code);
// The compression mode: the first of "$", "!", "1", "9" in the set field,
// tried in that order; 0 for a plain file.
char compression_mode(const ListEntry& entry);

// `add set C to D`: every entry in set C and not in set D gets D in C's
// place, in the same case, so that it keeps its default selection.
void add_set(FileList& list, char from, char to);
// `replace C NAME in D`: the first entry of set C whose path holds NAME takes
// the place in set D of the first entry of set D whose path holds NAME.
void replace_entry(FileList& list, char from, std::string_view name, char to);
// Whether the first entry whose path contains the name is selected in set C.
bool copyable(const FileList& list, char set, std::string_view name);

// The name the file form shows for a path: after its last "/" (else its last
// "=", else its last ";"), without a leading "!".
std::string_view display_name(std::string_view path);

}  // namespace install

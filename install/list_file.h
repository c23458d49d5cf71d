#pragma once
// Loading the list file of a product.
#include <string>
#include <string_view>
#include <vector>

#include "install/session.h"

namespace install {

// Loads the list file at a diskette path into session.list, replacing any
// list loaded before. Ends the installer with status 1 when the root's drive
// is unknown, the file cannot be opened, or it ends or breaks before its
// entries are read.
void build_list(Session& session, std::string_view path);
// Parses the text of a list file: the entries, or what is wrong with it.
struct ParsedList {
  std::vector<ListEntry> entries;
  bool premature_end = false;
  std::string malformed;  // the faulty line's description, when not empty
};
ParsedList parse_list(std::string_view text, std::int64_t cluster_size);

}  // namespace install

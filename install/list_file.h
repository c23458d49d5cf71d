#pragma once
// The list file and its selection forms, as the script's set statements
// use them. The list itself (entries, sets, marks) and the two forms are
// added with the copying steps; until then loading only checks that the
// file is there and the set statements change nothing.
#include <string>
#include <string_view>
#include <vector>

#include "install/session.h"

namespace install {

struct OptionLine {
  int variable = 0;  // 1 (A) to 26 (Z)
  std::string text;
};

// Loads the list file at a diskette path, replacing any list loaded before.
void build_list(Session& session, std::string_view path);
// `add set C to D`.
void add_set(Session& session, char from, char to);
// `replace C NAME in D`.
void replace_entry(Session& session, char from, std::string_view name, char to);
// Whether the first entry whose path contains the name is selected in set C.
bool copyable(Session& session, char set, std::string_view name);
// The file form for one set.
void files_select(Session& session, char set);
// The option form: stores 1 or 0 in each option's variable.
void options_form(Session& session, const std::vector<OptionLine>& options);

}  // namespace install

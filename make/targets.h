#pragma once
// Operations on target cells and their rules: library members, prerequisite
// lists, the list of targets to make, the cycle check and recipe lines.
#include <cstdint>
#include <string_view>

#include "make/records.h"

namespace mk {

struct MakeState;

// A new zeroed rule, prerequisite link, recipe line owned by the state.
rule_block* rule_new(MakeState& state);
// The cell's first rule, created when it has none.
rule_block* rule_of(MakeState& state, target_cell& cell);
// The pattern parts of a %-pattern cell, created when it has none.
pattern_parts& pattern_parts_of(MakeState& state, target_cell& cell);

// name of the form lib(member) gives the library and member cells (see the
// member map); the result is the member cell under .POSIX, .NOAUTODEPEND
// or while state.want_member_cells is set, else the library cell. Any other
// name is cell_lookup with creation.
target_cell* member_cell(MakeState& state, std::string_view name);
// The library that holds a member cell (the newest pair), or null.
target_cell* library_of(const MakeState& state, const target_cell* member);
// Adds a (member, library) pair to the member map, newest first, or takes
// the newest such pair out again. Use these rather than editing
// state.members, so that library_of stays exact and O(1).
void member_map_add(MakeState& state, target_cell* member, target_cell* library);
void member_map_remove(MakeState& state, target_cell* member, target_cell* library);

// The link of cell on the list at head, added (at the front or at the end)
// when missing. A %-pattern cell is the fatal error "Special target [%S]
// cannot be a prerequisite".
prereq_link* prereq_add(MakeState& state, prereq_link*& head, target_cell* cell, bool at_front);
// prereq_add for a prerequisite given after "|" (order_only) or not: a new
// link takes that kind; a name given both ways is an ordinary prerequisite.
prereq_link* prereq_add_kind(MakeState& state, prereq_link*& head, target_cell* cell, bool at_front,
                             bool order_only);
// To be called after a list was changed other than through prereq_add
// (links removed or reordered, a link's cell replaced), so that the index
// of a long list is built again.
void prereq_list_changed(MakeState& state, prereq_link* const& head);

// Puts a cell on the list of targets to make (once) and marks it requested.
void target_list_add(MakeState& state, target_cell* cell);
// Reverses the list once, so targets are made in the order they were added.
void target_list_order(MakeState& state);

// Depth-first walk over the prerequisites of first rules; returns the cell
// met while it was being visited (a cycle), or null.
target_cell* cycle_check(MakeState& state, target_cell* cell);

// The prefix flags (@ - + with blanks and tabs between them; + not when
// followed by >) at the start of a recipe text, and the length of that
// prefix.
std::size_t recipe_prefix(std::string_view text, std::uint16_t& flags);
// A recipe line holding text (stored as given) with the given flags.
recipe_line* recipe_line_new(MakeState& state, std::string_view text, recipe_line* next,
                             std::uint16_t flags);

}  // namespace mk

/*
 * Creates and links the records that describe targets: rules, prerequisite lists, library members,
 * the list of requested targets and recipe lines. Records live in stores inside the state and
 * refer to each other by plain pointers, so a store must not move its elements as it grows.
 * Prerequisite lists are built through prereq_add, which keeps each cell once per list and gives
 * long lists an index keyed by the address of their head pointer. Code that relinks such a list
 * itself must report it through prereq_list_changed.
 */
#include "make/targets.h"

#include <iterator>
#include <utility>
#include <vector>

#include "make/diagnostics.h"
#include "make/hash_tables.h"
#include "make/make_state.h"

namespace mk {

rule_block* rule_new(MakeState& state) { return &state.rule_store.emplace_back(); }

rule_block* rule_of(MakeState& state, target_cell& cell) {
  if (!cell.rule) cell.rule = rule_new(state);
  return cell.rule;
}

pattern_parts& pattern_parts_of(MakeState& state, target_cell& cell) {
  if (!cell.pattern) cell.pattern = &state.pattern_store.emplace_back();
  return *cell.pattern;
}

namespace {

// lib(member): "(" not first, ")" last, something between them, no "$"
// before the "(" (so $(X) stays a plain name).
bool split_member(std::string_view name, std::string_view& library, std::string_view& member) {
  // For "lib.a(x.o)" open is 5 and the size 10, so the library is "lib.a" and the member is the 3
  // characters from index 6. An empty name has no "(" and returns before back() is called.
  std::size_t open = name.find('(');
  if (open == std::string_view::npos || open == 0 || name.back() != ')') return false;
  if (open + 2 >= name.size()) return false;  // nothing between the parentheses
  if (name[open - 1] == '$') return false;
  library = name.substr(0, open);
  member = name.substr(open + 1, name.size() - open - 2);
  return true;
}

}  // namespace

target_cell* member_cell(MakeState& state, std::string_view name) {
  std::string_view library_name, member_name;
  if (!split_member(name, library_name, member_name)) return cell_lookup(state, name, kCreate);

  target_cell* library = cell_lookup(state, library_name, kCreate);
  rule_block* rule = rule_of(state, *library);
  target_cell* member;
  // Doubled parentheses name a symbol: "lib((sym))" leaves "(sym)" here, and the cell looked up is
  // "sym". Other member names recurse, so a member may itself have the lib(member) form.
  if (member_name.size() >= 2 && member_name.front() == '(' && member_name.back() == ')') {
    member = cell_lookup(state, member_name.substr(1, member_name.size() - 2), kCreate);
    member->attributes |= kAttrSymbol;
  } else {
    member = member_cell(state, member_name);
  }
  // By default the member becomes a prerequisite of the library and the caller gets the library.
  // Under posix or no_auto_depend no such link is made and the member is returned;
  // want_member_cells changes the returned cell but keeps the link.
  bool member_result = state.posix || state.no_auto_depend;
  if (!member_result) prereq_add(state, rule->prereqs, member, false);
  library->attributes |= kAttrLibrary | kAttrIsLibrary;
  member->attributes |= kAttrLibMember;
  member_map_add(state, member, library);
  return (member_result || state.want_member_cells) ? member : library;
}

target_cell* library_of(const MakeState& state, const target_cell* member) {
  auto found = state.member_libraries.find(member);
  // A member may belong to several libraries; the one added last is returned. The list walked
  // below has its newest pair in front, so it gives the same preference.
  if (found != state.member_libraries.end() && !found->second.empty()) return found->second.back();
  // A pair put on the list directly.
  for (const member_map* m = state.members; m; m = m->next) {
    if (m->member == member) return m->library;
  }
  return nullptr;
}

// Each pair is entered both in the linked list and in the map by member; the two must change
// together, as member_map_remove also does. Repeated pairs are not merged.
void member_map_add(MakeState& state, target_cell* member, target_cell* library) {
  member_map& pair = state.member_store.emplace_back();
  pair.member = member;
  pair.library = library;
  pair.next = state.members;
  state.members = &pair;
  state.member_libraries[member].push_back(library);
}

void member_map_remove(MakeState& state, target_cell* member, target_cell* library) {
  for (member_map** p = &state.members; *p; p = &(*p)->next) {
    if ((*p)->member == member && (*p)->library == library) {
      *p = (*p)->next;
      break;
    }
  }
  auto found = state.member_libraries.find(member);
  if (found == state.member_libraries.end()) return;
  std::vector<target_cell*>& libraries = found->second;
  // Searching from the back takes out the newest matching entry, the same one the list walk above
  // meets first.
  for (auto it = libraries.rbegin(); it != libraries.rend(); ++it) {
    if (*it == library) {
      // A reverse iterator's base() lies one element past what it refers to, so it is advanced
      // once to make base() point at the match.
      libraries.erase(std::next(it).base());
      break;
    }
  }
  if (libraries.empty()) state.member_libraries.erase(found);
}

namespace {

// Lists shorter than this are walked; longer ones get an index.
constexpr std::size_t kIndexedListLength = 32;

prereq_link* new_link(MakeState& state, prereq_link*& head, target_cell* cell) {
  prereq_link& link = state.link_store.emplace_back();
  link.cell = cell;
  link.owner = &head;
  return &link;
}

// The index is tied to the address of the head pointer, not to the first link, so it serves the
// list only while that pointer stays where it is.
void build_index(MakeState& state, prereq_link*& head) {
  PrereqIndex& index = state.prereq_indexes[&head];
  index.links.clear();
  index.head = head;
  for (prereq_link* link = head; link; link = link->next) {
    index.links.add(link);
    index.tail = link;
  }
}

}  // namespace

// Returns the existing link when the cell is already in the list, leaving it in place even if
// at_front is set; otherwise adds a new one.
prereq_link* prereq_add(MakeState& state, prereq_link*& head, target_cell* cell, bool at_front) {
  if ((cell->status & kCellMeta) && !(cell->status & kCellSpecial)) {
    report_fatal(state, "Special target [%S] cannot be a prerequisite", cell->name);
  }
  auto indexed = state.prereq_indexes.find(&head);
  if (indexed != state.prereq_indexes.end()) {
    PrereqIndex& index = indexed->second;
    // Detects a changed head, a list extended past the known tail, or a tail made for another
    // list. A link removed from the middle passes this test, which is why such changes need
    // prereq_list_changed.
    bool intact = head && index.head == head && index.tail && !index.tail->next &&
                  index.tail->owner == &head;
    if (intact) {
      if (prereq_link* found = index.links.find(cell)) return found;
      prereq_link* link = new_link(state, head, cell);
      if (at_front) {
        link->next = head;
        head = link;
        index.head = link;
      } else {
        index.tail->next = link;
        index.tail = link;
      }
      index.links.add(link);
      return link;
    }
    state.prereq_indexes.erase(indexed);  // stale: walk and build it again
  }

  // tail ends at the null pointer where a new link belongs; for an empty list that is head itself.
  prereq_link** tail = &head;
  std::size_t length = 0;
  for (prereq_link* link = head; link; link = link->next) {
    if (link->cell == cell) return link;
    tail = &link->next;
    ++length;
  }
  prereq_link* link = new_link(state, head, cell);
  if (at_front) {
    link->next = head;
    head = link;
  } else {
    *tail = link;
  }
  // length counts the links before the addition, so the index is first built when the 32nd link
  // goes in.
  if (length + 1 >= kIndexedListLength) build_index(state, head);
  return link;
}

prereq_link* prereq_add_kind(MakeState& state, prereq_link*& head, target_cell* cell, bool at_front,
                             bool order_only) {
  // An ordinary prerequisite overrides an order-only one: adding it clears the flag on an existing
  // link, whereas an order-only request leaves an existing link as it was.
  if (!order_only) {
    prereq_link* link = prereq_add(state, head, cell, at_front);
    link->flags &= static_cast<std::uint16_t>(~kLinkOrderOnly);
    return link;
  }
  // prereq_add does not say whether it made a link, so growth of the link store is used to tell a
  // new one from one found.
  std::size_t links_before = state.link_store.size();
  prereq_link* link = prereq_add(state, head, cell, at_front);
  if (state.link_store.size() != links_before) link->flags |= kLinkOrderOnly;
  return link;
}

void prereq_list_changed(MakeState& state, prereq_link* const& head) {
  state.prereq_indexes.erase(&head);
}

// The attribute guards against entering a cell twice, which would overwrite next_target and break
// the chain. Cells go in at the front, so the list runs newest first until target_list_order
// reverses it.
void target_list_add(MakeState& state, target_cell* cell) {
  if (cell->attributes & kAttrOnTargetList) return;
  cell->attributes |= kAttrOnTargetList;
  cell->status |= kCellRequested;
  cell->next_target = state.target_list;
  state.target_list = cell;
}

void target_list_order(MakeState& state) {
  target_cell* reversed = nullptr;
  for (target_cell* cell = state.target_list; cell;) {
    target_cell* next = cell->next_target;
    cell->next_target = reversed;
    reversed = cell;
    cell = next;
  }
  state.target_list = reversed;
}

// Returns the cell that closes a cycle, or null. With a depending on b and b on a, a is marked
// visiting, b is entered, and its link back to a reports a. A cell listing itself directly is
// passed over.
target_cell* cycle_check(MakeState&, target_cell* root) {
  // Iterative depth-first walk: deep prerequisite chains must not exhaust
  // the stack, and cells already found free of cycles are not walked again.
  struct Frame {
    target_cell* cell;
    prereq_link* next;
  };
  std::vector<target_cell*> clear;  // marked kCellCycleFree, unmarked at the end
  std::vector<Frame> stack;
  target_cell* found = nullptr;

  auto enter = [&](target_cell* cell) -> bool {
    if (cell->status & kCellVisiting) {
      found = cell;
      return false;
    }
    if (!cell->rule || (cell->status & kCellCycleFree)) return true;
    cell->status |= kCellVisiting;
    stack.push_back({cell, cell->rule->prereqs});
    return true;
  };

  enter(root);
  while (!stack.empty() && !found) {
    Frame& top = stack.back();
    if (!top.next) {
      top.cell->status = static_cast<std::uint16_t>((top.cell->status & ~kCellVisiting) | kCellCycleFree);
      clear.push_back(top.cell);
      stack.pop_back();
      continue;
    }
    prereq_link* link = top.next;
    // The position is advanced before enter is called, because enter may push a frame and
    // reallocate the stack, leaving top dangling.
    top.next = link->next;
    if (link->cell && link->cell != top.cell) enter(link->cell);
  }
  // A cycle ends the walk with frames still on the stack. Their marks are cleared here and the
  // cycle-free marks below, so that a later call starts afresh.
  for (Frame& frame : stack) frame.cell->status &= static_cast<std::uint16_t>(~kCellVisiting);
  for (target_cell* cell : clear) cell->status &= static_cast<std::uint16_t>(~kCellCycleFree);
  return found;
}

// Returns the index where the command proper begins and adds to flags without clearing any. "@ -cc
// x" gives 3 with silent and ignore set; a "+" followed by ">" ends the prefix and stays in the
// command.
std::size_t recipe_prefix(std::string_view text, std::uint16_t& flags) {
  std::size_t i = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c == ' ' || c == '\t') continue;
    if (c == '@') {
      flags |= kPrefixSilent;
    } else if (c == '-') {
      flags |= kPrefixIgnore;
    } else if (c == '+' && !(i + 1 < text.size() && text[i + 1] == '>')) {
      flags |= kPrefixAlways;
    } else {
      break;
    }
  }
  return i;
}

recipe_line* recipe_line_new(MakeState& state, std::string_view text, recipe_line* next,
                             std::uint16_t flags) {
  recipe_line& line = state.recipe_store.emplace_back();
  line.flags = flags;
  line.next = next;
  line.text = state.recipe_texts.keep(text);
  return &line;
}

}  // namespace mk

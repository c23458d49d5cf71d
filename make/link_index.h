#pragma once
// The links of one long prerequisite list by the cell each names: open
// addressing over the link pointers themselves (8 bytes a slot), keyed by
// what each link names now. A link whose cell was changed is found under
// its new cell and no longer under its old one, which is what a look-up
// for a duplicate wants.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "make/records.h"

namespace mk {

class LinkIndex {
 public:
  prereq_link* find(const target_cell* cell) const {
    if (slots_.empty()) return nullptr;
    for (std::size_t i = home(cell);; i = (i + 1) & mask_) {
      prereq_link* link = slots_[i];
      if (!link || link->cell == cell) return link;
    }
  }
  // Adds a link; one naming the same cell already there stays the one
  // found.
  void add(prereq_link* link) {
    if ((count_ + 1) * 2 > slots_.size()) grow();  // load at most 0.5
    std::size_t i = home(link->cell);
    while (slots_[i]) {
      if (slots_[i]->cell == link->cell) return;
      i = (i + 1) & mask_;
    }
    slots_[i] = link;
    ++count_;
  }
  void clear() {
    slots_.clear();
    mask_ = 0;
    count_ = 0;
  }

 private:
  std::size_t home(const target_cell* cell) const {
    // Cells are at least 8-byte aligned; the multiply spreads the rest.
    auto bits = reinterpret_cast<std::uintptr_t>(cell) >> 3;
    return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> 20) & mask_;
  }
  void grow() {
    std::vector<prereq_link*> old = std::move(slots_);
    slots_.assign(old.empty() ? 64 : old.size() * 2, nullptr);
    mask_ = slots_.size() - 1;
    count_ = 0;
    for (prereq_link* link : old) {
      if (link) add(link);
    }
  }
  std::vector<prereq_link*> slots_;
  std::size_t mask_ = 0;
  std::size_t count_ = 0;
};

// The index prereq_add keeps for a long list, so that adding to it stays
// O(1). It is trusted only while head and tail are as it last saw them;
// code that changes a list other than through prereq_add calls
// prereq_list_changed.
struct PrereqIndex {
  prereq_link* head = nullptr;
  prereq_link* tail = nullptr;
  LinkIndex links;
};

}  // namespace mk

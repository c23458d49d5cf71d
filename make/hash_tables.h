#pragma once
// The macro table and the target table: 200 buckets each, chained newest
// first (the -p dump walks them in that order), plus an index by full name
// so that lookups stay fast with many names.
#include <array>
#include <functional>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "make/make_limits.h"
#include "make/record_store.h"
#include "make/records.h"

namespace mk {

struct MakeState;

// h = h * 129 + byte over the name (16 bits), plus the length, modulo 200.
unsigned text_hash(std::string_view name);

// Index by full name: open addressing over (hash, record) slots, so a
// lookup costs one probe of a flat array and one name comparison. The
// iterator is a slot pointer whose "second" is the record (null: end()).
template <class Record>
class NameIndex {
 public:
  struct Slot {
    std::size_t hash = 0;
    Record* second = nullptr;
  };
  using iterator = Slot*;

  static std::size_t hash_of(std::string_view name) { return std::hash<std::string_view>{}(name); }

  iterator end() const { return nullptr; }
  iterator find(std::string_view name) const { return find(name, hash_of(name)); }
  // find with the name's hash_of already at hand.
  iterator find(std::string_view name, std::size_t hash) const {
    if (slots_.empty()) return nullptr;
    for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
      const Slot& slot = slots_[i];
      if (!slot.second) return nullptr;
      if (slot.hash == hash && slot.second->name == name) return const_cast<Slot*>(&slot);
    }
  }
  // Adds a record under name (which must be its name) unless the name is
  // there already.
  std::pair<iterator, bool> emplace(std::string_view name, Record* record) {
    std::size_t hash = hash_of(name);
    if (iterator found = find(name, hash)) return {found, false};
    return {insert_new(hash, record), true};
  }
  // Adds a record whose name (of that hash) is known not to be there.
  iterator insert_new(std::size_t hash, Record* record) {
    if ((count_ + 1) * 10 > slots_.size() * 7) grow();  // load at most 0.7
    ++count_;
    return place(hash, record);
  }
  void erase(iterator slot) {
    // Backward-shift deletion keeps every probe sequence unbroken.
    std::size_t hole = static_cast<std::size_t>(slot - slots_.data());
    slots_[hole] = Slot{};
    --count_;
    for (std::size_t j = (hole + 1) & mask_; slots_[j].second; j = (j + 1) & mask_) {
      std::size_t home = slots_[j].hash & mask_;
      bool stays = hole <= j ? (home > hole && home <= j) : (home > hole || home <= j);
      if (stays) continue;
      slots_[hole] = slots_[j];
      slots_[j] = Slot{};
      hole = j;
    }
  }
  std::size_t size() const { return count_; }

 private:
  Slot* place(std::size_t hash, Record* record) {
    std::size_t i = hash & mask_;
    while (slots_[i].second) i = (i + 1) & mask_;
    slots_[i] = {hash, record};
    return &slots_[i];
  }
  void grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 256 : old.size() * 2, Slot{});
    mask_ = slots_.size() - 1;
    for (const Slot& slot : old) {
      if (slot.second) place(slot.hash, slot.second);
    }
  }
  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
  std::size_t count_ = 0;
};

template <class Record>
struct HashTable {
  std::array<Record*, kHashBuckets> buckets{};
  NameIndex<Record> index;
  RecordStore<Record> store;  // records never move

  Record* find(std::string_view name) const { return find(name, NameIndex<Record>::hash_of(name)); }
  Record* find(std::string_view name, std::size_t hash) const {
    auto slot = index.find(name, hash);
    return slot ? slot->second : nullptr;
  }
  // A new zeroed record pushed at the head of the given bucket; the name
  // must not be in the table yet, and hash is its NameIndex hash_of.
  Record* add(std::string_view name, unsigned bucket, std::size_t hash);
};

using MacroTable = HashTable<macro_entry>;
using TargetTable = HashTable<target_cell>;

// The macro of that name; with kCreate in create_flags a missing one is made
// (flags 0, empty value).
macro_entry* macro_lookup(MakeState& state, std::string_view name, std::uint16_t create_flags = 0);
// The text of a macro, never null: "1"/"" for an attribute macro, the bound
// variable for a string variable, else the value.
std::string_view macro_value(const MakeState& state, const macro_entry& entry);
// macro_value of the named macro, "" when it does not exist.
std::string_view macro_value(const MakeState& state, std::string_view name);

// The target cell of that full name; kCreate makes a missing one. The bucket
// is chosen by the file-name part of the name (after the last DIRSEPSTR
// character).
target_cell* cell_lookup(MakeState& state, std::string_view name, std::uint16_t create_flags = 0);
// The first cell, in chain order, of the bucket of name whose file-name
// part equals name.
target_cell* cell_lookup_base(MakeState& state, std::string_view name);

// ---- template body
template <class Record>
Record* HashTable<Record>::add(std::string_view name, unsigned bucket, std::size_t hash) {
  Record& record = store.emplace_back();
  record.name.assign(name.data(), name.size());
  if constexpr (std::is_same_v<Record, macro_entry>) {
    record.next = buckets[bucket];
  } else {
    record.next_in_bucket = buckets[bucket];
  }
  buckets[bucket] = &record;
  index.insert_new(hash, &record);
  return &record;
}

}  // namespace mk

#pragma once
// The macro table and the target table: 200 buckets each, chained newest
// first (the -p dump walks them in that order), plus an index by full name
// so that lookups stay fast with many names.
#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>

#include "make/make_limits.h"
#include "make/records.h"

namespace mk {

struct MakeState;

// h = h * 129 + byte over the name (16 bits), plus the length, modulo 200.
unsigned text_hash(std::string_view name);

template <class Record>
struct HashTable {
  std::array<Record*, kHashBuckets> buckets{};
  std::unordered_map<std::string_view, Record*> index;  // views into the records' names
  std::deque<Record> store;                             // records never move

  Record* find(std::string_view name) const {
    auto it = index.find(name);
    return it == index.end() ? nullptr : it->second;
  }
  // A new zeroed record pushed at the head of the given bucket.
  Record* add(std::string_view name, unsigned bucket);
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
Record* HashTable<Record>::add(std::string_view name, unsigned bucket) {
  Record& record = store.emplace_back();
  record.name.assign(name.data(), name.size());
  if constexpr (std::is_same_v<Record, macro_entry>) {
    record.next = buckets[bucket];
  } else {
    record.next_in_bucket = buckets[bucket];
  }
  buckets[bucket] = &record;
  index.emplace(std::string_view(record.name), &record);
  return &record;
}

}  // namespace mk

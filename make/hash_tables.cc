/*
 * Finds and creates macros and target cells through the full-name index, and computes macro text.
 * Two hashes are in play: hash_of serves the index, text_hash picks the chain bucket. Targets are
 * chained by file-name part alone, which lets cell_lookup_base walk a single bucket.
 */
#include "make/hash_tables.h"

#include "make/make_state.h"
#include "make/text_routines.h"

namespace mk {

unsigned text_hash(std::string_view name) {
  std::uint16_t h = 0;
  // Unsigned bytes keep characters above 127 positive, and the cast wraps at 16 bits. For "ab", 97
  // * 129 + 98 = 12611, plus length 2 is 12613, so bucket 13.
  for (unsigned char c : name) h = static_cast<std::uint16_t>(h * 129u + c);
  h = static_cast<std::uint16_t>(h + static_cast<std::uint16_t>(name.size()));
  return h % kHashBuckets;
}

macro_entry* macro_lookup(MakeState& state, std::string_view name, std::uint16_t create_flags) {
  std::size_t hash = NameIndex<macro_entry>::hash_of(name);
  if (macro_entry* found = state.macros.find(name, hash)) return found;
  if (!(create_flags & kCreate)) return nullptr;
  return state.macros.add(name, text_hash(name), hash);
}

// The view may point into the entry or its bound variable, so it must not outlive a change to
// either.
std::string_view macro_value(const MakeState& state, const macro_entry& entry) {
  if (entry.flags & kMacroAttribute) {
    return (state.global_attributes & entry.attribute_mask) ? "1" : "";
  }
  if (entry.flags & kMacroStringVar) {
    return entry.variable ? std::string_view(*entry.variable) : std::string_view();
  }
  return entry.value;
}

std::string_view macro_value(const MakeState& state, std::string_view name) {
  const macro_entry* entry = state.macros.find(name);
  return entry ? macro_value(state, *entry) : std::string_view();
}

target_cell* cell_lookup(MakeState& state, std::string_view name, std::uint16_t create_flags) {
  std::size_t hash = NameIndex<target_cell>::hash_of(name);
  if (target_cell* found = state.targets.find(name, hash)) return found;
  if (!(create_flags & kCreate)) return nullptr;
  return state.targets.add(name, text_hash(file_name_part(state, name)), hash);
}

// A name with a directory part selects a bucket by its last part but equals no base, so the result
// is null.
target_cell* cell_lookup_base(MakeState& state, std::string_view name) {
  for (target_cell* cell = state.targets.buckets[text_hash(file_name_part(state, name))]; cell;
       cell = cell->next_in_bucket) {
    std::string_view base = file_name_part(state, cell->name);
    // Comparing first characters skips most full comparisons; empty names need the separate test
    // below because base[0] requires a character.
    if (!base.empty() && !name.empty() && base[0] == name[0] && base == name) return cell;
    if (base.empty() && name.empty()) return cell;
  }
  return nullptr;
}

}  // namespace mk

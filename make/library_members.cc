#include "make/library_members.h"

#include <algorithm>
#include <utility>

#include "make/diagnostics.h"
#include "make/file_lookup.h"
#include "make/make_state.h"

namespace mk {

namespace {

using objlib::LibraryHandle;

// A fatal error of the library reader ends make with the reader's message.
template <class T>
T& checked(MakeState& state, objlib::Result<T>& result) {
  if (!result.ok()) report_fatal(state, "%s", result.error());
  return result.value();
}

objlib::LibraryEnvironment& environment_of(MakeState& state) {
  // Touched members get make's own idea of now, so that tests with a fake
  // clock see the same time in the library and in the cells.
  state.libraries.environment.clock = [&state] { return whole_seconds(current_time(state)); };
  return state.libraries.environment;
}

std::unique_ptr<LibraryHandle> open_library(MakeState& state, const std::string& path, unsigned mode) {
  return state.libraries.open(environment_of(state), path, mode);
}

// Reads members in order up to the one named; false at the end of the list.
bool seek_member(MakeState& state, LibraryHandle& handle, std::string_view member) {
  for (;;) {
    auto name = handle.next_member();
    std::optional<std::string>& next = checked(state, name);
    if (!next) return false;
    if (*next == member) return true;
  }
}

// A member dated 0 draws the EPOCH warning once a run.
TimeStamp reported(MakeState& state, const MemberTimeCache::Entry& entry, const std::string& library,
                   std::string_view member) {
  if (entry.time == 0) {
    std::string key = library;
    key += '(';
    key += member;
    key += ')';
    if (state.libraries.warned_epoch.insert(std::move(key)).second) {
      report_warning(state, "can't extract timestamp for member %S(%S); using EPOCH", library, member);
    }
  }
  return entry.time;
}

// The cell takes the member's name in place. The table's index keys on
// the names, so the cell leaves it under the old name first and comes back
// under the new one (unless another cell already has that name).
void rename_cell(MakeState& state, target_cell& cell, const std::string& name) {
  auto& index = state.targets.index;
  auto it = index.find(cell.name);
  if (it != index.end() && it->second == &cell) index.erase(it);
  cell.name = name;
  index.emplace(std::string_view(cell.name), &cell);
}

}  // namespace

LibraryMembers::LibraryMembers()
    : environment(objlib::system_library_environment()),
      open([](objlib::LibraryEnvironment& env, const std::string& path, unsigned mode) {
        return LibraryHandle::open(env, path, mode);
      }) {}

const std::string& library_path(const target_cell& library) {
  return cell_path(library);
}

TimeStamp member_time(MakeState& state, std::string_view member, const std::string& library) {
  MemberTimeCache& cache = state.libraries.cache;
  if (cache.valid && cache.library == library) {
    auto it = cache.entries.find(std::string(member));
    if (it != cache.entries.end()) return reported(state, it->second, library, member);
    if (cache.complete) return 0;
  }

  std::unique_ptr<LibraryHandle> handle = open_library(state, library, objlib::kOpenRead);
  if (!handle) return 0;
  if (!handle->is_library()) {
    report_error(state, "accessing %S(%S): Invalid library format", library, member);
    return 0;
  }
  if (!cache.valid) {
    cache.valid = true;
    cache.complete = false;
    cache.library = library;
    cache.entries.clear();
  }
  // The library that owns the cache is read to its end, so that every
  // later lookup in it is answered without opening it again.
  bool caching = cache.library == library;
  std::optional<MemberTimeCache::Entry> found;
  for (;;) {
    auto name = handle->next_member();
    std::optional<std::string>& next = checked(state, name);
    if (!next) {
      if (caching) cache.complete = true;
      break;
    }
    if (!found && *next == member) {
      // The first member of the name is the one that counts.
      auto info = handle->member_info();
      found = MemberTimeCache::Entry{from_seconds(checked(state, info).time)};
      if (caching) cache.entries.try_emplace(*next, *found);
    } else if (caching && !cache.entries.count(*next)) {
      // A member not asked for: failing to read it is not this lookup's
      // error; it only ends the reading ahead.
      auto info = handle->member_info();
      if (info.ok()) {
        cache.entries.emplace(*next, MemberTimeCache::Entry{from_seconds(info->time)});
      } else {
        caching = false;
      }
    }
    if (found && !caching) break;
  }
  if (!found) return 0;
  auto cached = cache.entries.find(std::string(member));
  bool kept = cache.library == library && cached != cache.entries.end();
  return reported(state, kept ? cached->second : *found, library, member);
}

int touch_member(MakeState& state, std::string_view member, const std::string& library) {
  std::unique_ptr<LibraryHandle> handle =
      open_library(state, library, objlib::kOpenRead | objlib::kOpenUpdate);
  if (!handle) return 1;
  if (!handle->is_library()) {
    report_error(state, "Invalid library format");
    return 1;
  }
  if (!seek_member(state, *handle, member)) return 1;
  auto touched = handle->touch_member();
  if (!checked(state, touched)) {
    report_warning(state, "%S(%S): Can't touch library member", library, member);
  }
  // The member's old time must not be served from the cache afterwards.
  forget_member_times(state);
  return 0;
}

std::optional<std::string> symbol_member(MakeState& state, std::string_view symbol,
                                         const std::string& library) {
  std::unique_ptr<LibraryHandle> handle = open_library(state, library, objlib::kOpenRead);
  if (!handle || !handle->is_library()) return std::nullopt;
  auto found = handle->find_symbol(symbol);
  return std::move(checked(state, found));
}

bool map_symbol_to_member(MakeState& state, target_cell& cell, const target_cell& library) {
  std::optional<std::string> member = symbol_member(state, cell.name, library_path(library));
  if (!member) {
    report_warning(state, "Cannot find member defining %S((%S))", library.name, cell.name);
    return false;
  }
  trace(state, "%S: Mapped ((%S)) to %S(%S)", state.program_name, cell.name, library.name, *member);
  rename_cell(state, cell, *member);
  cell.attributes &= static_cast<std::uint16_t>(~kAttrSymbol);
  return true;
}

void forget_member_times(MakeState& state) {
  MemberTimeCache& cache = state.libraries.cache;
  cache.valid = false;
  cache.complete = false;
  cache.library.clear();
  cache.entries.clear();
}

}  // namespace mk

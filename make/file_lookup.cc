#include "make/file_lookup.h"

#include "make/char_set.h"
#include "make/diagnostics.h"
#include "make/hash_tables.h"
#include "make/library_members.h"
#include "make/make_state.h"
#include "make/targets.h"
#include "make/text_routines.h"

namespace mk {

namespace {

bool is_absolute(std::string_view name) {
  if (name.empty()) return false;
  return name[0] == '/' || name[0] == '\\' || (name.size() > 1 && name[1] == ':');
}

// The suffix that picks the .SOURCE<suffix> list: from the last "." of the
// file-name part, ".NULL" when there is none. (Only the text after the
// last "." is searched for a directory separator.)
std::string_view search_suffix(const MakeState& state, std::string_view name) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return ".NULL";
  std::string_view suffix = name.substr(dot);
  if (file_name_part(state, suffix).size() != suffix.size()) return ".NULL";
  return suffix;
}

// The .SOURCE<suffix> list, null when there is none.
target_cell* source_list(MakeState& state, std::string_view suffix) {
  SourceListCache& cache = state.engine.source_lists;
  if (cache.cells != state.targets.store.size()) {
    cache.entries.clear();
    cache.cells = state.targets.store.size();
  }
  for (const SourceListCache::Entry& entry : cache.entries) {
    if (entry.suffix == suffix) return entry.list;
  }
  std::string name = ".SOURCE";
  name += suffix;
  target_cell* list = state.targets.find(name);
  cache.entries.push_back({std::string(suffix), list});
  return list;
}

void trace_check(MakeState& state, const std::string& name, TimeStamp time) {
  if (state.verbose) {
    trace(state, "checking for %S - %s", name, time != 0 ? "file exists" : "file does not exist");
  }
}

// The time of path for the cell's file: read ahead when path is the
// cell's own name and its time was read ahead, else from the file system.
TimeStamp cell_file_time(MakeState& state, const target_cell& cell, const std::string& path) {
  TimesReading* ahead = state.engine.times_ahead.reading.get();
  if (ahead && cell.time_ahead != 0 && (&path == &cell.name || path == cell.name)) {
    TimeStamp time = ahead->time(cell.time_ahead - 1);
    trace_check(state, path, time);
    return time;
  }
  return file_time(state, path, nullptr);
}

// A file read ahead: a plain name, neither special nor a pattern, member
// or reference.
bool read_ahead_candidate(const target_cell& cell) {
  if (cell.status & (kCellSpecial | kCellMeta) || cell.attributes & (kAttrLibMember | kAttrSymbol)) return false;
  static const CharSet kNotPlain("%()$");
  return cell.found_path.empty() && !cell.name.empty() && cell.name[0] != '.' &&
         kNotPlain.find_in(cell.name) == std::string_view::npos;
}

struct SearchResult {
  bool searched = false;  // the list had directories
  bool found = false;
  std::string first_candidate;
  std::string found_path;
};

// Tries each directory of a .SOURCE list in order; the first candidate
// whose time is not 0 is the answer.
SearchResult search_list(MakeState& state, target_cell& cell, target_cell& list) {
  SearchResult result;
  if (!list.rule) return result;
  for (prereq_link* link = list.rule->prereqs; link; link = link->next) {
    if (!link->cell) continue;
    const std::string& directory = link->cell->name;
    std::string candidate =
        directory == ".NULL" ? cell.name : join_path(state, directory, cell.name);
    cell.time = cell_file_time(state, cell, candidate);
    if (!result.searched) {
      result.searched = true;
      result.first_candidate = candidate;
    }
    if (cell.time != 0) {
      result.found = true;
      result.found_path = std::move(candidate);
      return result;
    }
  }
  return result;
}

}  // namespace

TimeStamp file_time(MakeState& state, const std::string& name, const target_cell* library) {
  if (library) {
    const std::string& path = library_path(*library);
    TimeStamp time = member_time(state, file_name_part(state, name), path);
    if (state.verbose) {
      trace(state, "checking for %S(%S) - %s", path, name, time != 0 ? "file exists" : "file does not exist");
    }
    return time;
  }
  RecentFileTimes& recent = state.engine.recent_times;
  TimeStamp time;
  if (const TimeStamp* known = recent.find(name)) {
    time = *known;
  } else {
    time = state.engine.disk->file_time(name);
    // Only files that exist: a missing one may be made by the next command.
    if (time != 0) recent.remember(name, time);
  }
  trace_check(state, name, time);
  return time;
}

void find_file(MakeState& state, target_cell& cell) {
  const target_cell* library =
      (cell.attributes & kAttrLibMember) ? library_of(state, &cell) : nullptr;
  // lib((symbol)) names the member that defines the symbol; when none
  // does, the cell keeps its time and stays not valid.
  if (cell.attributes & kAttrSymbol) {
    if (!library || !map_symbol_to_member(state, cell, *library)) return;
  }

  std::string found;
  std::string first_candidate;
  cell.status &= static_cast<std::uint16_t>(~kCellMemberTime);
  auto from_library = [&] {
    cell.time = file_time(state, cell.name, library);
    cell.status |= kCellMemberTime;
  };
  if (state.posix && (cell.attributes & kAttrLibMember)) {
    from_library();
  } else if (is_absolute(cell.name)) {
    cell.time = cell_file_time(state, cell, cell.name);
  } else if (cell.status & kCellTimeValid) {
    cell.time = cell_file_time(state, cell, cell_path(cell));
    return;
  } else {
    bool done = false;
    if (target_cell* list = source_list(state, search_suffix(state, cell.name))) {
      SearchResult r = search_list(state, cell, *list);
      if (r.searched) first_candidate = std::move(r.first_candidate);
      if (r.found) {
        found = std::move(r.found_path);
        done = true;
      }
    }
    if (!done) {
      if (target_cell* list = source_list(state, "")) {
        SearchResult r = search_list(state, cell, *list);
        if (first_candidate.empty() && r.searched) first_candidate = std::move(r.first_candidate);
        if (r.found) found = std::move(r.found_path);
        done = r.found || !(cell.attributes & kAttrLibMember);
      }
    }
    if (!done) {
      // A member that the .SOURCE search (the built-in rules list .NULL)
      // did not find is read from inside its library; without any .SOURCE
      // its own file is tried first.
      if (library && source_list(state, "")) {
        from_library();
      } else {
        cell.time = cell_file_time(state, cell, cell.name);
        if (cell.time == 0 && library) from_library();
      }
    }
  }

  const std::string& path = !found.empty() ? found : !first_candidate.empty() ? first_candidate : cell.name;
  // A file found under its own name keeps no second copy of it.
  if (path == cell.name)
    cell.found_path.clear();
  else
    cell.found_path = path;
  cell.status |= kCellTimeValid;
}

int touch_target(MakeState& state, const std::string& path, const target_cell* library) {
  if (library) return touch_member(state, file_name_part(state, path), library_path(*library));
  forget_file_times(state);
  return state.engine.disk->touch(path) == 0 ? 0 : 1;
}

TimeStamp current_time(MakeState& state) { return state.engine.disk->now(); }

std::string join_path(const MakeState& state, std::string_view directory, std::string_view name) {
  if (directory.empty()) return std::string(name);
  std::string path;
  path.reserve(directory.size() + 1 + name.size());
  path += directory;
  path += state.dirsepstr.empty() ? '/' : state.dirsepstr.front();
  path += name;
  return path;
}

void clear_member_time_cache(MakeState& state) {
  forget_member_times(state);
  forget_file_times(state);
}

void forget_file_times(MakeState& state) {
  state.engine.recent_times.forget();
  state.engine.times_ahead.reading.reset();
}

void read_times_ahead(MakeState& state) {
  TimesAhead& ahead = state.engine.times_ahead;
  if (ahead.ever_read) {
    for (target_cell& cell : state.targets.store) cell.time_ahead = 0;
  }
  ahead.reading.reset();
  ahead.ever_read = true;
  // Only what the goals lead to: a goal that is one file of a large
  // project reads that file's time alone. A file met is marked by its
  // place among the names; the few other cells met are marked visiting.
  std::vector<const std::string*> names;
  names.reserve(state.targets.store.size());  // pages untouched stay free
  std::vector<target_cell*> marked;
  // Depth first, a frame per cell on the path: a list of thousands of
  // prerequisites is walked in place, not copied.
  struct Frame {
    rule_block* rule;
    prereq_link* next;
  };
  std::vector<Frame> path;
  auto reach = [&](target_cell* cell) {
    if (!cell || cell->time_ahead != 0 || (cell->status & kCellVisiting)) return;
    if (read_ahead_candidate(*cell)) {
      names.push_back(&cell->name);
      cell->time_ahead = static_cast<std::uint32_t>(names.size());
    } else {
      cell->status |= kCellVisiting;
      marked.push_back(cell);
    }
    if (cell->rule) path.push_back({cell->rule, cell->rule->prereqs});
  };
  for (target_cell* goal = state.target_list; goal; goal = goal->next_target) reach(goal);
  while (!path.empty()) {
    Frame& top = path.back();
    if (!top.next) {
      top.rule = top.rule->next;  // the next rule of a :: chain
      if (top.rule)
        top.next = top.rule->prereqs;
      else
        path.pop_back();
      continue;
    }
    prereq_link* link = top.next;
    top.next = link->next;
    reach(link->cell);
  }
  for (target_cell* cell : marked) cell->status &= static_cast<std::uint16_t>(~kCellVisiting);
  ahead.reading = state.engine.disk->read_times(std::move(names));
}

}  // namespace mk

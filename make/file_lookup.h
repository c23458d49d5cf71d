#pragma once
// Finding a target's file and its time stamp: the .SOURCE and .SOURCE<suffix>
// directory lists, found paths, touching, the current time. Every time stamp
// is read through the engine's file-system seam, and a cell whose time is
// valid is not looked up again.
#include <string>
#include <string_view>

#include "make/disk_interface.h"
#include "make/records.h"

namespace mk {

struct MakeState;

// Sets the cell's found path and time stamp and marks its time valid.
void find_file(MakeState& state, target_cell& cell);

// The modification time of a file, 0 when missing; traced under -v. A
// library names a member inside it, whose time is in whole seconds.
TimeStamp file_time(MakeState& state, const std::string& name, const target_cell* library);

// True when the cell's time is older than `time`; compared at whole seconds
// when either is a library member's time.
inline bool cell_older(const target_cell& cell, TimeStamp time, bool time_is_member) {
  return is_older(cell.time, time, time_is_member || (cell.status & kCellMemberTime));
}

// 0 when the file (or member) was touched, non-zero when not.
int touch_target(MakeState& state, const std::string& path, const target_cell* library);

TimeStamp current_time(MakeState& state);

// directory + the first directory separator + name; the name alone without
// a directory.
std::string join_path(const MakeState& state, std::string_view directory, std::string_view name);

// Library members are read from inside their library; the cache of their
// times, and the few plain file times kept, are dropped whenever a command
// runs or the directory changes.
void clear_member_time_cache(MakeState& state);
// The plain file times kept (read ahead or read recently) alone.
void forget_file_times(MakeState& state);

// Reads at once the times of the plain files the goals lead to, where the
// file system does that faster than one file at a time; find_file takes
// them from there until they are forgotten.
void read_times_ahead(MakeState& state);

}  // namespace mk

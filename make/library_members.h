#pragma once
// Members of object libraries, written lib(member) and lib((symbol)): a
// member's time read from inside its library, a cache of those times for
// one library that lasts until the next command or directory change,
// touching a member in place, and finding the member that defines a symbol.
// The libraries themselves are read by objlib.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "make/disk_interface.h"
#include "make/objlib/library_handle.h"
#include "make/records.h"

namespace mk {

struct MakeState;

// Member times read from one library: every member passed while looking
// for one is kept, so the library is read once until the cache is dropped.
// Only the library that made the cache valid is cached; others are read
// afresh every time.
struct MemberTimeCache {
  struct Entry {
    TimeStamp time = 0;
  };
  bool valid = false;
  bool complete = false;  // every member of the library is in entries
  std::string library;
  std::unordered_map<std::string, Entry> entries;
};

// Opens a library; nullptr when the file cannot be opened.
using LibraryOpener = std::function<std::unique_ptr<objlib::LibraryHandle>(
    objlib::LibraryEnvironment& environment, const std::string& path, unsigned mode)>;

// What make keeps for its libraries during a run.
struct LibraryMembers {
  LibraryMembers();

  // The library reader's clock, time zone and count of opens (tests read
  // environment.open_calls to see what the cache saved).
  objlib::LibraryEnvironment environment;
  // Tests put libraries held in memory here.
  LibraryOpener open;
  MemberTimeCache cache;
  // Members dated 0 that were warned of, as "library(member)": once a run,
  // however often the cache is dropped.
  std::unordered_set<std::string> warned_epoch;
};

// The path a library cell is opened under: where it was found, else its name.
const std::string& library_path(const target_cell& library);

// The time of a member inside the library; 0 when the library cannot be
// opened or has no such member. A library in neither format is the error
// "accessing %S(%S): Invalid library format"; a member dated 0 draws the
// warning "can't extract timestamp for member %S(%S); using EPOCH", once a
// run.
TimeStamp member_time(MakeState& state, std::string_view member, const std::string& library);

// Sets the member's time inside the library to the current time: 0 done (or
// found but not changeable, which warns "%S(%S): Can't touch library
// member"), 1 when the library cannot be opened or lacks the member.
int touch_member(MakeState& state, std::string_view member, const std::string& library);

// The member of a library that defines a global symbol; none when no member
// does, when the file cannot be opened or is not a library.
std::optional<std::string> symbol_member(MakeState& state, std::string_view symbol,
                                         const std::string& library);

// Resolves a cell named lib((symbol)) to the member defining its symbol:
// the cell takes the member's name and loses .SYMBOL. False, with the
// warning "Cannot find member defining %S((%S))", when no member does.
bool map_symbol_to_member(MakeState& state, target_cell& cell, const target_cell& library);

// Drops every cached member time (a command ran or the directory changed).
void forget_member_times(MakeState& state);

}  // namespace mk

#pragma once
// What the update engine and recipe execution keep during the making of the
// goals: the file system and command seams, the directory stack of .SETDIR,
// the .REMOVE cell, the current goal and target, the temporary files.
#include <memory>
#include <string>
#include <vector>

#include "make/command_runner.h"
#include "make/disk_interface.h"
#include "make/records.h"
#include "make/temp_files.h"

namespace mk {

class JobScheduler;
class BuildPlan;

// The last few times of existing files read. Inference looks at a candidate file and the
// engine then looks up the same name as a target; this keeps that second
// look from reaching the file system. Forgotten whenever a command runs, a
// file is touched or the directory changes.
struct RecentFileTimes {
  static constexpr std::size_t kSize = 8;
  struct Entry {
    std::string path;
    TimeStamp time = 0;
  };
  Entry entries[kSize];
  std::size_t used = 0;
  std::size_t next = 0;

  const TimeStamp* find(const std::string& path) const {
    for (std::size_t i = 0; i < used; ++i) {
      if (entries[i].path == path) return &entries[i].time;
    }
    return nullptr;
  }
  void remember(const std::string& path, TimeStamp time) {
    entries[next] = Entry{path, time};
    next = (next + 1) % kSize;
    if (used < kSize) ++used;
  }
  void forget() { used = next = 0; }
};

// The times of the goals' plain files, read at once while the goals are
// made (target_cell::time_ahead is 1 + a cell's place in the reading).
// Forgotten, as the recent times are.
struct TimesAhead {
  std::unique_ptr<TimesReading> reading;  // null: none (or forgotten)
  bool ever_read = false;  // some cells may still point in from before
};

// The .SOURCE lists file lookup found, by the suffix after ".SOURCE" (""
// for .SOURCE itself). A list is a cell, and cells are never taken out of
// the table: the answers hold while it has as many cells as when they were
// found.
struct SourceListCache {
  struct Entry {
    std::string suffix;
    target_cell* list = nullptr;  // null: there is no such list
  };
  std::size_t cells = 0;
  std::vector<Entry> entries;
};

// One .SETDIR level: the directory to go back to and the .REMOVE list of the
// level below.
struct DirStackNode {
  std::string previous_directory;
  std::string directory;  // the one entered
  prereq_link* saved_removals = nullptr;
};

struct EngineState {
  EngineState();
  ~EngineState();

  // The seams; tests put fakes here.
  std::unique_ptr<DiskInterface> disk;
  std::unique_ptr<CommandRunner> runner;

  std::vector<DirStackNode> dir_stack;
  target_cell* remove_cell = nullptr;   // .REMOVE when it has a recipe
  target_cell* current_goal = nullptr;  // the target to make being made
  bool did_something = false;           // for "`%S' is up to date"
  // The target whose recipe is running; quit_make removes its file.
  target_cell* current_target = nullptr;
  recipe_line* group_prolog = nullptr;
  recipe_line* group_epilog = nullptr;
  // Set while quit_make runs .ERROR, so a failure inside it cannot recurse.
  bool running_error = false;
  // Set when make stops for a signal.
  bool interrupted = false;

  // Recipes side by side (-j N); null when they run one at a time.
  std::unique_ptr<JobScheduler> jobs;
  // The walk under -j while the goals are made; null otherwise.
  BuildPlan* plan = nullptr;

  TempFiles temp_files;
  RecentFileTimes recent_times;
  TimesAhead times_ahead;
  SourceListCache source_lists;

  // The rule a plain file without one is made with (see make_target); a
  // file without a rule has no prerequisites, so one is enough.
  rule_block spare_rule;
  bool spare_rule_in_use = false;
};

}  // namespace mk

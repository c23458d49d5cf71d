/*
 * Winds make down in a fixed order: jobs are stopped, makefiles closed, .ERROR made and targets
 * deleted before the directory, temporary files and closing message are dealt with. The steps
 * share MakeState, whose running_error flag keeps a failure inside .ERROR from starting the
 * sequence again. Make itself is ended by throwing MakeExit, so the callers unwind.
 */
#include "make/quit.h"

#include <cstdio>

#include "make/diagnostics.h"
#include "make/file_lookup.h"
#include "make/hash_tables.h"
#include "make/job_scheduler.h"
#include "make/line_reader.h"
#include "make/make_goals.h"
#include "make/make_limits.h"
#include "make/make_state.h"
#include "make/recipe_runner.h"
#include "runtime/file_system.h"

namespace mk {

bool return_to_makedir(MakeState& state) {
  clear_member_time_cache(state);
  return state.makedir.empty() || rt::change_directory(state.makedir) == 0;
}

void clean_temp_files(MakeState& state) { remove_temp_files(state); }

void write_leaving_directory_line(MakeState& state) {
  if (state.leaving_directory_line.empty()) return;
  *state.out << state.leaving_directory_line;
  state.out->flush();
  state.leaving_directory_line.clear();
}

namespace {

// directory: where the target's recipe ran, when not here.
void remove_target(MakeState& state, const target_cell& target, const std::string& directory = {}) {
  if ((target.attributes | state.global_attributes) & kAttrPrecious) return;
  // With directory "sub", "a.o" becomes "sub/a.o", while "/tmp/a.o" stays as it is.
  std::string path = directory.empty() || (!target.name.empty() && target.name.front() == '/') ? target.name : directory + "/" + target.name;
  // A target whose file was not removed, perhaps because it was never written, gets no message.
  if (rt::remove_file(path) == 0) {
    state.err->flush();
    *state.err << state.program_name << ": '" << target.name << "' removed.\n";
    state.err->flush();
  }
}

}  // namespace

void quit_make(MakeState& state, target_cell* target, bool exit_make) {
  if (state.engine.running_error) return;
  // Jobs still running are waited for (sent the interrupt first when make
  // stops for one); from here on recipes run one at a time.
  std::vector<JobScheduler::CutShort> cut_short;
  if (state.engine.jobs) cut_short = state.engine.jobs->stop(state.engine.interrupted);
  while (file_close(state)) {
  }
  if (target_cell* error = cell_lookup(state, ".ERROR")) {
    // Set before .ERROR is made, so that its failing commands are ignored.
    state.global_attributes |= kAttrIgnore;
    state.engine.running_error = true;
    error->status |= kCellRequested;
    make_error_target(state, *error);
  }
  if (target) remove_target(state, *target);
  for (const JobScheduler::CutShort& other : cut_short) {
    // The target passed in was handled just above, even if its job was cut short too.
    if (other.target != target) remove_target(state, *other.target, other.directory);
  }
  return_to_makedir(state);
  clean_temp_files(state);
  write_leaving_directory_line(state);
  if (exit_make) throw MakeExit{kExitFatal};
}

}  // namespace mk

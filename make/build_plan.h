#pragma once
// What the walk under -j keeps beside the graph: one record per make of a
// rule that had to stop (its prerequisites or its recipe's job still
// running), who waits for whom, and the records whose waits are over and
// that go on next. The update engine decides what is out of date; the plan
// only says what can go on.
#include <cstddef>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "make/records.h"
#include "make/target_make.h"

namespace mk {

struct Progress;

// One prerequisite a make waits for. A blocked wait was found busy in a
// make it did not start (another parent's, or another directory's): the
// prerequisite is looked at afresh once that ends.
struct Wait {
  target_cell* cell = nullptr;  // null for a rule of a :: chain
  Progress* on = nullptr;
  bool blocked = false;
  bool order_only = false;
};

enum class Phase {
  kPrereqs,  // waits for prerequisites
  kJob,      // waits for the recipe's job
  kChain,    // waits for the make of the next rule of a :: chain
  kDone,
};

struct Progress {
  TargetMake make;
  Phase phase = Phase::kPrereqs;
  bool chain = true;   // also makes the :: rules after its own
  bool walked = false;  // every prerequisite was gone through once
  rule_block* chain_next = nullptr;
  std::vector<Wait> waits;
  std::size_t outstanding = 0;     // waits not over yet
  std::vector<Progress*> waiters;  // told when this make is done
  bool woken = false;
  int job_status = 0;
  const target_cell* job_library = nullptr;  // the archive its job updates
  // Where the make works: make's own directory ("") or a .SETDIR one, and
  // the make that entered that directory, whose .REMOVE list applies.
  std::string directory;
  Progress* level = nullptr;
  Progress* outer_level = nullptr;  // what was the level before this one entered
  prereq_link* removals = nullptr;  // the level's .REMOVE list while it is stopped
  std::size_t goal = 0;             // the goal on whose behalf it started
  // The longest chain of makes waiting above this one, as last counted.
  int depth = 0;
  unsigned depth_mark = 0;
};

class BuildPlan {
 public:
  // A new record for a make about to begin; dropped again when the make
  // ends before it had to wait.
  Progress& create();
  void drop(Progress& record);
  // The make had to stop: found by its rule until it is done.
  void track(Progress& record) { busy_[record.make.rule] = &record; }
  Progress* busy(const rule_block* rule) const;

  void wait(Progress& waiter, Progress& on, target_cell* cell, bool blocked, bool order_only = false);
  void job_ended(Progress& record, int status);
  // The make ended: its waiters are told, and those waiting for nothing
  // more go on.
  void done(Progress& record);
  // The next record to go on, or null.
  Progress* next_woken();
  bool any_woken() const { return !woken_.empty(); }

  // Members of one archive are looked at only while nothing updates it.
  void note_writer(Progress& record);
  Progress* writer(const target_cell* library) const;

  // The rank of a job: how many makes at most wait, one above the other,
  // for the record's make to end. Deeper work goes first.
  int depth(Progress& record);

  // Where a new record works (see Progress).
  Progress* level = nullptr;
  std::size_t goal = 0;

 private:
  void wake(Progress& record);

  std::deque<Progress> records_;
  std::unordered_map<const rule_block*, Progress*> busy_;
  std::unordered_map<const target_cell*, Progress*> writers_;
  std::deque<Progress*> woken_;
  unsigned mark_ = 1;  // moves on whenever a wait is added
};

}  // namespace mk

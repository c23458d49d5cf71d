#pragma once
// Running recipes side by side under -j N. A recipe is collected into a job
// when its target is found out of date (its lines expanded with the
// target's own automatic macros, its temporary files written, each command
// built), then started at once when a job slot is free, else kept ready
// until one is, the deepest work first; its commands run one after
// another, each as a child started in the job's directory, with its output
// caught. make waits for the children with poll; the walk under -j goes on
// with other work while they run.
#include <sys/types.h>

#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "make/job_output.h"
#include "make/job_server.h"
#include "make/progress_line.h"
#include "make/records.h"

namespace mk {

struct MakeState;

struct JobStep {
  std::string echo;               // shown before the command starts
  std::vector<std::string> argv;  // empty: nothing to start
  bool group = false;             // a group file run by GROUPSHELL
  bool ignore = false;            // a failure is reported and ignored
  bool recursive = false;         // may take part in the job budget
};

struct Job {
  target_cell* target = nullptr;
  std::vector<JobStep> steps;
  std::shared_ptr<const std::vector<std::string>> environment;
  std::string directory;  // empty: make's own
  // The library the recipe updates: no two such jobs run at once.
  const target_cell* library = nullptr;
  // Called when the job ended, with 0 or 1 (failed under -k).
  std::function<void(int)> on_end;
  // Its rank among the jobs ready to start (higher first), asked for when
  // it has to wait for a slot.
  std::function<int()> rank;

  // While it runs.
  std::size_t next_step = 0;
  pid_t pid = -1;
  int pidfd = -1;
  int status = 0;
  bool fatal = false;  // failed without -k: make stops
  bool cut = false;    // stopped by an interrupt: its target is removed
  bool ended = false;
  JobOutput output;
  CaptureFile out;
  CaptureFile err;
};

class JobScheduler {
 public:
  // At most max_jobs at once (0: as many as the server's budget allows);
  // server may be null when there is none (max_jobs then bounds alone).
  JobScheduler(MakeState& state, int max_jobs, std::unique_ptr<JobServer> server);
  ~JobScheduler();
  JobScheduler(const JobScheduler&) = delete;
  JobScheduler& operator=(const JobScheduler&) = delete;

  // Recipes are collected into jobs (false once make is stopping).
  bool active() const { return !stopping_; }
  JobServer* server() { return server_.get(); }

  // The job a recipe is being collected into, between begin and submit.
  Job& begin(target_cell& target);
  Job* building() { return building_.get(); }
  void discard() { building_.reset(); }
  // Starts the job when a slot is free (and no other job updates its
  // library), else keeps it ready. False when there was nothing to start:
  // it has already ended.
  bool submit();
  // Starts ready jobs, highest rank first, while slots are free.
  void start_ready();
  // Waits until something happens (a job ended, a slot came free, a
  // signal) and deals with the jobs that ended.
  void wait_event();
  bool idle() const { return running_.empty() && ended_.empty() && ready_.empty() && fresh_.empty(); }

  // The environment for a new job: shared with the jobs before while it
  // did not change.
  std::shared_ptr<const std::vector<std::string>> environment(const std::vector<std::string>& now);

  // Runs until no job is left.
  void wait_all();
  // --progress: a status line on the terminal of fd (see ProgressLine).
  void show_progress(int fd);
  // Takes the status line away before make writes something itself.
  void clear_progress() {
    if (progress_) progress_->clear();
  }
  bool any_failed() const { return any_failed_; }

  // make is stopping: no more starts. After a failure the running jobs are
  // waited for; after an interrupt they are sent the interrupt, waited for
  // (briefly), and their targets come back to be removed, the failed one
  // first, each with the directory its job ran in (make itself may be in
  // another by then).
  struct CutShort {
    target_cell* target;
    std::string directory;
  };
  std::vector<CutShort> stop(bool interrupted);

 private:
  bool can_start(const Job& job) const;
  void rank_fresh();
  bool take_slot();
  void give_slot();
  void start(std::unique_ptr<Job> job);
  void start_step(Job& job);
  void step_ended(Job& job, int wait_status);
  // Reports a failed command; false when the job stops there.
  bool step_failed(Job& job, const JobStep& step, int status);
  void finish(Job& job);
  // Waits for something to happen: a child ended, a byte in the budget,
  // a signal; then deals with the jobs that ended.
  void poll_once(bool want_token);
  void reap();
  void signal_all(int signal);

  MakeState& state_;
  int max_jobs_;
  std::unique_ptr<JobServer> server_;
  std::unique_ptr<Job> building_;
  std::list<std::unique_ptr<Job>> running_;
  // Jobs waiting for a slot: fresh ones not ranked yet, the others by
  // rank, then in the order they came.
  std::vector<std::unique_ptr<Job>> fresh_;
  std::map<std::pair<int, std::uint64_t>, std::unique_ptr<Job>> ready_;
  std::uint64_t arrivals_ = 0;
  std::deque<std::unique_ptr<Job>> ended_;
  std::shared_ptr<const std::vector<std::string>> environment_;
  std::string home_;  // make's own directory, where jobs without one run
  std::unique_ptr<ProgressLine> progress_;
  bool stopping_ = false;
  bool interrupted_ = false;
  bool any_failed_ = false;
  std::vector<CutShort> cut_short_;
};

}  // namespace mk

#pragma once
// Running recipes side by side under -j N. A recipe is collected into a job
// when its target is found out of date (its lines expanded with the
// target's own automatic macros, its temporary files written, each command
// built), then started once a job slot is free; its commands run one after
// another, each as a child started in the job's directory, with its output
// caught. One thread waits for the children with poll; the update engine
// waits for a prerequisite's job before it compares times, and at every
// change of directory.
#include <sys/types.h>

#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "make/job_output.h"
#include "make/job_server.h"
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
  std::vector<std::string> environment;
  std::string directory;
  // The library the recipe updates: no two such jobs run at once.
  const target_cell* library = nullptr;
  // Called when the job ended, with 0 or 1 (failed under -k).
  std::function<void(int)> on_end;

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
  // Waits for a free slot (and for the job's library), then starts it.
  void submit();

  // Whether the target's job has not ended yet.
  bool pending(const target_cell* target) const { return by_target_.count(target) != 0; }
  // Runs until the target's job ended.
  void wait_for(const target_cell* target);
  // Runs until no job is left.
  void wait_all();
  bool any_failed() const { return any_failed_; }

  // make is stopping: no more starts. After a failure the running jobs are
  // waited for; after an interrupt they are sent the interrupt, waited for
  // (briefly), and their targets come back to be removed.
  std::vector<target_cell*> stop(bool interrupted);

 private:
  bool can_start(const Job& job) const;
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
  std::unordered_map<const target_cell*, Job*> by_target_;
  std::deque<std::unique_ptr<Job>> ended_;
  bool stopping_ = false;
  bool interrupted_ = false;
  bool any_failed_ = false;
  std::vector<target_cell*> cut_short_;
};

}  // namespace mk

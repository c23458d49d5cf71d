/*
 * Runs collected jobs side by side on a single control path, with no locks. A job goes from
 * building_ to running_, directly or through fresh_ and ready_, then to ended_, and finish writes
 * its output and reports its result. poll_once drives this: it reaps children, which starts a
 * job's next step, then acts on a noted signal, then finishes ended jobs. A slot must be taken
 * before start, and is given back when the job leaves running_. Once stop sets stopping_, it
 * drains ended_ itself and waiting jobs are dropped.
 */
#include "make/job_scheduler.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <sstream>

#include "make/diagnostics.h"
#include "make/file_lookup.h"
#include "make/interrupts.h"
#include "make/make_state.h"
#include "runtime/child_process.h"
#include "runtime/error_text.h"
#include "runtime/file_system.h"

namespace mk {

namespace {

// How long a wait sleeps before it looks for a signal noted meanwhile (the
// signal may have been taken by the other thread).
constexpr int kSignalCheckMs = 50;
// Children without a process descriptor are looked at this often.
constexpr int kReapCheckMs = 5;
// After an interrupt, how long the jobs get to end before they are killed.
constexpr auto kInterruptGrace = std::chrono::seconds(10);

// The descriptor becomes readable when the child ends, so poll can wait for it. On -1 the job is
// still reaped, by the shorter timeout in poll_once.
int open_pidfd(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

// Ends in a space without a newline, because step_failed decides what follows.
std::string error_code_text(MakeState& state, int status) {
  return format_message("%s: Error code %d ", {state.program_name, status});
}

}  // namespace

JobScheduler::JobScheduler(MakeState& state, int max_jobs, std::unique_ptr<JobServer> server)
    : state_(state), max_jobs_(max_jobs), server_(std::move(server)) {
  // Read once, before later directory changes, since jobs without a directory must run here
  // wherever make is by then.
  home_ = rt::current_directory().value_or(std::string());
}

JobScheduler::~JobScheduler() {
  clear_progress();
  // Only an unexpected way out leaves children here; they are not waited
  // for, but the budget gets its bytes back (the server does that).
  for (auto& job : running_) {
    if (job->pidfd >= 0) ::close(job->pidfd);
  }
}

Job& JobScheduler::begin(target_cell& target) {
  building_ = std::make_unique<Job>();
  building_->target = &target;
  return *building_;
}

bool JobScheduler::can_start(const Job& job) const {
  if (!job.library) return true;
  for (const auto& other : running_) {
    if (other->library == job.library) return false;
  }
  return true;
}

bool JobScheduler::take_slot() {
  // Every make owns one slot; the others come from the budget.
  if (running_.empty()) return true;
  // The limit is tested before the budget, so that no byte is taken for a job that may not start.
  if (max_jobs_ > 0 && running_.size() >= static_cast<std::size_t>(max_jobs_)) return false;
  return server_ ? server_->try_acquire() : true;
}

void JobScheduler::give_slot() {
  if (!server_) return;
  // One running job is covered by make's own slot. With three running, two bytes are held; when
  // one ends, one byte is needed and the other goes back.
  std::size_t needed = running_.empty() ? 0 : running_.size() - 1;
  while (server_->held() > needed) server_->release();
}

bool JobScheduler::submit() {
  std::unique_ptr<Job> job = std::move(building_);
  if (!job) return false;
  bool runs = false;
  for (const JobStep& step : job->steps) runs = runs || !step.argv.empty();
  if (!runs) {
    // Nothing to start: the echoed lines are all there is.
    clear_progress();
    job->output.write_to(*state_.out, *state_.err);
    if (progress_) progress_->draw();
    return false;
  }
  // Waiting jobs keep their turn: a new one starts directly only when both queues are empty.
  // take_slot comes last because it may take a byte, which only a job that really starts should
  // use.
  if (fresh_.empty() && ready_.empty() && can_start(*job) && take_slot()) {
    start(std::move(job));
  } else {
    fresh_.push_back(std::move(job));
  }
  return true;
}

void JobScheduler::rank_fresh() {
  for (std::unique_ptr<Job>& job : fresh_) {
    int rank = job->rank ? job->rank() : 0;
    // The map sorts ascending, so the rank is negated: rank 5 becomes -5 and comes before rank 2
    // at -2. The arrival number keeps equal ranks in order and the keys unique.
    ready_.emplace(std::make_pair(-rank, arrivals_++), std::move(job));
  }
  fresh_.clear();
}

void JobScheduler::start_ready() {
  if (stopping_) return;
  rank_fresh();
  for (auto it = ready_.begin(); it != ready_.end();) {
    // A job held up by its library is passed over, so that lower ranks can use the slot. Without a
    // slot no other job could start either, hence the break below.
    if (!can_start(*it->second)) {
      ++it;
      continue;
    }
    if (!take_slot()) break;
    std::unique_ptr<Job> job = std::move(it->second);
    it = ready_.erase(it);
    start(std::move(job));
  }
}

void JobScheduler::wait_event() {
  bool want_token = false;
  for (const auto& [key, job] : ready_) {
    // The budget is watched only when a byte would let some job start; otherwise a readable pipe
    // would wake poll again and again for nothing.
    if (can_start(*job)) {
      want_token = true;
      break;
    }
  }
  poll_once(want_token);
}

std::shared_ptr<const std::vector<std::string>> JobScheduler::environment(const std::vector<std::string>& now) {
  // A change makes a new vector and leaves the old one alone, as earlier jobs may still hold it.
  if (!environment_ || *environment_ != now) environment_ = std::make_shared<const std::vector<std::string>>(now);
  return environment_;
}

void JobScheduler::start(std::unique_ptr<Job> job) {
  Job& started = *job;
  if (progress_) progress_->started(started.target->name);
  running_.push_back(std::move(job));
  start_step(started);
  // True when no step left a child running. The reference stays valid through the moves, since
  // only the owning pointer moves.
  if (started.ended) {
    ended_.push_back(std::move(running_.back()));
    running_.pop_back();
    give_slot();
  }
}

// Starts at most one child and returns; step_ended calls it again for the next step. Steps without
// a command only add their echo. next_step is advanced first, so the running step is at next_step
// - 1.
void JobScheduler::start_step(Job& job) {
  while (job.next_step < job.steps.size()) {
    const JobStep& step = job.steps[job.next_step++];
    job.output.add_out(step.echo);
    if (step.argv.empty()) continue;
    rt::SpawnOptions options;
    options.env = job.environment.get();
    options.directory = job.directory;
    // make itself may be in a .SETDIR directory now.
    if (options.directory.empty() && !state_.engine.dir_stack.empty()) options.directory = home_;
    options.stdout_fd = job.out.fd();
    options.stderr_fd = job.err.fd();
    std::optional<std::string> overflow = rt::argument_overflow(step.argv, *job.environment);
    std::string why;
    if (overflow) {
      why = *overflow;
    } else {
      bool share_budget = step.recursive && server_;
      if (share_budget) server_->set_inherited(true);
      job.pid = rt::spawn_child_on_path(step.argv.front(), step.argv, options);
      // Saved at once, because set_inherited makes system calls that can change errno.
      int error = errno;
      if (share_budget) server_->set_inherited(false);
      if (job.pid > 0) {
        job.pidfd = open_pidfd(job.pid);
        return;
      }
      why = rt::host_error_text(error);
    }
    // As without -j: the message, with make going on, and the status -1.
    std::ostringstream message;
    std::ostream* err = state_.err;
    state_.err = &message;
    bool keep_going = state_.keep_going;
    state_.keep_going = true;
    report_error(state_, "%s: %s", step.argv.front(), why);
    state_.keep_going = keep_going;
    state_.err = err;
    job.output.add_err(message.str());
    // An ignored failure goes on to the next step; any other ends the job.
    if (!step_failed(job, step, -1)) break;
  }
  job.ended = true;
}

bool JobScheduler::step_failed(Job& job, const JobStep& step, int status) {
  job.output.add_err(error_code_text(state_, status));
  // A failed group file is also ignored under keep_going, where a plain command would set the
  // job's status to 1.
  if (step.ignore || (step.group && state_.keep_going)) {
    (step.group ? static_cast<void>(job.output.add_out("(Ignored)\n"))
                : static_cast<void>(job.output.add_err("(Ignored)\n")));
    return true;
  }
  job.output.add_err("\n");
  if (state_.keep_going) {
    job.status = 1;
  } else {
    job.fatal = true;
  }
  return false;
}

void JobScheduler::step_ended(Job& job, int wait_status) {
  if (job.pidfd >= 0) ::close(job.pidfd);
  job.pidfd = -1;
  job.pid = -1;
  job.output.add_out(job.out.take());
  job.output.add_err(job.err.take());
  int word = rt::status_word(wait_status);
  int type = rt::termination_of(word);
  // An abnormal end becomes 128 plus its type, so type 9 gives 137, and is treated as a failure.
  int status = type == rt::kNormalEnd ? rt::exit_code_of(word) : type + 0x80;
  if (type == rt::kEndedByInterrupt) {
    // Control-C went to the child; make stops as if it had got it itself.
    record_interrupt(2);
    job.cut = true;
  }
  if (stopping_ && interrupted_) job.cut = true;
  const JobStep& step = job.steps[job.next_step - 1];
  if (status != 0 && !step_failed(job, step, status)) {
    job.ended = true;
    return;
  }
  // Tested even after success or an ignored failure, so that an interrupted job starts no further
  // command.
  if (job.cut) {
    job.ended = true;
    return;
  }
  start_step(job);
}

void JobScheduler::reap() {
  for (auto it = running_.begin(); it != running_.end();) {
    Job& job = **it;
    int wait_status = 0;
    // WNOHANG keeps one unfinished child from holding up the others.
    pid_t got = job.pid > 0 ? ::waitpid(job.pid, &wait_status, WNOHANG) : 0;
    if (got == job.pid) step_ended(job, wait_status);
    if (job.ended) {
      ended_.push_back(std::move(*it));
      it = running_.erase(it);
      give_slot();
    } else {
      ++it;
    }
  }
}

void JobScheduler::poll_once(bool want_token) {
  std::vector<pollfd> fds;
  bool without_pidfd = false;
  for (const auto& job : running_) {
    if (job->pidfd >= 0) {
      fds.push_back(pollfd{job->pidfd, POLLIN, 0});
    } else {
      without_pidfd = true;
    }
  }
  // With nothing running, the next job uses make's own slot and needs no byte.
  if (want_token && server_ && !running_.empty()) fds.push_back(pollfd{server_->wait_fd(), POLLIN, 0});
  ::poll(fds.data(), fds.size(), without_pidfd ? kReapCheckMs : kSignalCheckMs);
  reap();
  // stop calls this in its own loop and finishes the ended jobs there; acting on the signal here
  // would throw out of that loop.
  if (stopping_) return;
  if (pending_interrupt()) check_interrupt(state_);
  while (!ended_.empty()) {
    // Taken off the queue first, since finish can throw or call on_end.
    std::unique_ptr<Job> job = std::move(ended_.front());
    ended_.pop_front();
    finish(*job);
  }
}

void JobScheduler::finish(Job& job) {
  clear_progress();
  job.output.write_to(*state_.out, *state_.err);
  if (progress_) progress_->ended();
  // The commands may have changed files whose times were kept.
  clear_member_time_cache(state_);
  if (stopping_) {
    if (job.cut || job.fatal) {
      // The directory is stored with the target because the job is destroyed soon after.
      cut_short_.push_back({job.target, job.directory.empty() ? home_ : job.directory});
    } else if (job.on_end) {
      job.on_end(job.status);
    }
    return;
  }
  if (job.fatal) {
    // The first failure: no more starts, the others are waited for, and
    // make ends as it does without -j. Its target is removed where the job
    // ran.
    cut_short_.push_back({job.target, job.directory.empty() ? home_ : job.directory});
    // The failed target is handed over through cut_short_, so it must not also count as the
    // current one.
    state_.engine.current_target = nullptr;
    if (state_.quit_handler) state_.quit_handler(state_);
    throw MakeExit{255};
  }
  if (job.status != 0) any_failed_ = true;
  if (job.on_end) job.on_end(job.status);
}

// Covers started jobs only; it takes nothing from the waiting queues.
void JobScheduler::wait_all() {
  while (!running_.empty() || !ended_.empty()) poll_once(false);
  clear_progress();
}

void JobScheduler::show_progress(int fd) {
  progress_ = std::make_unique<ProgressLine>(*state_.out, fd);
  // Dropping a line that is not shown lets the other methods test only the pointer.
  if (!progress_->shown()) progress_.reset();
}

void JobScheduler::signal_all(int signal) {
  for (const auto& job : running_) {
    // The test matters: kill with pid -1 would signal every process make is allowed to signal.
    if (job->pid > 0) ::kill(job->pid, signal);
  }
}

std::vector<JobScheduler::CutShort> JobScheduler::stop(bool interrupted) {
  // A repeated call gets an empty list, so the targets are handed out once.
  if (stopping_) return {};
  stopping_ = true;
  building_.reset();
  fresh_.clear();
  ready_.clear();
  auto deadline = std::chrono::steady_clock::now() + kInterruptGrace;
  // Marks the jobs as cut before signalling them, so their targets come back even if a command
  // exits normally. The grace period starts afresh here; after a plain failure there is no time
  // limit.
  auto interrupt = [&]() {
    interrupted_ = true;
    clear_pending_interrupt();
    deadline = std::chrono::steady_clock::now() + kInterruptGrace;
    for (auto& job : running_) job->cut = true;
    signal_all(SIGINT);
  };
  if (interrupted) interrupt();
  for (;;) {
    while (!ended_.empty()) {
      std::unique_ptr<Job> job = std::move(ended_.front());
      ended_.pop_front();
      finish(*job);
    }
    if (running_.empty()) break;
    poll_once(false);
    // A second Control-C while the running jobs are waited for.
    if (!interrupted_ && pending_interrupt()) interrupt();
    if (interrupted_ && std::chrono::steady_clock::now() > deadline) signal_all(SIGKILL);
  }
  // Children ended by the interrupt have noted it again through step_ended, and that must not
  // count as a new one.
  clear_pending_interrupt();
  clear_progress();
  return std::move(cut_short_);
}

}  // namespace mk

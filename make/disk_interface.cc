#include "make/disk_interface.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <limits>
#include <system_error>
#include <thread>

#include "runtime/file_system.h"

namespace mk {

namespace {

TimeStamp stat_time(std::string_view path) {
  struct stat info;
  if (rt::stat_file(path, info) != 0) return 0;
  // 0 stands for "missing": a file dated exactly at the epoch (as some
  // reproducible builds leave them) still exists, a moment later.
  TimeStamp time = from_seconds(info.st_mtim.tv_sec) + info.st_mtim.tv_nsec;
  return time == 0 ? 1 : time;
}

// Below this many names the threads cost more than they save.
constexpr std::size_t kReadAheadThreshold = 512;
constexpr unsigned kMaxReadAheadThreads = 8;
// Threads take the names in runs of this many, so that one slow directory
// does not hold the others up.
constexpr std::size_t kReadAheadRun = 256;
// A time not read yet (no file time comes this early).
constexpr TimeStamp kNotRead = std::numeric_limits<TimeStamp>::min();

// Threads read the times in order while the caller asks for them; a time
// the caller wants before a thread came to it is read by the caller. The
// first reading of a name is the one kept, so every answer for it agrees.
class ThreadedTimesReading final : public TimesReading {
 public:
  ThreadedTimesReading(std::vector<const std::string*> paths, unsigned threads)
      : paths_(std::move(paths)), times_(paths_.size()) {
    for (std::atomic<TimeStamp>& time : times_) time.store(kNotRead, std::memory_order_relaxed);
    for (unsigned t = 0; t < threads; ++t) workers_.emplace_back([this] { work(); });
  }
  ~ThreadedTimesReading() override { stop_.store(true, std::memory_order_relaxed); }

  TimeStamp time(std::size_t i) override {
    TimeStamp time = times_[i].load(std::memory_order_acquire);
    return time != kNotRead ? time : keep(i, stat_time(*paths_[i]));
  }

 private:
  TimeStamp keep(std::size_t i, TimeStamp read) {
    TimeStamp expected = kNotRead;
    if (times_[i].compare_exchange_strong(expected, read, std::memory_order_acq_rel)) return read;
    return expected;
  }
  void work() {
    for (;;) {
      std::size_t begin = next_run_.fetch_add(kReadAheadRun, std::memory_order_relaxed);
      if (begin >= paths_.size()) return;
      std::size_t end = std::min(begin + kReadAheadRun, paths_.size());
      for (std::size_t i = begin; i < end; ++i) {
        if (stop_.load(std::memory_order_relaxed)) return;
        if (times_[i].load(std::memory_order_relaxed) == kNotRead) keep(i, stat_time(*paths_[i]));
      }
    }
  }

  std::vector<const std::string*> paths_;
  std::vector<std::atomic<TimeStamp>> times_;
  std::atomic<std::size_t> next_run_{0};
  std::atomic<bool> stop_{false};
  std::vector<std::jthread> workers_;  // last, so joined before the rest goes
};

}  // namespace

TimeStamp RealDisk::file_time(const std::string& path) { return stat_time(path); }

std::unique_ptr<TimesReading> RealDisk::read_times(std::vector<const std::string*> paths) {
  unsigned threads = std::min(std::thread::hardware_concurrency(), kMaxReadAheadThreads);
  if (paths.size() < kReadAheadThreshold || threads < 2) return nullptr;
  try {
    return std::make_unique<ThreadedTimesReading>(std::move(paths), threads);
  } catch (const std::system_error&) {
    return nullptr;  // no thread to be had: file_time reads each
  }
}

int RealDisk::touch(const std::string& path) { return rt::set_file_times(path, -1, -1); }

int RealDisk::remove_file(const std::string& path) { return rt::remove_file(path); }

int RealDisk::change_directory(const std::string& path) { return rt::change_directory(path); }

std::optional<std::string> RealDisk::current_directory() { return rt::current_directory(); }

TimeStamp RealDisk::now() {
  struct timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  return from_seconds(now.tv_sec) + now.tv_nsec;
}

}  // namespace mk

#include "make/disk_interface.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <ctime>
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

}  // namespace

TimeStamp RealDisk::file_time(const std::string& path) { return stat_time(path); }

bool RealDisk::read_times(const std::vector<const std::string*>& paths, std::vector<TimeStamp>& times) {
  unsigned threads = std::min(std::thread::hardware_concurrency(), kMaxReadAheadThreads);
  if (paths.size() < kReadAheadThreshold || threads < 2) return false;
  times.assign(paths.size(), 0);
  std::atomic<std::size_t> next_run{0};
  auto work = [&] {
    for (;;) {
      std::size_t begin = next_run.fetch_add(kReadAheadRun, std::memory_order_relaxed);
      if (begin >= paths.size()) return;
      std::size_t end = std::min(begin + kReadAheadRun, paths.size());
      for (std::size_t i = begin; i < end; ++i) times[i] = stat_time(*paths[i]);
    }
  };
  {
    std::vector<std::jthread> workers;
    for (unsigned t = 1; t < threads; ++t) workers.emplace_back(work);
    work();
  }
  return true;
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

#include "make/disk_interface.h"

#include <sys/stat.h>

#include <algorithm>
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
constexpr std::size_t kPrefetchThreshold = 512;
constexpr unsigned kMaxPrefetchThreads = 8;

}  // namespace

TimeStamp RealDisk::file_time(const std::string& path) {
  if (!prefetched_.empty()) {
    if (auto known = prefetched_index_.find(path)) return known->second->time;
  }
  return stat_time(path);
}

void RealDisk::forget_prefetched() {
  if (prefetched_.empty()) return;
  prefetched_.clear();
  prefetched_index_ = {};
}

void RealDisk::prefetch_times(const std::vector<std::string_view>& paths) {
  forget_prefetched();
  unsigned threads = std::min(std::thread::hardware_concurrency(), kMaxPrefetchThreads);
  if (paths.size() < kPrefetchThreshold || threads < 2) return;
  prefetched_.resize(paths.size());
  {
    std::vector<std::jthread> workers;
    for (unsigned t = 0; t < threads; ++t) {
      workers.emplace_back([&, t] {
        std::size_t begin = paths.size() * t / threads, end = paths.size() * (t + 1) / threads;
        for (std::size_t i = begin; i < end; ++i) prefetched_[i] = {paths[i], stat_time(paths[i])};
      });
    }
  }
  for (Prefetched& entry : prefetched_) prefetched_index_.emplace(entry.name, &entry);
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

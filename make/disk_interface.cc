#include "make/disk_interface.h"

#include <sys/stat.h>

#include <ctime>

#include "runtime/file_system.h"

namespace mk {

TimeStamp RealDisk::file_time(const std::string& path) {
  struct stat info;
  if (rt::stat_file(path, info) != 0) return 0;
  // 0 stands for "missing": a file dated exactly at the epoch (as some
  // reproducible builds leave them) still exists, a moment later.
  TimeStamp time = from_seconds(info.st_mtim.tv_sec) + info.st_mtim.tv_nsec;
  return time == 0 ? 1 : time;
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

#include "make/disk_interface.h"

#include <sys/stat.h>

#include <ctime>

#include "runtime/file_system.h"

namespace mk {

TimeStamp RealDisk::file_time(const std::string& path) {
  struct stat info;
  if (rt::stat_file(path, info) != 0) return 0;
  // 0 stands for "missing": a file dated exactly at the epoch (as some
  // reproducible builds leave them) still exists, one second later.
  TimeStamp time = static_cast<TimeStamp>(info.st_mtime);
  return time == 0 ? 1 : time;
}

int RealDisk::touch(const std::string& path) { return rt::set_file_times(path, -1, -1); }

int RealDisk::remove_file(const std::string& path) { return rt::remove_file(path); }

int RealDisk::change_directory(const std::string& path) { return rt::change_directory(path); }

std::optional<std::string> RealDisk::current_directory() { return rt::current_directory(); }

TimeStamp RealDisk::now() { return static_cast<TimeStamp>(std::time(nullptr)); }

}  // namespace mk

#pragma once
// What the update engine asks of the file system: time stamps, touching,
// removing, the current directory. Behind an interface so that the engine
// can run against an in-memory file system with a fake clock in tests.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mk {

// Nanoseconds since 1 January 1970, at the host's resolution; 0 means
// "does not exist".
using TimeStamp = std::int64_t;
constexpr TimeStamp kNanosPerSecond = 1'000'000'000;

// The whole seconds of a time (rounded down), as traces show it and as
// times kept in whole seconds are compared.
constexpr std::int64_t whole_seconds(TimeStamp time) {
  return time >= 0 ? time / kNanosPerSecond : -((-time + kNanosPerSecond - 1) / kNanosPerSecond);
}
constexpr TimeStamp from_seconds(std::int64_t seconds) { return seconds * kNanosPerSecond; }

// a < b, at whole seconds when either time is known only to the second
// (archives keep member times so): a member dated in the second its object
// was written is not older than the object. A missing file (0) is older
// than any that exists, even one dated at the epoch.
constexpr bool is_older(TimeStamp a, TimeStamp b, bool whole_seconds_only) {
  if (whole_seconds_only && a != 0 && b != 0) return whole_seconds(a) < whole_seconds(b);
  return a < b;
}

// The times of many files being read at once, apart from the caller; each
// is asked for by its place among the names.
class TimesReading {
 public:
  virtual ~TimesReading() = default;
  // The time of the i-th name: as read ahead, or read now when the reading
  // has not come to it yet; asked again, the same answer.
  virtual TimeStamp time(std::size_t i) = 0;
};

class DiskInterface {
 public:
  virtual ~DiskInterface() = default;
  // The modification time of a file, or 0 when it cannot be read.
  virtual TimeStamp file_time(const std::string& path) = 0;
  // Sets access and modification times to now; 0 done, -1 with errno.
  virtual int touch(const std::string& path) = 0;
  // 0 removed, -1 with errno.
  virtual int remove_file(const std::string& path) = 0;
  // 0 changed, -1 with errno.
  virtual int change_directory(const std::string& path) = 0;
  virtual std::optional<std::string> current_directory() = 0;
  virtual TimeStamp now() = 0;
  // Starts reading the times of many files at once, where that is faster
  // than one file_time call after another; null when it leaves them to
  // file_time. The names must stay as they are while the reading lives.
  virtual std::unique_ptr<TimesReading> read_times(std::vector<const std::string*> paths) {
    (void)paths;
    return nullptr;
  }
};

// The host's file system through the run-time layer.
class RealDisk : public DiskInterface {
 public:
  TimeStamp file_time(const std::string& path) override;
  int touch(const std::string& path) override;
  int remove_file(const std::string& path) override;
  int change_directory(const std::string& path) override;
  std::optional<std::string> current_directory() override;
  TimeStamp now() override;
  // Many small stat calls are spread over threads: the file system answers
  // them in parallel, and a no-op run over a large project is mostly these.
  // The threads run while the goals are made, so that the engine's walk and
  // the reading go side by side.
  std::unique_ptr<TimesReading> read_times(std::vector<const std::string*> paths) override;
};

}  // namespace mk

#pragma once
// What the update engine asks of the file system: time stamps, touching,
// removing, the current directory. Behind an interface so that the engine
// can run against an in-memory file system with a fake clock in tests.
#include <cstdint>
#include <optional>
#include <string>

namespace mk {

// Seconds since 1 January 1970, signed 32-bit; 0 means "does not exist".
using TimeStamp = std::int32_t;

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
};

}  // namespace mk

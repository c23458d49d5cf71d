#include "make/disk_interface.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "runtime/file_system.h"

namespace mk {
namespace {

namespace fs = std::filesystem;

TEST(RealDisk, TimesTouchAndMissingFiles) {
  fs::path dir = fs::temp_directory_path() / "realdisk-test";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string file = (dir / "f").string();
  RealDisk disk;
  EXPECT_EQ(disk.file_time(file), 0);
  EXPECT_NE(disk.touch(file), 0);  // touching does not create
  std::ofstream(file) << "x";
  ASSERT_EQ(rt::set_file_times(file, 1000, 1000), 0);
  EXPECT_EQ(disk.file_time(file), from_seconds(1000));
  // The host's full resolution: 0.4 s within a second is seen.
  struct timespec times[2] = {{1000, 400'000'000}, {1000, 400'000'000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  EXPECT_EQ(disk.file_time(file), from_seconds(1000) + 400'000'000);
  // A file dated at the epoch exists: it must not read as missing.
  ASSERT_EQ(rt::set_file_times(file, 0, 0), 0);
  EXPECT_EQ(disk.file_time(file), 1);
  TimeStamp before = disk.now();
  EXPECT_EQ(disk.touch(file), 0);
  // File times come from the kernel's coarse clock, a tick behind.
  EXPECT_GE(disk.file_time(file), before - kNanosPerSecond / 10);
  EXPECT_LE(disk.file_time(file), disk.now());
  EXPECT_EQ(disk.remove_file(file), 0);
  EXPECT_EQ(disk.file_time(file), 0);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace mk

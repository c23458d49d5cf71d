#include "make/disk_interface.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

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

// Many names: read on threads while they are asked for. Every answer is the
// file's time, asked in any order and asked again; a reading given up
// half way leaves nothing behind.
TEST(RealDisk, TimesReadAheadAnswerInAnyOrder) {
  if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one processor: no threads";
  fs::path dir = fs::temp_directory_path() / "realdisk-ahead-test";
  fs::remove_all(dir);
  fs::create_directories(dir);
  constexpr int kFiles = 3000;
  std::vector<std::string> names;
  for (int i = 0; i < kFiles; ++i) {
    names.push_back((dir / ("f" + std::to_string(i))).string());
    if (i % 7 == 3) continue;  // missing
    std::ofstream(names.back()) << "";
    ASSERT_EQ(rt::set_file_times(names.back(), 1000 + i, 1000 + i), 0);
  }
  auto expected = [](int i) { return i % 7 == 3 ? 0 : from_seconds(1000 + i); };
  std::vector<const std::string*> paths;
  for (const std::string& name : names) paths.push_back(&name);
  RealDisk disk;
  std::unique_ptr<TimesReading> reading = disk.read_times(paths);
  ASSERT_NE(reading, nullptr);
  for (int i = kFiles - 1; i >= 0; --i) EXPECT_EQ(reading->time(i), expected(i)) << i;
  for (int i = 0; i < kFiles; i += 5) EXPECT_EQ(reading->time(i), expected(i)) << i;
  reading = disk.read_times(paths);
  EXPECT_EQ(reading->time(kFiles / 2), expected(kFiles / 2));
  reading.reset();
  // Few names are left to file_time.
  paths.resize(10);
  EXPECT_EQ(disk.read_times(paths), nullptr);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace mk

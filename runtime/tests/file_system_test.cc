/*
 * Runs the rt file calls on real files and checks their results, drive mapping and error codes.
 * ScopedEnv sets a DRIVE_x variable, the call under test resolves its path through it, and the
 * outcome is compared with what the host holds. Failures are read from errno, which several tests
 * also pass through dos_error_number and host_error_text.
 */
#include "runtime/file_system.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <functional>

#include "runtime/error_text.h"
#include "testsupport/test_support.h"

namespace {

namespace fs = std::filesystem;

TEST(Drives, Resolution) {
  test_support::ScopedEnv c("DRIVE_C", "/work/c");
  test_support::ScopedEnv d("DRIVE_D", "/work/d/");
  struct Row {
    const char* path;
    const char* host;
  };
  const Row rows[] = {
      {"c:/src/x.c", "/work/c/src/x.c"},  {"C:/src/x.c", "/work/c/src/x.c"},
      {"c:\\src\\x.c", "/work/c/src/x.c"}, {"c:x.c", "/work/c/x.c"},
      {"c:", "/work/c"},                   {"c:/", "/work/c"},
      {"d:/src", "/work/d/src"},           {"d://src", "/work/d/src"},
      {"/abs/Path", "/abs/Path"},          {"Relative\\name", "Relative\\name"},
      {"1:/x", "1:/x"},                    {"", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    auto host = rt::resolve_path(row.path);
    ASSERT_TRUE(host);
    EXPECT_EQ(*host, row.host);
  }
}

TEST(Drives, UnmappedDriveIsInvalidDrive) {
  test_support::ScopedEnv q("DRIVE_Q", std::nullopt);
  test_support::ScopedEnv r("DRIVE_R", "");
  for (const char* path : {"q:/x", "Q:x", "r:/x"}) {
    SCOPED_TRACE(path);
    // Each path here expects the same code, so one left from the previous round would pass if
    // errno were not cleared.
    errno = 0;
    EXPECT_FALSE(rt::resolve_path(path));
    EXPECT_EQ(errno, rt::kInvalidDriveErrno);
    EXPECT_EQ(rt::dos_error_number(errno), rt::kInvalidDrive);
    EXPECT_EQ(rt::host_error_text(errno), "invalid drive specified");
  }
}

TEST(Drives, EveryOperationFailsOnAnUnmappedDrive) {
  test_support::ScopedEnv q("DRIVE_Q", std::nullopt);
  struct stat info {};
  // Each entry reduces its call's own sign of failure, -1 or an empty result, to true. The rename
  // keeps both names on q:, so that it meets the missing mapping and not the rule against crossing
  // drives.
  const std::pair<const char*, std::function<bool()>> operations[] = {
      {"open", [] { return rt::open_file("q:/x", O_RDONLY) == -1; }},
      {"stat", [&] { return rt::stat_file("q:/x", info) == -1; }},
      {"lstat", [&] { return rt::lstat_file("q:/x", info) == -1; }},
      {"access", [] { return rt::access_file("q:/x", F_OK) == -1; }},
      {"remove", [] { return rt::remove_file("q:/x") == -1; }},
      {"rmdir", [] { return rt::remove_directory("q:/x") == -1; }},
      {"mkdir", [] { return rt::make_directory("q:/x") == -1; }},
      {"chdir", [] { return rt::change_directory("q:/x") == -1; }},
      {"utime", [] { return rt::set_file_times("q:/x", 1, 1) == -1; }},
      {"rename", [] { return rt::rename_file("q:/x", "q:/y") == -1; }},
      {"list", [] { return !rt::list_directory("q:/"); }},
      {"canonical", [] { return !rt::canonical_name("q:/x"); }},
      {"space", [] { return !rt::disk_space("q:/"); }},
  };
  for (const auto& [name, failed] : operations) {
    SCOPED_TRACE(name);
    errno = 0;
    EXPECT_TRUE(failed());
    EXPECT_EQ(errno, rt::kInvalidDriveErrno);
  }
}

TEST(Drives, OperationsReachTheMappedDirectory) {
  test_support::ScratchDir dir;
  test_support::ScopedEnv e("DRIVE_E", dir.str());
  ASSERT_EQ(rt::make_directory("e:/Src"), 0);
  int fd = rt::open_file("e:\\Src\\Main.c", O_WRONLY | O_CREAT | O_EXCL, 0644);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(rt::write_fd(fd, "int x;\n", 7), 7);
  EXPECT_EQ(rt::close_fd(fd), 0);
  EXPECT_EQ(test_support::read_file(dir / "Src/Main.c"), "int x;\n");

  errno = 0;
  EXPECT_EQ(rt::open_file("e:/Src/Main.c", O_WRONLY | O_CREAT | O_EXCL), -1);
  EXPECT_EQ(rt::dos_error_number(errno), rt::kAlreadyExists);

  // The access time comes before the modification time; two different values would show them
  // swapped.
  ASSERT_EQ(rt::set_file_times("e:/Src/Main.c", 1000, 2000), 0);
  struct stat info {};
  ASSERT_EQ(rt::stat_file("e:/Src/Main.c", info), 0);
  EXPECT_EQ(info.st_mtime, 2000);
  EXPECT_EQ(info.st_atime, 1000);

  auto names = rt::list_directory("e:/Src");
  ASSERT_TRUE(names);
  EXPECT_EQ(*names, std::vector<std::string>{"Main.c"});
  // The expected name goes through fs::canonical too, since the scratch directory may itself lie
  // behind a symbolic link.
  EXPECT_EQ(rt::canonical_name("e:/Src/../Src/Main.c"), fs::canonical(dir / "Src/Main.c").string());
  auto space = rt::disk_space("e:/");
  ASSERT_TRUE(space);
  EXPECT_GT(space->cluster_size, 0u);

  {
    // Leaving this block restores the old directory before e:/Src is removed, so the process does
    // not stay in a deleted directory.
    test_support::ScopedCwd keep(fs::current_path());
    ASSERT_EQ(rt::change_directory("e:/Src"), 0);
    // The host path as it is: case kept.
    EXPECT_EQ(rt::current_directory(), fs::canonical(dir / "Src").string());
  }
  EXPECT_EQ(rt::remove_file("e:/Src/Main.c"), 0);
  EXPECT_EQ(rt::remove_directory("e:/Src"), 0);
  EXPECT_FALSE(fs::exists(dir / "Src"));
}

// Both letters map to one directory, so the host itself would allow the rename; EXDEV can only
// come from comparing the drive letters. That comparison ignores case, as the rename from f: to F:
// shows.
TEST(Rename, DriveRule) {
  test_support::ScratchDir dir;
  test_support::ScopedEnv f("DRIVE_F", dir.str());
  test_support::ScopedEnv g("DRIVE_G", dir.str());
  dir.write("a", "A");
  dir.write("b", "B");

  errno = 0;
  EXPECT_EQ(rt::rename_file("f:/a", "g:/c"), -1);
  EXPECT_EQ(errno, EXDEV);
  EXPECT_EQ(rt::host_error_text(errno), "not the same device");
  EXPECT_TRUE(fs::exists(dir / "a"));

  // Same drive, existing target: replaced.
  EXPECT_EQ(rt::rename_file("f:/a", "F:/b"), 0);
  EXPECT_EQ(test_support::read_file(dir / "b"), "A");
  // A host path on one side is no other drive.
  EXPECT_EQ(rt::rename_file("f:/b", dir / "c"), 0);
  EXPECT_EQ(rt::rename_file(dir / "c", "g:/d"), 0);
  EXPECT_EQ(test_support::read_file(dir / "d"), "A");
}

TEST(FileSystem, OverlongNamesFailCleanly) {
  std::string name = "/tmp/" + std::string(PATH_MAX + 10, 'n');
  struct stat info {};
  errno = 0;
  EXPECT_EQ(rt::stat_file(name, info), -1);
  EXPECT_EQ(errno, ENAMETOOLONG);
  EXPECT_EQ(rt::host_error_text(errno), "name too long");
  EXPECT_EQ(rt::open_file(name, O_RDONLY), -1);
  EXPECT_FALSE(rt::canonical_name(name));
  // The mapping puts "/tmp" in place of "h:", so the host path is again PATH_MAX + 15 characters
  // long.
  test_support::ScopedEnv h("DRIVE_H", "/tmp");
  EXPECT_EQ(rt::open_file("h:/" + std::string(PATH_MAX + 10, 'n'), O_RDONLY), -1);
  EXPECT_EQ(errno, ENAMETOOLONG);
}

// A pipe grows to the size asked for and never shrinks; past the host's
// limit it stays as it was; anything but a pipe is refused.
TEST(FileSystem, WidenPipe) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  long before = fcntl(ends[1], F_GETPIPE_SZ);
  // 1024 bytes is less than one page, hence below the size of any pipe, and the call answers with
  // the size already there.
  EXPECT_EQ(rt::widen_pipe(ends[1], 1024), before);
  EXPECT_EQ(rt::widen_pipe(ends[1], 256 * 1024), 256 * 1024);
  // Both ends share one buffer, so the growth made through the write end shows at the read end.
  EXPECT_EQ(fcntl(ends[0], F_GETPIPE_SZ), 256 * 1024);
  EXPECT_EQ(rt::widen_pipe(ends[1], 128 * 1024), 256 * 1024);
  // The host's limit binds only unprivileged processes; root may be granted the 1 GiB asked for
  // here.
  if (geteuid() != 0) {
    EXPECT_EQ(rt::widen_pipe(ends[1], std::size_t{1} << 30), 256 * 1024);
  }
  close(ends[0]);
  close(ends[1]);

  int file = open("/dev/null", O_WRONLY);
  ASSERT_GE(file, 0);
  EXPECT_EQ(rt::widen_pipe(file, 1 << 20), -1);
  close(file);
}

}  // namespace

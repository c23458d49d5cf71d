/*
 * Checks how temporary files are named and created. A name joins a directory, up to four prefix
 * characters, four hex digits from the process id and a three-letter counter, and TempNamer moves
 * the counter on until a name is free. make_temp_name returns the name without creating anything,
 * while create_temp_file also opens the file. Tests that occupy names beforehand use process_tag
 * and format_name to work out which ones will come first.
 */
#include "runtime/temp_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <regex>

#include "runtime/root_path.h"
#include "testsupport/test_support.h"

namespace {

namespace fs = std::filesystem;
using rt::TempNamer;

// The suffix is the counter in base 26 with `a` as zero: 675 is 25 * 26 + 25 and gives `azz`, 676
// gives `baa`, and 17576, which is 26 cubed, wraps round to `aaa`. The tag is padded to four
// upper-case hex digits, backslashes become slashes, and a trailing slash is not doubled.
TEST(TempName, Pattern) {
  struct Row {
    const char* directory;
    const char* prefix;
    unsigned tag;
    unsigned counter;
    const char* expected;
  };
  const Row rows[] = {
      {"/tmp", "cm$", 0x1A2B, 0, "/tmp/cm$1A2B.aaa"},
      {"/tmp", "cm$", 0x1A2B, 1, "/tmp/cm$1A2B.aab"},
      {"/tmp", "cm$", 0x1A2B, 26, "/tmp/cm$1A2B.aba"},
      {"/tmp", "cm$", 0x1A2B, 675, "/tmp/cm$1A2B.azz"},
      {"/tmp", "cm$", 0x1A2B, 676, "/tmp/cm$1A2B.baa"},
      {"/tmp", "cm$", 0x1A2B, 17575, "/tmp/cm$1A2B.zzz"},
      {"/tmp", "cm$", 0x1A2B, 17576, "/tmp/cm$1A2B.aaa"},
      {"/tmp", "prefix", 0xabcd, 0, "/tmp/prefABCD.aaa"},
      {"/tmp", "", 0x0001, 0, "/tmp/0001.aaa"},
      {"/tmp/", "mk", 0xF00F, 0, "/tmp/mkF00F.aaa"},
      {"c:\\temp\\work", "mk", 0x0042, 0, "c:/temp/work/mk0042.aaa"},
      {".", "mk", 0x0042, 0, "./mk0042.aaa"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.expected);
    EXPECT_EQ(TempNamer::format_name(row.directory, row.prefix, row.tag, row.counter), row.expected);
  }
}

TEST(TempName, NamesAreNewAndNotCreated) {
  test_support::ScratchDir dir;
  TempNamer namer;
  auto first = namer.make_temp_name(dir.str().c_str(), "abcdef");
  // The first name was never created, so the file system still shows it as free; the second
  // differs because the namer's own counter has moved on.
  auto second = namer.make_temp_name(dir.str().c_str(), "abcdef");
  ASSERT_TRUE(first && second);
  char tag[5];
  // Only the low 16 bits of the process id fit the four digits: 70000 is 0x11170 and gives `1170`.
  std::snprintf(tag, sizeof tag, "%04X", static_cast<unsigned>(::getpid()) & 0xFFFF);
  EXPECT_EQ(*first, dir.str() + "/abcd" + tag + ".aaa");
  EXPECT_EQ(*second, dir.str() + "/abcd" + tag + ".aab");
  EXPECT_FALSE(fs::exists(*first));
}

TEST(TempName, TakenNamesAreSkipped) {
  test_support::ScratchDir dir;
  unsigned tag = TempNamer::process_tag();
  dir.write(fs::path(TempNamer::format_name(dir.str(), "t", tag, 0)).filename(), "x");
  // A dangling link counts as taken too.
  fs::create_symlink(dir / "nowhere", TempNamer::format_name(dir.str(), "t", tag, 1));
  // A new namer starts at counter 0, so it meets both taken names and settles on 2.
  TempNamer namer;
  EXPECT_EQ(namer.make_temp_name(dir.str().c_str(), "t"), TempNamer::format_name(dir.str(), "t", tag, 2));
}

// The order is the given directory, TMPDIR, /tmp below the mapped root, and then the current
// directory. A candidate that is absent, empty, missing, a plain file or too long is passed over.
TEST(TempName, DirectoryFallbackOrder) {
  test_support::ScratchDir scratch;
  std::string given = scratch / "given";
  std::string tmpdir = scratch / "tmpdir";
  std::string root = scratch / "root";
  std::string cwd = scratch / "cwd";
  // `missing` is left out on purpose, so that rows can name a path that does not exist.
  for (const std::string& d : {given, tmpdir, root + "/tmp", cwd}) fs::create_directories(d);
  std::string plain_file = scratch.write("file", "x");
  std::string missing = scratch / "missing";

  struct Row {
    const char* name;
    std::optional<std::string> given;
    std::optional<std::string> tmpdir;
    std::string root;
    std::string expected;
  };
  const Row rows[] = {
      {"given directory", given, tmpdir, root, given},
      {"given missing: TMPDIR", missing, tmpdir, root, tmpdir},
      {"given is a file: TMPDIR", plain_file, tmpdir, root, tmpdir},
      {"no given: TMPDIR", std::nullopt, tmpdir, root, tmpdir},
      {"TMPDIR missing: mapped /tmp", missing, missing, root, root + "/tmp"},
      {"TMPDIR unset: mapped /tmp", std::nullopt, std::nullopt, root, root + "/tmp"},
      {"TMPDIR empty: mapped /tmp", std::nullopt, "", root, root + "/tmp"},
      {"no mapped /tmp: current directory", missing, missing, missing, "."},
      {"given longer than PATH_MAX", std::string(5000, 'd'), tmpdir, root, tmpdir},
  };
  // Declared after the scratch directory, so the process leaves `cwd` before the tree is removed.
  test_support::ScopedCwd in(cwd);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    test_support::ScopedEnv env("TMPDIR", row.tmpdir);
    rt::RootMap roots(row.root);
    EXPECT_EQ(TempNamer::choose_directory(row.given ? row.given->c_str() : nullptr, roots),
              row.expected);
    TempNamer namer(roots);
    auto name = namer.make_temp_name(row.given ? row.given->c_str() : nullptr, "tmp");
    ASSERT_TRUE(name);
    // For the last fallback the name starts with `./`, so its parent is `.` just like the expected
    // value.
    EXPECT_EQ(fs::path(*name).parent_path(), fs::path(row.expected));
  }
}

// Counter 0 is a plain file and counter 1 a dangling link, so the first name that can be created
// has counter 2. An open that followed the link would make `target`, which is checked at the end.
TEST(TempFile, CreatedExclusivelyPastTakenNames) {
  test_support::ScratchDir dir;
  unsigned tag = TempNamer::process_tag();
  std::string taken = TempNamer::format_name(dir.str(), "mk", tag, 0);
  dir.write(fs::path(taken).filename(), "keep");
  std::string target = dir / "target";
  std::string link = TempNamer::format_name(dir.str(), "mk", tag, 1);
  fs::create_symlink(target, link);

  TempNamer namer;
  auto created = namer.create_temp_file(dir.str().c_str(), "mk");
  ASSERT_TRUE(created);
  EXPECT_EQ(created->name, TempNamer::format_name(dir.str(), "mk", tag, 2));
  struct stat info {};
  ASSERT_EQ(::fstat(created->fd, &info), 0);
  // The mode is exactly 0600, so other users can neither read nor write the file.
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(::write(created->fd, "data", 4), 4);
  // Close-on-exec keeps the descriptor out of programs started later.
  EXPECT_NE(::fcntl(created->fd, F_GETFD) & FD_CLOEXEC, 0);
  ::close(created->fd);

  EXPECT_EQ(test_support::read_file(taken), "keep");
  EXPECT_FALSE(fs::exists(target)) << "the link was followed";
  EXPECT_EQ(test_support::read_file(created->name), "data");
}

// With every suffix occupied, the search must end after one round of the counter; waiting for a
// free name would hang the test.
TEST(TempFile, EveryNameTakenFailsInsteadOfLooping) {
  test_support::ScratchDir dir;
  unsigned tag = TempNamer::process_tag();
  for (unsigned counter = 0; counter < TempNamer::kNameCount; ++counter) {
    int fd = ::open(TempNamer::format_name(dir.str(), "f", tag, counter).c_str(),
                    O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
  }
  TempNamer namer;
  errno = 0;
  EXPECT_FALSE(namer.create_temp_file(dir.str().c_str(), "f"));
  EXPECT_EQ(errno, EEXIST);
  EXPECT_FALSE(namer.make_temp_name(dir.str().c_str(), "f"));
  EXPECT_EQ(errno, EEXIST);
}

TEST(TempName, NamesThatCannotBeLookedUpFail) {
  // The directory passes the checks, but every name in it is too long.
  test_support::ScratchDir dir;
  std::string deep = dir.str();
  // The directory ends up PATH_MAX - 12 characters long or one more, which still fits. A name adds
  // a slash and 12 characters, four each for `long`, the tag and the suffix, and goes over the
  // limit. Parts of at most 200 characters stay below the usual limit of 255 for a single name.
  while (deep.size() < PATH_MAX - 12) {
    deep += "/" + std::string(std::min<std::size_t>(200, PATH_MAX - 12 - deep.size()), 'd');
    if (deep.back() == '/') break;
  }
  std::error_code error;
  fs::create_directories(deep, error);
  if (error) GTEST_SKIP() << "cannot build a deep directory: " << error.message();
  TempNamer namer;
  errno = 0;
  EXPECT_FALSE(namer.make_temp_name(deep.c_str(), "long"));
  EXPECT_EQ(errno, ENAMETOOLONG);
  EXPECT_FALSE(namer.create_temp_file(deep.c_str(), "long"));
  EXPECT_EQ(errno, ENAMETOOLONG);
}

TEST(TempFile, CreationFailureIsReported) {
  test_support::ScratchDir dir;
  std::string gone = dir / "gone";
  fs::create_directory(gone);
  test_support::ScopedCwd in(gone);
  fs::remove(gone);  // "." still looks like a directory, but nothing can be made in it
  test_support::ScopedEnv env("TMPDIR", std::nullopt);
  // With no argument, no TMPDIR and no mapped /tmp, the choice falls on `.`, the directory just
  // removed.
  rt::RootMap roots(dir / "missing");
  TempNamer namer(roots);
  errno = 0;
  EXPECT_FALSE(namer.create_temp_file(nullptr, "x"));
  EXPECT_EQ(errno, ENOENT);
}

}  // namespace

/*
 * Checks that rooted paths are moved below a configured root and that numbered system paths are
 * looked up under the same root. Most tests give a RootMap its root directly, while the ROOTDIR
 * test uses the default constructor. The buffer test compares two free functions with each other,
 * so it holds whatever root the process has.
 */
#include "runtime/root_path.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>

#include "testsupport/test_support.h"

namespace {

// Only paths that begin with a slash or backslash are mapped; relative, drive-letter and empty
// ones come back unchanged. One trailing separator of the root is dropped before joining, so
// `c:/tools/` and `c:/tools` give the same result.
TEST(RootPath, Mapping) {
  struct Row {
    std::optional<std::string> root;
    const char* path;
    const char* expected;
  };
  const Row rows[] = {
      {"c:/tools/", "/etc/glob.exe", "c:/tools/etc/glob.exe"},
      {"c:/tools", "/etc/glob.exe", "c:/tools/etc/glob.exe"},
      {"c:\\tools\\", "\\etc\\glob.exe", "c:\\tools\\etc\\glob.exe"},
      {"/opt/product", "/tmp", "/opt/product/tmp"},
      // Only one trailing separator goes, and never the whole value.
      {"/opt/product//", "/tmp", "/opt/product//tmp"},
      {"/", "/etc/startup.mk", "//etc/startup.mk"},
      {"", "/etc/startup.mk", "/etc/startup.mk"},
      {"/opt/product", "etc/startup.mk", "etc/startup.mk"},
      {"/opt/product", "./x", "./x"},
      {"/opt/product", "c:/x", "c:/x"},
      {"/opt/product", "", ""},
      {std::nullopt, "/etc/glob.exe", "/etc/glob.exe"},
      {std::nullopt, "relative", "relative"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.root.value_or("<unset>")) + " " + row.path);
    rt::RootMap map(row.root);
    EXPECT_EQ(map.map_root_path(row.path), row.expected);
  }
}

// A map keeps the value it used for its first lookup, and only a new map sees a later change. The
// ScopedEnv objects unwind in reverse order, which brings back the value from before the test.
TEST(RootPath, RootDirIsReadOnce) {
  test_support::ScopedEnv root("ROOTDIR", "/first/");
  rt::RootMap map;
  EXPECT_EQ(map.map_root_path("/etc"), "/first/etc");
  test_support::ScopedEnv changed("ROOTDIR", "/second");
  EXPECT_EQ(map.map_root_path("/etc"), "/first/etc");

  test_support::ScopedEnv unset("ROOTDIR", std::nullopt);
  rt::RootMap without;
  EXPECT_EQ(without.map_root_path("/etc"), "/etc");
  test_support::ScopedEnv empty("ROOTDIR", "");
  rt::RootMap empty_root;
  EXPECT_EQ(empty_root.map_root_path("/etc"), "/etc");
}

// The path is far longer than a PATH_MAX buffer on Linux, so a fixed-size copy in the mapping
// would cut it.
TEST(RootPath, LongPathsAreMappedWhole) {
  std::string path = "/" + std::string(70000, 'x');
  rt::RootMap map(std::string("/root"));
  EXPECT_EQ(map.map_root_path(path), "/root" + path);
}

// The position in the array is the number passed in, so the order matters. The first entry is a
// search list, and each of its parts is mapped separately.
TEST(SystemPath, TableUnderTheRoot) {
  rt::RootMap map(std::string("/opt/p/"));
  const char* expected[rt::kSystemPathCount] = {
      "/opt/p/usr/bin:/opt/p/bin", "/opt/p/bin/sh", "/opt/p/etc", "/opt/p/etc", "/opt/p/etc",
      "/opt/p/etc/nls", "/opt/p/var/spool", "/opt/p/tmp", "/opt/p/dev/null", "/opt/p/dev/tty",
  };
  for (int number = 0; number < rt::kSystemPathCount; ++number) {
    SCOPED_TRACE(number);
    EXPECT_EQ(map.system_path(number), expected[number]);
  }
  EXPECT_EQ(map.system_path(-1), "");
  EXPECT_EQ(map.system_path(rt::kSystemPathCount), "");
  EXPECT_EQ(rt::RootMap::unset().system_path(rt::kDefaultShell), "/bin/sh");
}

// The returned size counts the closing NUL, so a caller can allocate exactly that much and call
// again. A buffer of 5 gets 4 characters and the NUL.
TEST(SystemPath, BufferForm) {
  std::string whole = rt::system_path(rt::kNullDevice);
  ASSERT_FALSE(whole.empty());
  std::size_t needed = whole.size() + 1;

  std::string buffer(64, '#');
  EXPECT_EQ(rt::system_path(rt::kNullDevice, buffer.data(), buffer.size()), needed);
  EXPECT_STREQ(buffer.c_str(), whole.c_str());

  // Too small: cut with a NUL, the full need still returned.
  std::string small(5, '#');
  EXPECT_EQ(rt::system_path(rt::kNullDevice, small.data(), small.size()), needed);
  EXPECT_EQ(std::string(small.c_str()), whole.substr(0, 4));

  // Size 0: nothing written at all.
  char untouched = '#';
  EXPECT_EQ(rt::system_path(rt::kNullDevice, &untouched, 0), needed);
  EXPECT_EQ(untouched, '#');

  // errno is cleared first so that EINVAL must come from the call; 10 is one past the last valid
  // number.
  errno = 0;
  EXPECT_EQ(rt::system_path(10, buffer.data(), buffer.size()), 0u);
  EXPECT_EQ(errno, EINVAL);
  errno = 0;
  EXPECT_EQ(rt::system_path(-5, buffer.data(), buffer.size()), 0u);
  EXPECT_EQ(errno, EINVAL);
}

}  // namespace

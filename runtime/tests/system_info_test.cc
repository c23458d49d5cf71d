/*
 * Checks the DOS-style facts reported about the host: version, boot drive, node name and machine.
 * DOSVERSION and BOOTDRIVE supply the first two, with a fallback when they are unset or malformed.
 * The parts are tested with tables first, and then system_identity is checked as a whole. A
 * ScopedEnv inside a loop puts its variable back before the next row.
 */
#include "runtime/system_info.h"

#include <sys/utsname.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "testsupport/test_support.h"

namespace {

// Both parts must be digits with nothing after them, and `99999999999.1` is refused because its
// major number does not fit an int.
TEST(SystemInfo, VersionFromDosVersion) {
  struct Row {
    const char* text;
    bool ok;
    int major, minor;
  };
  const Row rows[] = {
      {"6.22", true, 6, 22}, {"3.3", true, 3, 3},   {"0.0", true, 0, 0},  {"5", false, 0, 0},
      {"5.", false, 0, 0},   {".5", false, 0, 0},  {"5.1x", false, 0, 0}, {"", false, 0, 0},
      {"a.b", false, 0, 0},  {"99999999999.1", false, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    rt::DosVersion version;
    EXPECT_EQ(rt::parse_version(row.text, version), row.ok);
    // Rows that do not parse stop here, because dos_version would answer them from the kernel
    // instead.
    if (!row.ok) continue;
    EXPECT_EQ(version.major, row.major);
    EXPECT_EQ(version.minor, row.minor);
    test_support::ScopedEnv env("DOSVERSION", row.text);
    EXPECT_EQ(rt::dos_version().major, row.major);
    EXPECT_EQ(rt::dos_version().minor, row.minor);
  }
}

TEST(SystemInfo, VersionFallsBackToTheKernel) {
  struct utsname host {};
  ASSERT_EQ(uname(&host), 0);
  // atoi stops at the first character that is not a digit, so a release such as `6.8.0` gives 6.
  int major = std::atoi(host.release);
  for (const char* value : {static_cast<const char*>(nullptr), "junk", ""}) {
    test_support::ScopedEnv env("DOSVERSION", value ? std::optional<std::string>(value) : std::nullopt);
    EXPECT_EQ(rt::dos_version().major, major);
  }
}

// The first character decides and is lower-cased, so `e:` gives `e`; anything but a letter falls
// back to `c`.
TEST(SystemInfo, BootDrive) {
  struct Row {
    std::optional<std::string> value;
    char drive;
  };
  const Row rows[] = {{"D", 'd'}, {"e:", 'e'}, {"a", 'a'}, {"", 'c'}, {"1", 'c'}, {std::nullopt, 'c'}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value.value_or("<unset>"));
    test_support::ScopedEnv env("BOOTDRIVE", row.value);
    EXPECT_EQ(rt::boot_drive(), row.drive);
  }
}

TEST(SystemInfo, IdentityParts) {
  struct NodeRow {
    const char* host;
    const char* node;
  };
  // The name is cut to eight characters before the dots are taken out: `web01.example.org` becomes
  // `web01.ex` and then `web01ex`, which has seven.
  const NodeRow nodes[] = {
      {"BuildHost", "buildhos"}, {"a.b.c", "abc"}, {"web01.example.org", "web01ex"}, {"", ""},
  };
  for (const NodeRow& row : nodes) {
    SCOPED_TRACE(row.host);
    EXPECT_EQ(rt::node_name_from(row.host), row.node);
  }
  struct MachineRow {
    int family;
    const char* machine;
  };
  const MachineRow machines[] = {
      {486, "iAPX486"}, {86, "iAPX86"}, {186, "iAPX186"}, {30, "NEC V30"}, {85, "NEC V85"}, {0, "UNKNOWN"},
  };
  for (const MachineRow& row : machines) {
    SCOPED_TRACE(row.family);
    EXPECT_EQ(rt::machine_name_for(row.family), row.machine);
  }
}

// A major number of 0 is reported as version 1, while the minor number passes through as the
// release.
TEST(SystemInfo, Identity) {
  test_support::ScopedEnv env("DOSVERSION", "0.5");
  rt::SystemIdentity id;
  EXPECT_EQ(rt::system_identity(id), 0);
  EXPECT_EQ(id.sysname, "DOS");
  EXPECT_EQ(id.version, "1");
  EXPECT_EQ(id.release, "5");
#if defined(__x86_64__) || defined(__i386__)
  EXPECT_EQ(id.machine, "iAPX486");
#else
  EXPECT_EQ(id.machine, "UNKNOWN");
#endif
  for (const std::string* field : {&id.sysname, &id.nodename, &id.release, &id.version, &id.machine})
    EXPECT_LE(field->size(), rt::kIdentityFieldLength);
  EXPECT_EQ(id.nodename.find('.'), std::string::npos);
}

}  // namespace

// A make started without ROOTDIR finds the start-up file of the product
// root it was installed in.
#include "make/installed_root.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "make/tests/make_command_fixture.h"

namespace mk::testing {
namespace {

// The parent folder must be named exactly bin: bin2 gives no root, nor does a program directly in
// the product folder. A bin/../bin detour still yields the plain root, and /bin/make yields "/"
// rather than an empty string.
TEST(InstalledRoot, IsTheFolderAboveBin) {
  struct Case {
    const char* program;
    const char* root;  // nullptr: none
  } cases[] = {
      {"/opt/maketools/bin/make", "/opt/maketools"},
      {"/opt/maketools/bin/../bin/make", "/opt/maketools"},
      {"/bin/make", "/"},
      {"/opt/maketools/make", nullptr},
      {"/usr/lib/bin2/make", nullptr},
  };
  for (const Case& c : cases) {
    std::optional<std::string> root = installed_root_of(c.program);
    if (c.root == nullptr) {
      EXPECT_FALSE(root) << c.program;
    } else {
      // value_or turns a missing root into a readable mismatch instead of reading an empty
      // optional.
      EXPECT_EQ(root.value_or("(none)"), c.root) << c.program;
    }
  }
}

class InstalledMakeTest : public MakeCommandTest {
 protected:
  // A copy, not a link: the kernel names the file a link points to.
  std::filesystem::path install_copy() {
    std::filesystem::path bin = dir / "root" / "bin";
    std::filesystem::create_directories(bin);
    std::filesystem::copy_file(MAKE_PATH, bin / "make");
    // This replaces the copied mode with 0700, so the owner can execute the copy whatever mode
    // MAKE_PATH has.
    std::filesystem::permissions(bin / "make", std::filesystem::perms::owner_all);
    return bin / "make";
  }
  // env is read at each call, so a test can change it between two runs of the same copy.
  MakeRun run_copy(const std::filesystem::path& program) {
    test_support::RunOptions options;
    options.directory = dir;
    options.environment = env;
    test_support::RunResult ran = test_support::run_program({program.string()}, options);
    return {ran.status, replace_dir(ran.out), replace_dir(ran.err)};
  }
};

TEST_F(InstalledMakeTest, ReadsItsOwnRootsStartupFileWithoutRootdir) {
  if (std::filesystem::exists("/etc/startup.mk")) GTEST_SKIP() << "this host has a system-wide /etc/startup.mk";
  std::filesystem::path program = install_copy();
  // Each :d drops the last path component: <dir>/root/etc/startup.mk becomes <dir>/root/etc, then
  // <dir>/root, which gives <dir>/root/bin/make. The .IF branch keeps a root of / from giving
  // //bin/make.
  write("root/etc/startup.mk", "FROM := the product root\n.IF $(MAKESTARTUP:d:d) == /\nMAKE := /bin/make\n.ELSE\nMAKE := $(MAKESTARTUP:d:d)/bin/make\n.END\n");
  write("makefile", "all :\n\t@echo $(FROM) $(MAKESTARTUP) $(MAKE)\n");
  env.erase("MAKESTARTUP");
  MakeRun ran = run_copy(program);
  EXPECT_EQ(ran.err, "");
  EXPECT_EQ(ran.out, "the product root <dir>/root/etc/startup.mk <dir>/root/bin/make\n");
  EXPECT_EQ(ran.status, 0);

  // ROOTDIR, when set, still decides alone.
  env["ROOTDIR"] = (dir / "elsewhere").string();
  // Nothing creates elsewhere, so the run must fail even though the copy's own root still holds a
  // start-up file.
  ran = run_copy(program);
  EXPECT_EQ(ran.err, "make: Error -- Configuration file `<dir>/elsewhere/etc/startup.mk' not found\n");
  EXPECT_EQ(ran.status, 255);
}

TEST_F(InstalledMakeTest, WithoutAStartupFileInItsRootNamesTheSystemOne) {
  // The expected error is that this very file is missing, so the test cannot hold on a host that
  // has it.
  if (std::filesystem::exists("/etc/startup.mk")) GTEST_SKIP() << "this host has a system-wide /etc/startup.mk";
  std::filesystem::path program = install_copy();
  write("makefile", "all :\n\t@echo hi\n");
  env.erase("MAKESTARTUP");
  MakeRun ran = run_copy(program);
  EXPECT_EQ(ran.err, "make: Error -- Configuration file `/etc/startup.mk' not found\n");
  EXPECT_EQ(ran.status, 255);
}

}  // namespace
}  // namespace mk::testing

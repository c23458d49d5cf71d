// The Debian package as a user gets it: built by cpack from the build tree,
// its file list, its control data, and the make it holds, unpacked with
// dpkg-deb -x, building the example project; man finds its page.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/test_support.h"

namespace {

namespace fs = std::filesystem;

const char kRoot[] = "/opt/maketools";

// The newline at the end of a program's output does not yield an extra empty line, because getline
// stops there.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Works in one scratch directory from package to finished program; the ASSERT steps guard what
// later steps need, while the EXPECT checks let the test go on and report more.
TEST(DebianPackage, HoldsTheProductRootUnderOptAndItsMakeBuildsTheExample) {
  test_support::ScratchDir scratch("package");
  test_support::RunResult built = test_support::run_program(
      {CPACK_PROGRAM, "--config", std::string(BUILD_DIR) + "/CPackConfig.cmake", "-B", scratch.str() + "/out"});
  ASSERT_EQ(built.status, 0) << built.out << built.err;
  fs::path deb;
  // The package's name is not fixed here; the extension finds it, and the assertion below catches
  // the case of none.
  for (const auto& entry : fs::directory_iterator(scratch.path() / "out"))
    if (entry.path().extension() == ".deb") deb = entry.path();
  ASSERT_FALSE(deb.empty()) << built.out;

  // Every file under the product root; the programs, the start-up file, the
  // pages; nothing of the tests.
  test_support::RunResult contents = test_support::run_program({"dpkg-deb", "--contents", deb.string()});
  ASSERT_EQ(contents.status, 0) << contents.err;
  std::vector<std::string> paths;
  for (const std::string& line : lines_of(contents.out)) {
    // A listing line has mode, owner, size and date before the path, which starts at "./"; for a
    // symbolic link " -> " and its target follow. Cutting both and the dot leaves
    // "/opt/maketools/bin/make".
    std::string path = line.substr(line.find("./"));
    path = path.substr(0, path.find(" -> "));
    paths.push_back(path.substr(1));
  }
  for (const std::string& path : paths) {
    // The parent directories have entries of their own in the archive and lie above the product
    // root.
    if (path == "/" || path == "/opt/") continue;
    // rfind from position 0 is a test for a prefix. The added slash keeps a sibling such as
    // "/opt/maketools2" from passing.
    EXPECT_EQ(path.rfind(std::string(kRoot) + "/", 0), 0u) << path;
    EXPECT_EQ(path.find("_tests"), std::string::npos) << path;
  }
  for (const char* wanted : {"/bin/make", "/bin/install", "/bin/cmdpanel", "/bin/unshrinkout", "/etc/startup.mk",
                             "/share/man/man1/make.1", "/share/man/man5/install.cfg.5", "/tmp/"}) {
    EXPECT_NE(std::find(paths.begin(), paths.end(), std::string(kRoot) + wanted), paths.end()) << wanted;
  }

  test_support::RunResult info = test_support::run_program({"dpkg-deb", "--info", deb.string()});
  EXPECT_NE(info.out.find(" Package: maketools\n"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find(" postinst "), std::string::npos) << info.out;
  EXPECT_NE(info.out.find(" Depends: "), std::string::npos) << info.out;

  // Unpacked as dpkg would lay it out, with the product root as ROOTDIR.
  fs::path unpacked = scratch.path() / "unpacked";
  // Option -x unpacks the files without installing them, so postinst does not run.
  ASSERT_EQ(test_support::run_program({"dpkg-deb", "-x", deb.string(), unpacked.string()}).status, 0);
  const std::string root = unpacked.string() + kRoot;
  test_support::copy_tracked_tree(fs::path(SOURCE_DIR) / "examples" / "hello", scratch.path() / "hello");
  test_support::RunOptions options;
  options.directory = scratch.path() / "hello";
  // The whole environment is given, with the unpacked bin first in PATH, so the programs under
  // test come before those of the system.
  options.environment = std::map<std::string, std::string>{
      {"ROOTDIR", root}, {"PATH", root + "/bin:/usr/bin:/bin"}, {"HOME", scratch.str()}, {"LC_ALL", "C"}};
  const std::string make_program = root + "/bin/make";
  test_support::RunResult make = test_support::run_program({make_program}, options);
  ASSERT_EQ(make.status, 0) << make.out << make.err;
  EXPECT_NE(make.out.find("built hello (release)\n"), std::string::npos) << make.out;
  EXPECT_EQ(test_support::run_program({"./hello"}, options).out, "Hello, world! (hello 1.0-release)\n");
  // The second run in the same directory must find nothing to do, which shows that the first left
  // its targets with usable times.
  EXPECT_EQ(test_support::run_program({make_program}, options).out, "`hello' is up to date\n");

  // With -w man prints where the page lies instead of showing it. No MANPATH is given, so the page
  // is found through the bin directory in PATH.
  test_support::RunResult page = test_support::run_program({"man", "-w", "make"}, options);
  EXPECT_EQ(page.out, root + "/share/man/man1/make.1\n") << page.err;
}

}  // namespace

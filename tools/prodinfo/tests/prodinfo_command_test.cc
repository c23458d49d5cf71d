// prodinfo as a user runs it: record files under ROOTDIR, output compared whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "testsupport/test_support.h"
#include "tools/prodinfo/product_listing.h"

namespace {

namespace fs = std::filesystem;

using test_support::RunResult;

// Googletest constructs a new fixture object for each test, so record files put under root_ by one
// test are not carried over through it.
class Prodinfo : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(root_.path() / "etc"); }

  void put(const std::string& name, const std::string& text) { test_support::write_file(root_.path() / name, text); }

  // `environment` is an env(1) prefix such as "ROOTDIR=..." or "-u ROOTDIR".
  RunResult run(const std::string& environment, const std::string& args = "") {
    test_support::RunOptions options;
    options.directory = root_.path();
    // The environment prefix and the arguments are left unquoted so that the shell splits them
    // into words.
    return test_support::run_shell("env " + environment + " " + test_support::shell_quote(TOOL_PATH) + " " + args,
                                   options);
  }
  RunResult run_under_root(const std::string& args = "") { return run("ROOTDIR='" + root_.str() + "'", args); }

  test_support::ScratchDir root_{"prodinfo-test"};
};

// A std::string copy, because the expected outputs are built with operator+, which does not join a
// literal and a string_view.
const std::string kSupport(prodinfo::kSupportText);

TEST_F(Prodinfo, NoRecordFileGivesOnlyTheSupportText) {
  RunResult r = run_under_root();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kSupport);
  EXPECT_EQ(r.err, "");
  // Eleven lines of contact details.
  EXPECT_EQ(std::count(kSupport.begin(), kSupport.end(), '\n'), 11);
}

// The last record has just a release and a product, so its line shows 000000.
TEST_F(Prodinfo, ListsBothFilesOlderFirstWithTheDefaultFourthField) {
  put("product.cfg", "1.2\t\"Old Editor\"\t\"Mon Jan  1 10:00:00 1990\"\t\"11112222\"\n");
  put("etc/product.cfg",
      "4.1\t\"Make Tools\"\t\"Sun Dec 20 10:00:00 2026\"\t\"00000000\"\n"
      "2.0b\t\"Debugger\"\n");
  RunResult r = run_under_root("ignored -x arguments");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "Old Editor Release 1.2  Serial number: 11112222\n"
            "Make Tools Release 4.1  Serial number: 00000000\n"
            "Debugger Release 2.0b  Serial number: 000000\n"
            "\n" +
                kSupport);
}

// "Lost" is well formed but follows the bad line, so its absence shows that reading stopped there.
// "First" was read before it and stays, and the second file is still listed.
TEST_F(Prodinfo, MalformedLineStopsOnlyItsOwnFile) {
  put("product.cfg",
      "1.0\t\"First\"\t\"D\"\t\"1\"\n"
      "not a record\n"
      "3.0\t\"Lost\"\t\"D\"\t\"3\"\n");
  put("etc/product.cfg", "5.0\t\"Second\"\t\"D\"\t\"5\"\n");
  RunResult r = run_under_root();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "First Release 1.0  Serial number: 1\n"
            "Second Release 5.0  Serial number: 5\n"
            "\n" +
                kSupport);
}

// The file can be read, but its leading empty line ends the list before "Hidden", so neither a
// record nor the separating line appears.
TEST_F(Prodinfo, FileWithoutRecordsAddsNoEmptyLine) {
  put("etc/product.cfg", "\n1.0\t\"Hidden\"\n");
  RunResult r = run_under_root();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kSupport);
}

// The remaining record must still be printed, with nothing on stderr.
TEST_F(Prodinfo, UnreadableRecordFileIsSkippedSilently) {
  fs::create_directories(root_.path() / "product.cfg");  // a directory cannot be read as a file
  put("etc/product.cfg", "1.0\t\"Only\"\n");
  RunResult r = run_under_root();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Only Release 1.0  Serial number: 000000\n\n" + kSupport);
  EXPECT_EQ(r.err, "");
}

TEST_F(Prodinfo, WithoutRootdirTheHostRootIsRead) {
  // Files in the test root must not be seen; the host's own root is read.
  put("etc/product.cfg", "1.0\t\"Under The Test Root\"\n");
  // The expected output holds just for a host without record files at these two places, so other
  // hosts skip the test.
  if (fs::exists("/product.cfg") || fs::exists("/etc/product.cfg"))
    GTEST_SKIP() << "this host has product records of its own";
  RunResult r = run("-u ROOTDIR");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kSupport);
}

}  // namespace

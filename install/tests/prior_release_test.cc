/*
 * Tests the steps that deal with an earlier installation: reading the product records, comparing
 * releases, checking dependencies, deleting the prior files and writing the new records. Each test
 * lays out files under the target's prod directory, starts a session with canned answers and runs
 * one step in it. It then checks the step's outcome, the dialogs the fake screen noted and the
 * files left behind. Files stay from one session to the next within a test, while the noted
 * dialogs start afresh with each session, so the order of the blocks in a test matters.
 */
#include "install/prior_release.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "install/termination.h"
#include "install/tests/install_fixture.h"

namespace install {
namespace {

using testing::InstallFixture;
namespace fs = std::filesystem;

class RecordsTest : public ::testing::Test {
 protected:
  InstallFixture fixture;
  // Stands for a step that came back normally; -1 keeps it apart from the exit status 1 that the
  // tests expect of a stopped installation.
  static constexpr int kReturned = -1;

  // `config` is read after the base lines and a repeated key takes the later value, so "major:10"
  // replaces the 2 above it. The fixture holds one session at a time: finish with the returned
  // reference before the next start.
  Session& start(std::vector<std::string> answers, const std::string& config = "") {
    Session& session = fixture.start(std::move(answers));
    session.config.read_text("product:Tools\nnfloppy:1\nmajor:2\nminor:0\n" + config);
    return session;
  }
  // Runs the step inside prod, because names such as files.lst are relative to the root directory.
  // That directory must exist already, which starting a session sees to. An InstallExit becomes
  // its status, so a test can compare both endings as numbers.
  template <typename Step>
  int run(Session& session, Step step) {
    test_support::ScopedCwd cwd(fixture.target("prod"));
    try {
      step(session);
      return kReturned;
    } catch (const InstallExit& exit) {
      return exit.status;
    }
  }
  void records(const std::string& text) { test_support::write_file(fixture.target("prod/etc/product.cfg"), text); }
  std::string records() { return test_support::read_file(fixture.target("prod/etc/product.cfg")); }
};

// Releases compare as strings, character by character: installed "2.00" against "2.0" counts as
// older, since a prefix sorts before the longer text, and "2.0a" is newer than "2.0". An older
// release preselects NO (0), the others YES (1).
TEST_F(RecordsTest, ReleaseQuestionFollowsTheTextComparison) {
  struct Case {
    std::string installed, major, minor;
    const char* verdict;
    int preselected;
  } cases[] = {
      {"2.0", "10", "0", "WARNING: You are installing an older release!", 0},  // "2" after "10"
      {"10.0", "2", "0", "You are installing a newer release.", 1},
      {"1.9", "2", "0", "You are installing a newer release.", 1},
      {"2.0", "2", "0", "You are re-installing the same release.", 1},
      {"2.00", "2", "0", "WARNING: You are installing an older release!", 0},
      {"2.0", "2", "0a", "You are installing a newer release.", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.installed + " " + c.major + "." + c.minor);
    records(c.installed + "\t\"Tools\"\t\"D\"\t\"1\"\n");
    Session& session = start({"1"}, "major:" + c.major + "\nminor:" + c.minor + "\n");
    EXPECT_EQ(run(session, check_prior_release), kReturned);
    EXPECT_EQ(fixture.ui().calls,
              std::vector<std::string>{"yesno " + std::to_string(c.preselected) +
                                       ": There is already a copy of this product under this "
                                       "directory.\nIt is release " + c.installed +
                                       ".  This is release " + c.major + "." + c.minor + ".\n" +
                                       c.verdict + "\nIs this correct?"});
  }
  // The record of the last case, 2.0, is still there, so this asks about the same release;
  // answering NO ends the installation with status 1.
  Session& refused = start({"0"});
  EXPECT_EQ(run(refused, check_prior_release), 1);
}

TEST_F(RecordsTest, TwoRecordsOfTheProductAskTwiceAndBrokenLinesAreSkipped) {
  records("1.0\t\"Tools\"\n" "broken line\n" "1.5\t\"Tools\"\t\"D\"\n" "3.1\t\"Base\"\n");
  // Base stands on the last line, so the dependency is met only if reading goes on past the broken
  // line.
  Session& session = start({"1", "1"}, "depend:Base\n");
  EXPECT_EQ(run(session, check_prior_release), kReturned);
  EXPECT_EQ(fixture.ui().calls_starting("yesno").size(), 2u);
}

TEST_F(RecordsTest, DependencyStop) {
  const std::string stop = "alert 0: This product depends on the installation of the product\n\nBase\n\n";
  // No records file exists yet, which counts as the product not being installed.
  Session& without_file = start({}, "depend:Base\n");
  EXPECT_EQ(run(without_file, check_prior_release), 1);
  EXPECT_EQ(fixture.ui().calls.front(), stop);

  // The name must match whole: "Base line" begins with Base but does not satisfy the dependency.
  records("3.1\t\"Base line\"\n");
  Session& other_name = start({}, "depend:Base\n");
  EXPECT_EQ(run(other_name, check_prior_release), 1);
  EXPECT_EQ(fixture.ui().calls.front(), stop);
}

TEST_F(RecordsTest, DeletingThePriorFiles) {
  records("1.0\t\"Tools\"\n");
  test_support::write_file(fixture.target("prod/bin/old"), "x");
  test_support::write_file(fixture.target("prod/lib/old.a"), "x");
  test_support::write_file(fixture.target("prod/keep"), "x");
  // A line is a name with an optional number and blanks before it, and may end in CR LF. The list
  // names itself and is deleted too; "lib" comes last so that its alert is the last dialog.
  test_support::write_file(fixture.target("prod/files.lst"),
                           "120\tbin/old\r\n"
                           "7\t\t\tlib/old.a\n"
                           "files.lst\n"
                           "gone-already\n"
                           "lib\n");  // a directory: cannot be removed as a file
  // Newer release: YES; delete: YES; last chance: YES.
  Session& session = start({"1", "1", "1"}, "filelist:files.lst\n");
  // A file that cannot be deleted is reported, but the step still returns normally.
  EXPECT_EQ(run(session, check_prior_release), kReturned);
  EXPECT_FALSE(fs::exists(fixture.target("prod/bin/old")));
  EXPECT_FALSE(fs::exists(fixture.target("prod/lib/old.a")));
  EXPECT_FALSE(fs::exists(fixture.target("prod/files.lst")));
  EXPECT_TRUE(fs::exists(fixture.target("prod/keep")));
  EXPECT_EQ(fixture.ui().calls.back(),
            "alert 0: ERROR\nDeleting file \"lib\":\naccess denied\n** DELETE FAILED **");

  // Keeping them, a missing list, a refusal at the last chance.
  Session& keep = start({"1", "0"}, "filelist:files.lst\n");
  // The check leaves the records alone, so release 1.0 is asked about again; the second answer
  // declines the deletion.
  EXPECT_EQ(run(keep, check_prior_release), kReturned);
  EXPECT_EQ(fixture.ui().calls.back(),
            "alert 0: Ok, I won't delete them.  But this means that\nyou may have some of your old "
            "files left around\nif they don't have corresponding new files.");
  // The first session deleted files.lst, so opening it fails here. Calling the deletion directly
  // skips the release question: "1" passes the last chance and "0" declines the retry.
  Session& missing = start({"1", "0"}, "filelist:files.lst\n");
  EXPECT_EQ(run(missing, delete_prior_files), kReturned);
  EXPECT_EQ(fixture.ui().calls, (std::vector<std::string>{
                                    "yesno 1: WARNING\nLast chance before deleting prior files.\nOK to proceed?",
                                    "yesno 1: ERROR\nUnable to open file \"files.lst\":\nno such file or directory\n"
                                    "Do you want to retry?",
                                    "alert 0: File \"files.lst\":\nPrior release files not deleted!"}));
  // Refusing at the last chance ends the installation, whereas declining the earlier offer to
  // delete lets it go on.
  Session& refuse = start({"0"}, "filelist:files.lst\n");
  EXPECT_EQ(run(refuse, delete_prior_files), 1);
}

TEST_F(RecordsTest, WritingTheRecords) {
  // Records in the root directory are merged ahead of those in etc. Both Tools lines give way to
  // one new record at the end, the broken line is dropped, and Editor's missing fourth field is
  // filled with zeros.
  test_support::write_file(fixture.target("prod/product.cfg"),
                           "1.0\t\"Old layout\"\t\"D0\"\t\"77\"\n" "1.0\t\"Tools\"\n");
  records("0.9\t\"Tools\"\t\"D1\"\t\"11\"\n" "x\n" "5.1\t\"Editor\"\t\"D2\"\n");
  Session& session = start({});
  EXPECT_EQ(run(session, write_product_records), kReturned);
  std::string text = records();
  // The date depends on the clock, so it is cut from the result: 9 skips the quoted name, the tab
  // and the opening quote, and 24 is the length of a date like "Thu Jan  1 00:00:00 1970".
  std::string date = text.substr(text.rfind("\"Tools\"\t\"") + 9, 24);
  EXPECT_EQ(text,
            "1.0\t\"Old layout\"\t\"D0\"\t\"77\"\n"
            "5.1\t\"Editor\"\t\"D2\"\t\"00000000\"\n"
            "2.0\t\"Tools\"\t\"" + date + "\"\t\"00000000\"\n");
  EXPECT_EQ(date.size(), 24u);
  EXPECT_FALSE(fs::exists(fixture.target("prod/product.cfg")));
  EXPECT_FALSE(fs::exists(fixture.target("prod/etc/nproduct.cfg")));
}

TEST_F(RecordsTest, ARecordWithoutReleaseNumbersStaysReadable) {
  // No etc/ yet: the records make it.
  Session& session = fixture.start({});
  // Bypasses the helper above, whose base lines would set a major number. A missing major and an
  // empty minor are both written as 0, giving "0.0".
  session.config.read_text("product:Bare\nnfloppy:1\nminor:\n");
  EXPECT_EQ(run(session, write_product_records), kReturned);
  std::string text = records();
  EXPECT_EQ(text.substr(0, 11), "0.0\t\"Bare\"\t");
  Session& again = start({"1"}, "product:Bare\nmajor:1\nminor:0\n");
  EXPECT_EQ(run(again, check_prior_release), kReturned);
  EXPECT_EQ(fixture.ui().calls.size(), 1u);  // the release question
}

TEST_F(RecordsTest, AFailedWriteKeepsTheOldRecords) {
  records("5.1\t\"Editor\"\n");
  // The new file cannot be made: a directory stands in its place.
  fs::create_directories(fixture.target("prod/etc/nproduct.cfg"));
  // The new records go to nproduct.cfg first, so failing to create it must leave product.cfg
  // untouched.
  Session& session = start({});
  EXPECT_EQ(run(session, write_product_records), 1);
  EXPECT_EQ(fixture.ui().calls.front(),
            "alert 0: ERROR\nUnable to create file \"c:/prod/etc/nproduct.cfg\":\naccess denied\n"
            "** INSTALLATION TERMINATED **");
  EXPECT_EQ(records(), "5.1\t\"Editor\"\n");
}

TEST(InstallDate, CtimeForm) {
  // The date is in local time, so the zone is pinned to make the expected texts hold on any
  // machine.
  test_support::ScopedEnv tz("TZ", "UTC0");
  EXPECT_EQ(install_date(0), "Thu Jan  1 00:00:00 1970");
  // 1797760800 is 353 days and 10 hours into 2026, hence December 20 at 10:00.
  EXPECT_EQ(install_date(1797760800), "Sun Dec 20 10:00:00 2026");
}

}  // namespace
}  // namespace install

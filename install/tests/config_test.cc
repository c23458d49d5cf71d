/*
 * Checks how install.cfg is found and parsed, and how names from it become paths. The first tests
 * call the table and the path helpers directly. The ReadConfig tests run the whole search against
 * directories that stand for drives, with scripted answers to the questions. An ended installer
 * arrives as an InstallExit exception, which the fixture's read turns into a number, so a test can
 * compare the status and the recorded screen calls.
 */
#include <gtest/gtest.h>

#include "install/config.h"
#include "install/config_file.h"
#include "install/diskette_path.h"
#include "install/path_names.h"
#include "install/termination.h"
#include "install/tests/install_fixture.h"

namespace install {
namespace {

using testing::InstallFixture;

TEST(ConfigTable, KeyMatchingRule) {
  Config config;
  config.read_text(
      "product:  Make Tools\r\n"
      "nfloppy:1\n"
      "major :4\n"          // a blank before the colon matches no key
      "minorx:9\n"          // a longer key that begins with a known one
      "Minor:8\n"           // keys are case-sensitive
      "minor:\t 1\n"
      "minor:2\n"           // the later line wins
      "tmpdir:\n"           // set with an empty value
      "configure1:a\tb\n"
      "no key here\n"
      "script:install.scr");
  EXPECT_EQ(config.value(Key::product), "Make Tools");
  EXPECT_EQ(config.value(Key::nfloppy), "1");
  // The answer follows the nfloppy value: "1" here gives true, and the reading below without that
  // key gives false.
  EXPECT_TRUE(is_one_diskette(config));
  EXPECT_FALSE(config.is_set(Key::major));
  EXPECT_EQ(config.value(Key::minor), "2");
  EXPECT_TRUE(config.is_set(Key::tmpdir));
  // A key with an empty value reads as "" but still counts as set, so is_set is what tells it from
  // a missing key.
  EXPECT_EQ(config.value(Key::tmpdir), "");
  EXPECT_EQ(config.value(Key::configure1), "a\tb");
  EXPECT_EQ(config.value(Key::script), "install.scr");
  EXPECT_FALSE(config.is_set(Key::related));

  config.read_text("product:Other\n");  // a new reading empties the table
  EXPECT_FALSE(config.is_set(Key::script));
  EXPECT_FALSE(is_one_diskette(config));
}

// A path without a drive or leading separator gets the install drive. Long names are cut: of 100
// letters, 77 stay after "a:/" and after a bare "/", but 78 after "b:", where the slash is put in
// as an extra character.
TEST(DiskettePath, Forms) {
  struct Case {
    std::string path, expected;
  } cases[] = {
      {"install.scr", "a:/install.scr"},
      {"sub\\list", "a:/sub\\list"},
      {"b:disk.txt", "b:/disk.txt"},
      {"b:/disk.txt", "b:/disk.txt"},
      {"c:\\x", "c:\\x"},
      {"/abs/x", "/abs/x"},
      {"\\abs", "\\abs"},
      {std::string(100, 'n'), "a:/" + std::string(77, 'n')},
      {"b:" + std::string(100, 'n'), "b:/" + std::string(78, 'n')},
      {"/" + std::string(100, 'n'), "/" + std::string(77, 'n')},
  };
  for (const auto& c : cases) EXPECT_EQ(diskette_path(c.path, "a"), c.expected) << c.path;
}

// The separator before the file name is dropped except for the root "/". "1:x" gives "." because a
// digit is no drive letter.
TEST(PathNames, DirectoryOfAFile) {
  struct Case {
    const char* path;
    const char* directory;
  } cases[] = {{"c:/prod/etc/x", "c:/prod/etc"}, {"c:\\prod\\x", "c:\\prod"}, {"c:x", "c:"},
               {"/x", "/"},  {"x", "."}, {"1:x", "."}};
  for (const auto& c : cases) EXPECT_EQ(directory_of(c.path), c.directory) << c.path;
}

class ReadConfig : public ::testing::Test {
 protected:
  InstallFixture fixture;
  // The exit status, or -1 when read_config returned.
  int read(Session& session) {
    // The installer ends by throwing, so the catch is what lets a test see the exit status; -1
    // keeps a normal return apart from status 0.
    try {
      read_config(session);
      return -1;
    } catch (const InstallExit& exit) {
      return exit.status;
    }
  }
};

TEST_F(ReadConfig, FindsTheFileOnTheFirstDriveThatHasIt) {
  test_support::write_file(fixture.target("install.cfg"), "product:P\nnfloppy:2\n");
  Session& session = fixture.start();
  EXPECT_EQ(read(session), -1);
  EXPECT_EQ(session.state.install_drive, "c");
  EXPECT_EQ(session.config.value(Key::nfloppy), "2");
  // Finding the file on a mapped drive needs no question, so the screen stays untouched.
  EXPECT_TRUE(fixture.ui().calls.empty());
}

TEST_F(ReadConfig, AsksForTheDriveAndRetries) {
  test_support::ScratchDir other("install-drive-e");
  test_support::ScopedEnv drive_e("DRIVE_E", other.str());
  // No drive holds the file: the drive question (answered in capitals),
  // then the retry box; after "try again" the search runs once more and
  // asks again, when the answers run out.
  Session& session = fixture.start({"E", "1"});
  std::string config_path = other / "install.cfg";
  auto& ui = fixture.ui();
  EXPECT_THROW(read(session), std::runtime_error);
  // The third call is the repeated drive question, recorded before the missing answer raises the
  // exception.
  EXPECT_EQ(ui.calls.size(), 3u);
  EXPECT_EQ(ui.calls[0], "question []: Which drive is your installation diskette in?");
  EXPECT_EQ(ui.calls[1],
            "yesno 1: There does not appear to be an installation diskette in drive e.\n"
            "Do you want to try again?");

  test_support::write_file(config_path, "product:P\nnfloppy:1\n");
  Session& again = fixture.start({"E"});
  EXPECT_EQ(read(again), -1);
  // The drive typed as "E" is stored in lower case.
  EXPECT_EQ(again.state.install_drive, "e");
}

TEST_F(ReadConfig, UnmappedDriveAndGivingUp) {
  // Drive q is mapped to nothing, so opening fails with its own error box instead of the missing
  // diskette one; answering 0 ends with status 1.
  Session& session = fixture.start({"q", "0"});
  EXPECT_EQ(read(session), 1);
  EXPECT_EQ(fixture.ui().calls[1],
            "yesno 0: ERROR\nUnable to open file \"q:/install.cfg\":\ninvalid drive specified\n"
            "Do you wish to continue?");
}

TEST_F(ReadConfig, MissingRequiredKeysEndWithTheFormatMessage) {
  // The first two texts lack one required key, the third has no colons and so sets nothing, and
  // the last is empty.
  for (const char* text : {"product:P\n", "nfloppy:1\n", "product P\nnfloppy 1\n", ""}) {
    test_support::write_file(fixture.diskette("install.cfg"), text);
    Session& session = fixture.start();
    ::testing::internal::CaptureStderr();
    int status = read(session);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1) << text;
    EXPECT_EQ(err, "Incorrect configuration file format\n") << text;
    // The message goes to the standard error output after the screen is shut down, without a box
    // before it.
    EXPECT_EQ(fixture.ui().calls, std::vector<std::string>{"shutdown"}) << text;
  }
}

}  // namespace
}  // namespace install

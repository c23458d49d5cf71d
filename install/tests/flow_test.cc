/*
 * Runs the installer from its first question to its exit status, and some of its steps alone. A
 * flow test puts install.cfg and install.scr on the fixture's diskette and hands over the answers
 * in the order in which the boxes will ask for them. Then it compares the status, the recorded
 * screen calls and the files below the c: directory. Since the answers have no names, a box that
 * is added, dropped or moved shifts the ones after it. The tests at the end check command line,
 * title and final message without a diskette.
 */
#include "install/flow.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "install/directories.h"
#include "install/termination.h"
#include "install/tests/install_fixture.h"
#include "runtime/program_name.h"

namespace install {
namespace {

using testing::InstallFixture;
namespace fs = std::filesystem;

// The yes/no box stores its answer under A, and "if a" reads it, so the append to extras.txt runs
// only after a YES. $root and $temp are replaced by the directories the user chose.
constexpr const char* kSmallScript =
    "alert 1\nInstalling $root\nend alert\n"
    "yn A\nWant extras?\nend yn\n"
    "if a\nappend extras.txt\nextras for $temp\nend append\nend if\n"
    // The records need the etc directory, which the product's files bring.
    "append etc/install.log\ninstalled\nend append\n";

// Each test gets its own drives and works in the directory behind c:, which a program started by
// the installer can then report as its starting place.
class FlowTest : public ::testing::Test {
 protected:
  InstallFixture fixture;
  // Declared after the fixture because it needs the fixture's path. Members go in reverse order,
  // so this one is gone before the fixture.
  test_support::ScopedCwd cwd{fixture.target()};
  // Stands in for the keyboard: anything read from it meets the end of the file at once, so no
  // program can wait for a person.
  std::FILE* console = std::fopen("/dev/null", "r");
  ~FlowTest() override { std::fclose(console); }

  void diskette(const std::string& config, const std::string& script = kSmallScript) {
    test_support::write_file(fixture.diskette("install.cfg"), config);
    test_support::write_file(fixture.diskette("install.scr"), script);
  }
  // Puts a shell script on the diskette that its owner may run. DRIVE_A and DRIVE_C in the body
  // lead to the host directories behind the two drives, so a program can leave a trace or change
  // the diskette.
  void program(const std::string& name, const std::string& body) {
    test_support::write_file(fixture.diskette(name), "#!/bin/sh\n" + body);
    fs::permissions(fixture.diskette(name), fs::perms::owner_all);
  }
  // The console is set on the session after each start, so a test can run the installer more than
  // once.
  int run(std::vector<std::string> answers) {
    Session& session = fixture.start(std::move(answers), false);
    session.console = console;
    return install_main(session, "install");
  }
  const std::vector<std::string>& calls() { return fixture.ui().calls; }
  bool saw_prefix(const std::string& prefix) { return !fixture.ui().calls_starting(prefix).empty(); }
};

TEST_F(FlowTest, OneDisketteProductFromStartToEnd) {
  // The keys without a value still switch their steps on: tmpdir brings the question about
  // temporary files, autoconfig the configuration program and related the last question.
  diskette("product:Make Tools\nnfloppy:1\nmajor:4\nminor:1\nscript:install.scr\ntmpdir:\n"
           "display:readme.txt\nautoconfig:\nrelated:\n");
  test_support::write_file(fixture.diskette("readme.txt"), "read me\n");
  // The two programs leave proof of how they were called: the pager its first argument, the
  // configuration program its working directory.
  program("pg", "echo \"$1\" > \"$DRIVE_C/paged\"\n");
  program("config", "pwd > \"$DRIVE_C/configured\"\n");
  // The root loses its trailing slash, as "c:/prod" in the later boxes shows. The empty answer
  // keeps the preset "c:/prod/tmp".
  int status = run({"1",                  // the distribution is right
                    "c:/prod/", "1",      // the root, created
                    "", "1",              // the default temporary directory, created
                    "1",                  // extras
                    "0",                  // no ROOTDIR line
                    "0"});                // no related packages
  EXPECT_EQ(status, 0);
  const std::vector<std::string> expected = {
      "open window",
      "title",
      "yesno 1: This distribution set contains\n~!~cMake Tools.~!\nYou should have 1 diskette in this set.\nIs this correct?",
      "question []: In which directory would you like to install this product?\n",
      "yesno 1: c:/prod\nThis directory does not exist.\nDo you want to create it?",
      "question [c:/prod/tmp]: In which directory would you like to store temporary files?\nBy default, this package will use c:/prod/tmp.\nTo continue using this path, press ENTER.\nIf not, specify a new directory.",
      "yesno 1: c:/prod/tmp\nThis directory does not exist.\nDo you want to create it?",
      "alert 1: Installing c:/prod\n",
      "yesno 0: Want extras?\n",
      "yesno 1: You should have a line setting the environment\nvariable ROOTDIR (such as \"set "
      "ROOTDIR=c:/prod\")\nin your AUTOEXEC.BAT file.\n\nIf you do not have such a line, you will "
      "have\ntrouble invoking this package if you are on any\nother drive.  Would you like this "
      "line added?\n",
      "suspend",
      "resume",
      "yesno 0: Do you want to install any other related\nsoftware packages at this time?",
      "close window",
      "alert 0: Please insert diskette #1\n",
      "alert 2: \nRunning Configuration....\nInvoking command: a:/config\n",
      "suspend",
      "resume",
      "alert 0: Installation completed successfully.",
      "shutdown",
  };
  // The whole list is compared, so the order of the steps is tested as well: script, ROOTDIR line,
  // pager, related packages, configuration, final box.
  EXPECT_EQ(calls(), expected);
  EXPECT_EQ(test_support::read_file(fixture.target("prod/extras.txt")), "extras for c:/prod/tmp\n");
  std::string records = test_support::read_file(fixture.target("prod/etc/product.cfg"));
  // These 18 characters are the version, a tab, the quoted product name, a tab and the quote that
  // opens the next field. What follows is not compared.
  EXPECT_EQ(records.substr(0, 18), "4.1\t\"Make Tools\"\t\"");
  EXPECT_EQ(test_support::read_file(fixture.target("paged")), "a:/readme.txt\n");
  // The configuration program starts in the directory the installer started in.
  EXPECT_EQ(test_support::read_file(fixture.target("configured")),
            fs::canonical(fixture.target()).string() + "\n");
  // The title: the product emphasised on row 2, the version on row 3.
  const auto& title = fixture.ui().title;
  ASSERT_EQ(title.size(), 7u);
  EXPECT_EQ(title[3].text, "Make Tools");
  EXPECT_TRUE(title[3].emphasised);
  EXPECT_EQ(title[4].text, "Version 4.1");
  // On a screen of 25 lines the two bottom labels take rows 25 - 3 = 22 and 25 - 1 = 24.
  EXPECT_EQ(title[5].row, 22);
  EXPECT_EQ(title[6].row, 24);
}

TEST_F(FlowTest, SecondRunFindsTheSameReleaseAndRelatedPackagesKeepTheRoot) {
  // This script copies nothing into etc, so the directory for the records has to exist. It also
  // makes c:/prod exist, which saves the question about creating it.
  fs::create_directories(fixture.target("prod/etc"));
  // The seven answers of the run are: distribution, root, no ROOTDIR line and YES to a related
  // package; then distribution, same release again and no further package.
  diskette("product:P\nnfloppy:2\nmajor:1\nminor:0\nscript:install.scr\nrelated:\n",
           "alert\nhi\nend alert\n");
  // The ROOTDIR line is offered for the first package only.
  ASSERT_EQ(run({"1", "c:/prod", "0", "1", "1", "1", "0"}), 0);
  EXPECT_TRUE(saw_prefix("yesno 1: This distribution set contains\n~!~cP.~!\nYou should have 2 diskettes"));
  // The second package: no root question, the record of the first is found.
  EXPECT_EQ(fixture.ui().calls_starting("question").size(), 1u);
  EXPECT_TRUE(fixture.ui().saw(
      "yesno 1: There is already a copy of this product under this directory.\nIt is release "
      "1.0.  This is release 1.0.\nYou are re-installing the same release.\nIs this correct?"));
  EXPECT_TRUE(fixture.ui().saw("alert 1: Please insert the first diskette of the next software package."));
  std::string records = test_support::read_file(fixture.target("prod/etc/product.cfg"));
  // Searching from both ends finds the same place only when the name does not occur twice, so
  // installing again must replace the record and not add one.
  EXPECT_EQ(records.find("\"P\""), records.rfind("\"P\""));  // one record only
}

TEST_F(FlowTest, RefusalsAndChecksEndWithStatusOne) {
  // The answers show how far each run gets: a DOS version that is too old stops it right after the
  // distribution question, while a bad script or a missing dependency is found only after the root
  // was given.
  struct Case {
    const char* name;
    std::string config;
    const char* dos;
    std::vector<std::string> answers;
    // The box shown just before the shutdown. It is empty where the refusal itself ends the run
    // and no further box is checked.
    std::string last_box;
  } cases[] = {
      {"distribution refused", "product:P\nnfloppy:1\n", "6.22", {"0"}, ""},
      {"DOS too old", "product:P\nnfloppy:1\ndosver:3.30\n", "2.11", {"1"},
       "alert 0: This product requires at least DOS version 3.30.\nYou are running DOS version 2.11."},
      {"recommendation refused", "product:P\nnfloppy:1\ndosveropt:5\n", "3.10", {"1", "0"},
       "yesno 1: DOS version 5 or above is recommended for this\nproduct.  You are running DOS "
       "version 3.10.\nThere may be significant features of this product,\nwhich are not supported "
       "under this release.  Do you\nwant to install the package anyway?"},
      {"missing script", "product:P\nnfloppy:1\ndosver:3.30\nscript:none.scr\n", "3.10",
       {"1", "c:"},
       "alert 0: ERROR\nUnable to open file \"a:/none.scr\":\nno such file or directory\ndue to "
       "unknown reasons"},
      {"over-long script", "product:P\nnfloppy:1\nscript:big.scr\n", "6.22", {"1", "c:"},
       "alert 0: ERROR\nUnable to open file \"a:/big.scr\":\nFile too large\ndue to unknown reasons"},
      {"dependency", "product:P\nnfloppy:1\ndepend:Base\nscript:install.scr\n", "6.22",
       {"1", "c:"},
       "alert 0: This product depends on the installation of the product\n\nBase\n\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::ScopedEnv dos("DOSVERSION", c.dos);
    test_support::write_file(fixture.target("autoexec.bat"), "");
    diskette(c.config);
    // Present in each case but named by one configuration only. Its 10240 bytes are more than the
    // installer takes as a script, which gives the "File too large" box.
    test_support::write_file(fixture.diskette("big.scr"), std::string(10240, '#'));
    EXPECT_EQ(run(c.answers), 1);
    EXPECT_EQ(calls().back(), "shutdown");
    if (!c.last_box.empty()) {
      EXPECT_EQ(calls()[calls().size() - 2], c.last_box);
    }
    EXPECT_FALSE(fixture.ui().answers_left());
    // The root "c:" puts the records in c:/etc. None of these endings may leave one behind, as the
    // product was not installed.
    EXPECT_FALSE(fs::exists(fixture.target("etc/product.cfg")));
  }
}

TEST_F(FlowTest, ScriptErrorStopsBeforeTheRecords) {
  diskette("product:P\nnfloppy:1\nscript:install.scr\n", "alert\nfine\nend alert\n\nalert\nno end\n");
  // With the directory in place, missing records can only mean that the run stopped before writing
  // them, not that they had nowhere to go.
  fs::create_directories(fixture.target("etc"));
  EXPECT_EQ(run({"1", "c:"}), 1);
  EXPECT_EQ(calls()[calls().size() - 2],
            "alert 0: ~!ERROR~!\n\"a:/install.scr\" line 5\nMissing END statement.");
  EXPECT_FALSE(fs::exists(fixture.target("etc/product.cfg")));
}

TEST_F(FlowTest, DisketteThatDisappears) {
  // The script's own program spoils the diskette (a missing file would
  // only bring the volume question back until the diskette returns): the
  // copy after it fails in the message window, the records are still
  // written whole, and the display step stops with its box.
  diskette("product:P\nnfloppy:1\nmajor:1\nminor:2\nscript:install.scr\ndisplay:readme.txt\n",
           "append etc/log\nx\nend append\nsystem\na:/vanish\nend system\ncopy bin/tool\n");
  test_support::write_file(fixture.diskette("readme.txt"), "");
  test_support::write_file(fixture.diskette("bin/tool"), "");
  // Leaves a directory called tool where the file was, so the copy finds the name but cannot read
  // it. That brings the retry box and not the volume question.
  program("vanish", "cd \"$DRIVE_A\" && rm -rf readme.txt bin && mkdir -p bin/tool\n");
  EXPECT_EQ(run({"1", "c:", "0", "0"}), 1);  // the first NO: no retry of the unreadable file
  EXPECT_TRUE(fixture.ui().saw("failure: FAILED to copy file \"a:/bin/tool\" to \"c:/bin/tool\"."));
  // The last box before the shutdown. The display step treats its missing file as fatal, hence
  // status 1, although the failed copy before it did not stop the run.
  EXPECT_EQ(calls()[calls().size() - 2], "alert 0: ERROR\nCannot find file \"a:/readme.txt\".");
  std::string records = test_support::read_file(fixture.target("etc/product.cfg"));
  EXPECT_EQ(records.substr(0, 8), "1.2\t\"P\"\t");
  // The record ends with its newline, so it was written to its end before the display step stopped
  // the run.
  EXPECT_EQ(records.back(), '\n');
}

TEST_F(FlowTest, PagerThatCannotStartOrEndsAbnormally) {
  fs::create_directories(fixture.target("etc"));
  diskette("product:P\nnfloppy:1\nmajor:1\nminor:0\nscript:install.scr\ndisplay:readme.txt\n",
           "alert\nx\nend alert\n");
  test_support::write_file(fixture.diskette("readme.txt"), "");
  // There is no pager on the diskette yet. The box reports it, but the installation still counts
  // as successful and ends with 0.
  ASSERT_EQ(run({"1", "c:", "0"}), 0);
  EXPECT_TRUE(fixture.ui().saw("alert 0: ERROR\nUnable to invoke \"pg\" command:\nno such file or directory"));

  // The shell sends the interrupt to itself, so the pager ends by a signal and not with an exit
  // status, which is what the other box is for.
  program("pg", "kill -INT $$\n");
  // The first run left its record, so this one asks about installing the same release again. The
  // last answer refuses the ROOTDIR line.
  ASSERT_EQ(run({"1", "c:", "1", "0"}), 0);  // the same release again: YES
  EXPECT_FALSE(fixture.ui().answers_left());
  EXPECT_TRUE(fixture.ui().saw(
      "alert 0: ERROR\n\"pg\" command has abnormally terminated\ndue to a Control-C interrupt\n"));
}

TEST_F(FlowTest, ControlCAnsweredNoThenYes) {
  diskette("product:P\nnfloppy:1\nscript:install.scr\n");
  // The first "^C" breaks the distribution question and "0" answers the exit box, so the
  // distribution question is still open. The second "^C" breaks it again and "1" ends the
  // installer with status 1.
  EXPECT_EQ(run({"^C", "0", "^C", "1"}), 1);
  const std::string question = "yesno 0: ~!INTERRUPT~!\nDo you want to exit?\n";
  EXPECT_EQ(fixture.ui().calls_starting(question).size(), 2u);
  EXPECT_EQ(calls().back(), "shutdown");
  // The interrupt has been used up by the exit box; one left pending would reach whatever runs
  // next.
  EXPECT_FALSE(take_interrupt());
}

TEST_F(FlowTest, RootAndTemporaryDirectoryAnswers) {
  test_support::write_file(fixture.target("autoexec.bat"), "");
  // "prod" is refused for want of a drive and "c:" becomes the root. As a temporary directory "c:"
  // is refused, then "c:/t" is taken and "1" has it created.
  Session& session = fixture.start({"prod", "c:", "c:", "c:/t", "1"}, false);
  EXPECT_EQ(ask_root(session), "c:");
  EXPECT_EQ(session.state.home, "c:/");
  EXPECT_EQ(calls()[0],
            "question [c:]: In which directory would you like to install this product?\nBy default, "
            "this package will install and use c:.\nTo continue to use this path, press ENTER.\nIf "
            "not, specify a new directory.");
  EXPECT_EQ(calls()[1],
            "alert 0: Please specify a full directory name,\nincluding drive letter, colon and\nleading backslash.");
  EXPECT_EQ(ask_temp(session), "c:/t");
  EXPECT_TRUE(fs::is_directory(fixture.target("t")));
  EXPECT_EQ(fixture.ui().calls_starting("alert 0: Please specify").size(), 2u);  // "c:" refused

  // The preset comes from the environment without its trailing backslash, but the other separators
  // stay as they were written.
  test_support::ScopedEnv rootdir("ROOTDIR", "c:\\tools\\");
  // The directory exists, so the empty answer is enough: it takes the preset and no question about
  // creating it follows.
  fs::create_directories(fixture.target("tools"));
  Session& from_env = fixture.start({""}, false);
  EXPECT_EQ(ask_root(from_env), "c:\\tools");
  EXPECT_EQ(calls()[0],
            "question [c:\\tools]: You currently have a ROOTDIR environment variable set.\nBy "
            "default, this package will install and use c:\\tools.\nTo continue to use this path, "
            "press ENTER.\nIf not, specify a new directory.");
}

TEST_F(FlowTest, BootDriveAndDirectoryCreation) {
  test_support::ScopedEnv dos("DOSVERSION", "3.30");
  // There is no autoexec.bat yet, so the drive is asked for. "7" is not a letter and brings the
  // box again; "d" is stored with its colon as "d:".
  Session& asked = fixture.start({"7", "d"});
  find_boot_drive(asked, "autoexec.bat");
  EXPECT_EQ(asked.state.boot, "d:");
  EXPECT_TRUE(fixture.ui().saw("alert 2: The boot drive must be a letter."));

  test_support::write_file(fixture.target("autoexec.bat"), "");
  // No answers are prepared: the file on c: is enough to find the boot drive without a question.
  Session& found = fixture.start({});
  find_boot_drive(found, "autoexec.bat");
  EXPECT_EQ(found.state.boot, "c:");

  test_support::write_file(fixture.target("file"), "");
  Session& session = fixture.start({});
  // Slash and backslash both separate, and each missing level on the way is created.
  EXPECT_TRUE(make_directories(session, "c:/a/b\\c/d"));
  EXPECT_TRUE(fs::is_directory(fixture.target("a/b/c/d")));
  EXPECT_FALSE(make_directories(session, "c:/file/sub"));
  EXPECT_FALSE(make_directories(session, "q:/x"));
  // The successful call shows nothing. A plain file in the path and an unknown drive each get
  // their own message.
  EXPECT_EQ(calls(), (std::vector<std::string>{
                         "alert 0: ERROR\n\"c:/file\" is not a directory.",
                         "alert 0: ERROR\nUnable to create directory \"q:/x\":\ninvalid drive specified"}));
}

TEST(CommandLine, OptionsAndUsage) {
  RunState state;
  // The word after the options does not make the command line invalid.
  const char* good[] = {"install", "-f", "-l", "log.txt", "ignored"};
  EXPECT_TRUE(scan_command_line(5, const_cast<char**>(good), state));
  EXPECT_TRUE(state.force);
  EXPECT_EQ(state.log_file, "log.txt");
  // The messages must say "install" although the program name is given here as a full path in
  // capitals with an extension.
  rt::set_program_name("/media/a/INSTALL.EXE");
  const char* bad[] = {"install", "-x"};
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(scan_command_line(2, const_cast<char**>(bad), state));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "install: Unknown option -x\nUsage: install [-f] [-l logfile]\n");
}

TEST(TitleScreen, BottomRowsFollowTallScreens) {
  Config config;
  config.read_text("product:P\nmajor:1\n");
  auto labels = title_labels(config, 43);
  // Without a minor number the version label is left out, so the two bottom labels move to
  // positions 4 and 5. Their rows are 43 - 3 = 40 and 43 - 1 = 42.
  ASSERT_EQ(labels.size(), 6u);  // no version line without minor
  EXPECT_EQ(labels[4].row, 40);
  EXPECT_EQ(labels[4].text, "Press Control-C or Control-Break to exit.");
  EXPECT_EQ(labels[5].row, 42);
  EXPECT_EQ(labels[2].column, -4);
}

TEST(FinalBox, SaysHowManyFilesCouldNotBeCopied) {
  // The log is mentioned only when files failed and a log has a name: the first case has a name
  // but no failure, the second a failure but no name. One file and several take different wording.
  struct Case {
    int failed;
    const char* log;
    const char* text;
  } cases[] = {
      {0, "install.log", "Installation completed successfully."},
      {1, "", "~!Installation incomplete.~!\n1 file could not be copied."},
      {3, "/tmp/i.log", "~!Installation incomplete.~!\n3 files could not be copied.\nThe log file \"/tmp/i.log\" names them."},
  };
  for (const Case& c : cases) {
    RunState state;
    state.failed_copies = c.failed;
    state.log_file = c.log;
    EXPECT_EQ(final_message(state), c.text);
  }
}

}  // namespace
}  // namespace install

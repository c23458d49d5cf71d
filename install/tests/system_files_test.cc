/*
 * Checks the installer's changes outside the plain file copy: lines added to AUTOEXEC.BAT, the
 * offer to place the glob program, and files customized or configured from a template. Each test
 * scripts the answers, runs a step on the fixture's mapped drives and compares the exact boxes
 * shown, the resulting files and the session's state. AUTOEXEC.BAT stays open in
 * session.autoexec_fd between appended lines, so tests that read it back call close_autoexec
 * first. Customized files are built under the name $$tmp$$ and renamed, and the later tests break
 * that sequence at one point after another.
 */
#include "install/system_files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>

#include "install/termination.h"
#include "install/tests/install_fixture.h"

namespace install {
namespace {

using testing::FakeUi;
using testing::InstallFixture;
namespace fs = std::filesystem;

// Marks a step that returned; the exits tested here carry status 1, so the two cannot be confused.
constexpr int kReturned = -1;

// Recorded boxes start with the kind and a number, which for yesno is the preselected answer; 1
// means YES. The paths in these texts come from the fixture's root, c:/prod.
constexpr const char* kRootdirBox =
    "yesno 1: You should have a line setting the environment\nvariable ROOTDIR (such as \"set "
    "ROOTDIR=c:/prod\")\nin your AUTOEXEC.BAT file.\n\nIf you do not have such a line, you will "
    "have\ntrouble invoking this package if you are on any\nother drive.  Would you like this line "
    "added?\n";
constexpr const char* kTmpdirBox =
    "yesno 1: This package uses the environment variable TMPDIR to\ndetermine where temporary "
    "files should be located.\n\nYou should have a line (such as \"set TMPDIR=c:/prod/tmp\")\nin "
    "your AUTOEXEC.BAT file.\n\nWould you like this line added?\n";
constexpr const char* kCreateBox =
    "yesno 1: ERROR\nUnable to open file \"c:\\autoexec.bat\":\nno such file or directory\nWould "
    "you like it created?";
constexpr const char* kGlobBox =
    "yesno 1: Pattern matching of command line arguments in this\npackage is handled by a common "
    "command named `glob'.\nIf you are using a shell, such as the VLM KornShell,\nthis command is "
    "not required.  Normally this command\nwould be stored in the \\etc directory on your "
    "root\ndirectory. Alternatively, it may be pointed at by the\nGLOB environment variable. Would "
    "you like to have it\nplaced under \"c:/prod/etc/glob\"?";
// For an alert the number is the seconds argument, here 2.
constexpr const char* kCopying = "alert 2: Copying customized file...";

class SystemFilesTest : public ::testing::Test {
 protected:
  InstallFixture fixture;
  // GLOB is unset for every test, since a value from the machine's own environment would suppress
  // the glob question.
  test_support::ScopedEnv glob_env{"GLOB", std::nullopt};

  Session& start(std::vector<std::string> answers, const std::string& config = "") {
    Session& session = fixture.start(std::move(answers));
    session.config.read_text("product:P\nnfloppy:1\n" + config);
    return session;
  }
  // Runs a step in the root directory: kReturned, or the exit status.
  template <typename Step>
  int run(Step step, const std::optional<std::string>& directory = std::nullopt) {
    // One test passes a directory of its own here, because a file customized in place gets its
    // temporary copy in the current directory.
    test_support::ScopedCwd cwd(directory.value_or(fixture.target("prod")));
    try {
      step();
      return kReturned;
    } catch (const InstallExit& exit) {
      return exit.status;
    }
  }
  std::string autoexec() { return test_support::read_file(fixture.target("autoexec.bat")); }
  const std::vector<std::string>& calls() { return fixture.ui().calls; }
};

// --- AUTOEXEC.BAT ----------------------------------------------------------

TEST_F(SystemFilesTest, LinesAreAppendedAfterALineFeedThroughOneOpen) {
  // An existing file gets a line feed first unless it already ends in one, so "echo on" does not
  // run into A, and an empty file starts with a blank line. A file just created gets no such line
  // feed.
  struct Case {
    const char* name;
    // No value means that AUTOEXEC.BAT does not exist before the first line.
    std::optional<std::string> before;
    std::vector<std::string> answers;
    // No value means that no file may exist afterwards.
    std::optional<std::string> after;
  } cases[] = {
      {"ends in a line feed", "echo on\n", {}, "echo on\nA\nB\nC\n"},
      {"last line without a line feed", "echo on", {}, "echo on\nA\nB\nC\n"},
      {"empty", "", {}, "\nA\nB\nC\n"},
      {"missing, created", std::nullopt, {"1"}, "A\nB\nC\n"},
      // Nothing was opened, so each line asks again.
      {"missing, left alone", std::nullopt, {"0", "0", "0"}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(fixture.target("autoexec.bat"));
    if (c.before) test_support::write_file(fixture.target("autoexec.bat"), *c.before);
    Session& session = start(c.answers);
    append_autoexec(session, "A");
    // The later lines go to the file opened for the first, wherever it is now.
    if (fs::exists(fixture.target("autoexec.bat")))
      fs::rename(fixture.target("autoexec.bat"), fixture.target("moved.bat"));
    // The file has been moved away by now, so B arrives in it only if the descriptor from the
    // first call is used again.
    append_autoexec(session, "B");
    append_autoexec(session, "C");
    close_autoexec(session);
    EXPECT_EQ(session.autoexec_fd, -1);
    // Opening by name again would have made a second file here.
    EXPECT_FALSE(fs::exists(fixture.target("autoexec.bat")));
    if (c.after)
      EXPECT_EQ(test_support::read_file(fixture.target("moved.bat")), *c.after);
    else
      EXPECT_FALSE(fs::exists(fixture.target("moved.bat")));
    // One box for each scripted answer: none when the file opens, one when it is created, three
    // when each of the three lines is refused.
    std::vector<std::string> boxes(c.answers.size(), kCreateBox);
    EXPECT_EQ(calls(), boxes);
    fs::remove(fixture.target("moved.bat"));
  }
}

TEST_F(SystemFilesTest, AutoexecThatCannotBeOpenedCreatedOrWritten) {
  // All three failures end in an alert and a normal return, as a boot file that was not updated
  // does not stop the installation.
  struct Case {
    const char* name;
    std::function<void()> prepare;
    std::vector<std::string> answers;
    std::vector<std::string> calls;
  } cases[] = {
      {"unmapped boot drive",
       [] { ::setenv("BOOTDRIVE", "d", 1); },
       {"1"},
       {"yesno 1: ERROR\nUnable to open file \"d:\\autoexec.bat\":\ninvalid drive specified\nWould "
        "you like it created?",
        "alert 0: ERROR\nUnable to create file \"d:\\autoexec.bat\":\ninvalid drive "
        "specified\n**\"AUTOEXEC.BAT\" FILE NOT UPDATED**"}},
      // Creating never empties a file that is there but cannot be opened.
      {"a directory in the way",
       [this] { fs::create_directory(fixture.target("autoexec.bat")); },
       {"1"},
       {"yesno 1: ERROR\nUnable to open file \"c:\\autoexec.bat\":\naccess denied\nWould you like "
        "it created?",
        "alert 0: ERROR\nUnable to create file \"c:\\autoexec.bat\":\nalready "
        "exists\n**\"AUTOEXEC.BAT\" "
        "FILE NOT UPDATED**"}},
      {"a full disk",
       [this] { fs::create_symlink("/dev/full", fixture.target("autoexec.bat")); },
       {},
       {"alert 0: ERROR\nUnable to write file \"c:\\autoexec.bat\":\nno space left on "
        "device\n**\"AUTOEXEC.BAT\" FILE NOT UPDATED**"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Set up before prepare() runs, so that the BOOTDRIVE one case sets is undone at the end of
    // its round.
    test_support::ScopedEnv boot("BOOTDRIVE", std::nullopt);
    // Clears the directory or link of the case before; a link is removed itself, leaving /dev/full
    // alone.
    fs::remove_all(fixture.target("autoexec.bat"));
    c.prepare();
    Session& session = start(c.answers);
    EXPECT_EQ(run([&] { append_autoexec(session, "set X=1"); }), kReturned);
    EXPECT_EQ(calls(), c.calls);
    // After a failed write the descriptor must not be kept, or the next line would go to the same
    // failing file.
    EXPECT_EQ(session.autoexec_fd, -1);
  }
}

TEST_F(SystemFilesTest, ReadingFromTheBootDriveAsksToRetry) {
  // YES retries the open and NO gives up, so the same box appears twice. Read mode offers a retry
  // where appending offers to create the file.
  Session& session = start({"1", "0"});
  BootFile file = open_on_boot_drive(session, "config.sys", BootOpenMode::read);
  EXPECT_EQ(file.fd, -1);
  // The path is filled in even when the open failed.
  EXPECT_EQ(file.path, "c:\\config.sys");
  const std::string box =
      "yesno 1: ERROR\nUnable to open file \"c:\\config.sys\":\nno such file or directory\nDo you "
      "want to retry?";
  EXPECT_EQ(calls(), (std::vector<std::string>{box, box}));

  test_support::write_file(fixture.target("config.sys"), "files=20\n");
  Session& found = start({});
  file = open_on_boot_drive(found, "config.sys", BootOpenMode::read);
  // On success the caller owns the descriptor and has to close it.
  EXPECT_GE(file.fd, 0);
  ::close(file.fd);
}

// --- ROOTDIR, TMPDIR and PATH lines ----------------------------------------

TEST_F(SystemFilesTest, RootdirAndTmpdirLines) {
  // A line is offered only if its directory was chosen in this run and the configuration allows
  // it: nosetrootdir turns the ROOTDIR line off, and settmpdir is needed for the TMPDIR line.
  struct Case {
    const char* name;
    bool root_chosen, temp_chosen;
    std::string config;
    std::vector<std::string> answers;
    std::vector<std::string> calls;
    std::string autoexec;
  } cases[] = {
      {"both accepted",
       true,
       true,
       "settmpdir:\n",
       {"1", "1"},
       {kRootdirBox, kTmpdirBox},
       "\nset ROOTDIR=c:/prod\nset TMPDIR=c:/prod/tmp\n"},
      {"both refused", true, true, "settmpdir:\n", {"0", "0"}, {kRootdirBox, kTmpdirBox}, "\n"},
      {"nosetrootdir",
       true,
       true,
       "nosetrootdir:\nsettmpdir:\n",
       {"1"},
       {kTmpdirBox},
       "\nset TMPDIR=c:/prod/tmp\n"},
      {"no settmpdir", true, true, "", {"1"}, {kRootdirBox}, "\nset ROOTDIR=c:/prod\n"},
      {"nothing chosen in this run", false, false, "settmpdir:\n", {}, {}, "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The file ends in a line feed already, so no extra one comes before the new lines.
    test_support::write_file(fixture.target("autoexec.bat"), "\n");
    Session& session = start(c.answers, c.config);
    session.state.root_chosen = c.root_chosen;
    session.state.temp_chosen = c.temp_chosen;
    offer_env_lines(session);
    close_autoexec(session);
    EXPECT_EQ(calls(), c.calls);
    EXPECT_EQ(autoexec(), c.autoexec);
    // Both flags are cleared whatever the answers were, so calling the step again would not repeat
    // the questions.
    EXPECT_FALSE(session.state.root_chosen);
    EXPECT_FALSE(session.state.temp_chosen);
  }
}

TEST_F(SystemFilesTest, PathLineHoldsTheMissingDirectories) {
  // Directories are compared without regard to case or to the kind of slash, so c:/bin is found in
  // C:\BIN and only c:/tools is added. New ones go in front, and the old PATH follows unchanged,
  // even with its empty items.
  struct Case {
    const char* name;
    std::optional<std::string> path;
    std::string search;
    // Slashes in the added directories are written with this character.
    char separator;
    std::optional<std::string> line;  // none: no box
  } cases[] = {
      {"one missing", "C:\\DOS;C:\\BIN", "c:/bin;c:/tools", '\\',
       "SET PATH=c:\\tools;C:\\DOS;C:\\BIN"},
      {"none missing", "C:\\DOS;C:\\BIN", "c:/bin;C:/dos", '\\', std::nullopt},
      {"no PATH", std::nullopt, "c:/bin;c:/tools", '\\', "SET PATH=c:\\bin;c:\\tools"},
      {"switch character -", std::nullopt, "c:/bin;c:/tools", '/', "SET PATH=c:/bin;c:/tools"},
      {"codes, case and empty items", "C:\\PROD\\BIN;;x", "$r/bin;;c:/x;", '/',
       "SET PATH=c:/x;C:\\PROD\\BIN;;x"},
      {"empty search", std::nullopt, "", '/', std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The test replaces the real PATH, since the step compares against the environment it runs in.
    test_support::ScopedEnv path("PATH", c.path);
    test_support::write_file(fixture.target("autoexec.bat"), "");
    Session& session = start({"1"}, "search:" + c.search + "\n");
    session.state.separator = c.separator;
    offer_env_lines(session);
    close_autoexec(session);
    EXPECT_EQ(calls().size(), c.line ? 1u : 0u);
    // The empty file gains a line feed before the line; without an offer it is not touched at all.
    EXPECT_EQ(autoexec(), c.line ? "\n" + *c.line + "\n" : "");
  }
}

TEST_F(SystemFilesTest, PathBoxShowsTheExpandedListAndCutsLongLines) {
  test_support::write_file(fixture.target("autoexec.bat"), "");
  test_support::ScopedEnv path("PATH", "C:\\DOS;C:\\BIN");
  Session& session = start({"1"}, "search:c:/bin;c:/tools\n");
  session.state.separator = '\\';
  offer_env_lines(session);
  close_autoexec(session);
  // The box lists the whole search value as configured, then only the missing directories with a
  // closing semicolon, then the complete line.
  EXPECT_EQ(calls(),
            std::vector<std::string>{
                "yesno 1: The executables for this package are located under\nc:/bin;c:/tools\n"
                "The following should be added to your search path.\nc:\\tools;\nThe search "
                "path is defined by the environment variable PATH.  Would\nyou like the "
                "following line added to your AUTOEXEC.BAT to set your PATH?\nSET "
                "PATH=c:\\tools;C:\\DOS;C:\\BIN"});

  // The box shows 76 characters of the list and of the line; the file gets all.
  std::string long_directory = "c:/" + std::string(100, 'd');
  test_support::ScopedEnv no_path("PATH", std::nullopt);
  Session& wide = start({"1"}, "search:" + long_directory + "\n");
  offer_env_lines(wide);
  close_autoexec(wide);
  const std::string& box = calls().at(0);
  // The directory has 103 characters, so the box loses the last 27 of them.
  EXPECT_NE(box.find("search path.\n" + long_directory.substr(0, 76) + "\nThe search"),
            std::string::npos);
  // The cut counts the whole line: "SET PATH=" takes 9 of the 76 characters, leaving 67 for the
  // directory.
  EXPECT_EQ(box.substr(box.rfind('\n') + 1), ("SET PATH=" + long_directory).substr(0, 76));
  // Both sessions appended to the same file, and the second line keeps its full length.
  EXPECT_EQ(autoexec(), "\nSET PATH=c:\\tools;C:\\DOS;C:\\BIN\nSET PATH=" + long_directory + "\n");
}

// --- glob placement ---------------------------------------------------------

TEST_F(SystemFilesTest, GlobQuestionOnlyWhenTheProgramCannotBeFound) {
  // Each of these conditions alone rules the question out: no glob key, GLOB set, the program
  // already under prod/etc, or an offer made earlier in the session.
  struct Case {
    const char* name;
    std::string config;
    std::optional<std::string> glob_env;
    bool in_place, offered;
  } cases[] = {
      {"no glob key", "", std::nullopt, false, false},
      {"GLOB set", "glob:bin/glob\n", "c:/tools/glob", false, false},
      {"already in place", "glob:bin/glob\n", std::nullopt, true, false},
      {"asked before", "glob:bin/glob\n", std::nullopt, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::ScopedEnv glob("GLOB", c.glob_env);
    fs::remove_all(fixture.target("prod/etc"));
    if (c.in_place) test_support::write_file(fixture.target("prod/etc/glob"), "");
    // No answers are scripted, as no box may come up.
    Session& session = start({}, c.config);
    session.glob_offered = c.offered;
    offer_glob(session);
    EXPECT_EQ(calls(), std::vector<std::string>{});
  }
}

TEST_F(SystemFilesTest, GlobCopiedOnYes) {
  test_support::write_file(fixture.diskette("bin/glob"), "the glob program\n");
  Session& session = start({"1"}, "glob:bin/glob\n");
  offer_glob(session);
  EXPECT_EQ(calls().at(0), kGlobBox);
  EXPECT_EQ(test_support::read_file(fixture.target("prod/etc/glob")), "the glob program\n");
  EXPECT_EQ(session.state.diskette, 1);
  EXPECT_TRUE(session.glob_offered);

  // The copy has to go as well as the source: with glob still in place the question would not be
  // asked and the failing copy never reached.
  fs::remove_all(fixture.diskette("bin"));
  fs::remove_all(fixture.target("prod/etc"));
  Session& failed = start({"1", "0"}, "glob:bin/glob\n");  // YES, then NO to retrying the open
  offer_glob(failed);
  // A failed copy is reported and the step goes on; glob is the only thing not installed.
  EXPECT_EQ(calls().back(),
            "alert 0: ERROR\nCould not copy \"a:/bin/glob\" to \"c:/prod/etc/glob\"\n**\"glob\" "
            "COMMAND NOT INSTALLED**");
}

TEST_F(SystemFilesTest, GlobLineOnNoAndTheQuestionOnlyOnce) {
  // NO to placing glob leads to a second box that offers a GLOB line instead. The separator only
  // joins the root to the configured name, so '\\' gives c:/prod\bin/glob with the slash inside
  // bin/glob kept.
  struct Case {
    char separator;
    std::string answer;
    std::string autoexec;
  } cases[] = {
      {'/', "1", "\nset GLOB=c:/prod/bin/glob\n"},
      {'\\', "1", "\nset GLOB=c:/prod\\bin/glob\n"},
      {'/', "0", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.autoexec);
    test_support::write_file(fixture.target("autoexec.bat"), "");
    Session& session = start({"0", c.answer}, "glob:bin/glob\n");
    session.state.separator = c.separator;
    offer_glob(session);
    offer_glob(session);  // a later package: no second question
    close_autoexec(session);
    std::string line =
        c.separator == '/' ? "set GLOB=c:/prod/bin/glob" : "set GLOB=c:/prod\\bin/glob";
    EXPECT_EQ(
        calls(),
        (std::vector<std::string>{
            kGlobBox,
            "yesno 1: You must add to your AUTOEXEC.BAT file a line\nto change the "
            "environment variable GLOB so that\nit points at the \"glob\" command. For "
            "example,\n" +
                line + "\nWould you like to have this line appended to\nyour AUTOEXEC.BAT file?"}));
    // When the second box is refused too, the file stays empty, without even the leading line
    // feed.
    EXPECT_EQ(autoexec(), c.autoexec);
    EXPECT_FALSE(fs::exists(fixture.target("prod/etc/glob")));
  }
}

// --- customized and configured files ----------------------------------------

// A screen that lets a test change the files while a box is up.
class HookedUi : public FakeUi {
 public:
  using FakeUi::FakeUi;
  // Gets the text of the box about to appear; when it is not set, the screen acts as a plain
  // FakeUi.
  std::function<void(const std::string&)> before_box;
  int alert(const std::string& text, int seconds) override {
    // The hook runs before the base class handles the box, so its file changes are done before the
    // installer continues.
    if (before_box) before_box(text);
    return FakeUi::alert(text, seconds);
  }
  int yesno(const std::string& text, int preselected) override {
    if (before_box) before_box(text);
    return FakeUi::yesno(text, preselected);
  }
};

class CustomFileTest : public SystemFilesTest {
 protected:
  // $r and $t are replaced by the root and temporary directories, and $$ gives one dollar sign.
  // The last line has no line feed, and the result must not gain one.
  static constexpr const char* kTemplate = "root=$r\ntemp=$t\ncost=$$5\nlast line";
  std::string rc = fixture.target("prod/etc/rc");

  void SetUp() override { test_support::write_file(fixture.diskette("rc.tpl"), kTemplate); }
  // The customize value from the diskette's template to c:/prod/etc/rc.
  static std::string value(const std::string& source = "a:/rc.tpl") {
    // The first tab ends the source name; the further blank and tab must be skipped before the
    // destination.
    return source + "\t \tc:/prod/etc/rc";
  }
};

TEST_F(CustomFileTest, CustomizeExpandsAndConfigureCopies) {
  // raw selects configuring, which copies byte for byte; otherwise the codes in the text are
  // expanded.
  struct Case {
    bool raw;
    std::string content;
  } cases[] = {
      {false, "root=c:/prod\ntemp=c:/prod/tmp\ncost=$5\nlast line"},
      {true, kTemplate},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw);
    fs::remove_all(fixture.target("prod/etc"));
    fs::create_directories(fixture.target("prod/etc"));
    Session& session = start({});
    EXPECT_EQ(run([&] { copy_custom_file(session, value(), c.raw); }), kReturned);
    EXPECT_EQ(test_support::read_file(rc), c.content);
    EXPECT_EQ(calls(), std::vector<std::string>{kCopying});
    EXPECT_FALSE(fs::exists(fixture.target("prod/etc/$$tmp$$")));
  }
  // Not set, or no tab: nothing happens.
  for (const char* nothing : {"", "a:/rc.tpl c:/prod/etc/rc"}) {
    // In the second value only a blank separates the names, so it does not count as a pair.
    Session& session = start({});
    copy_custom_file(session, nothing, false);
    EXPECT_EQ(calls(), std::vector<std::string>{});
  }
}

TEST_F(CustomFileTest, SameFileIsRewrittenThroughTmpInTheCurrentDirectory) {
  // The two spellings, $r/etc/rc and c:\prod\etc\rc, name one file. It must be recognized as such,
  // because the source has to be read in full before it is replaced.
  test_support::write_file(rc, "home=$r\n");
  // A link left under the temporary name is removed, never written through.
  test_support::write_file(fixture.target("victim"), "keep\n");
  // The temporary copy of a file rewritten in place lies in the current directory, prod, and not
  // beside the file in prod/etc.
  fs::create_symlink(fixture.target("victim"), fixture.target("prod/$$tmp$$"));
  Session& session = start({});
  EXPECT_EQ(run([&] { copy_custom_file(session, "$r/etc/rc\tc:\\prod\\etc\\rc", false); }),
            kReturned);
  EXPECT_EQ(test_support::read_file(rc), "home=c:/prod\n");
  EXPECT_EQ(calls(), std::vector<std::string>{kCopying});  // no overwrite question
  // symlink_status looks at the link itself, so a link left behind would be noticed even if its
  // target were gone.
  EXPECT_FALSE(fs::exists(fs::symlink_status(fixture.target("prod/$$tmp$$"))));
  EXPECT_EQ(test_support::read_file(fixture.target("victim")), "keep\n");
}

TEST_F(CustomFileTest, ExistingDestinationAsksBeforeItIsReplaced) {
  // The overwrite question mentions a read-only file, but YES replaces that one too.
  struct Case {
    fs::perms perms;
    std::string answer;
    const char* read_only;
  } cases[] = {
      {fs::perms::owner_read | fs::perms::owner_write, "1", ""},
      {fs::perms::owner_read | fs::perms::group_read, "1", " and is read-only."},
      {fs::perms::owner_read | fs::perms::owner_write, "0", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer + c.read_only);
    // The destination is a link to the real file, which stays a link.
    fs::remove_all(fixture.target("prod/etc"));
    test_support::write_file(fixture.target("prod/real/rc"), "old\n");
    fs::permissions(fixture.target("prod/real/rc"), c.perms);
    fs::create_directories(fixture.target("prod/etc"));
    // With a link as destination the new content must reach the file it points to; a rename onto
    // the link's own name would turn it into a plain file.
    fs::create_symlink(fixture.target("prod/real/rc"), rc);
    Session& session = start({c.answer});
    EXPECT_EQ(run([&] { copy_custom_file(session, value(), true); }), kReturned);
    EXPECT_EQ(calls().at(0), "yesno 1: File \"c:/prod/etc/rc\" already exists" +
                                 std::string(c.read_only) + "\nOverwrite?");
    EXPECT_TRUE(fs::is_symlink(rc));
    EXPECT_EQ(test_support::read_file(rc), c.answer == "1" ? kTemplate : "old\n");
    // The replacement takes over the permissions of the old file, so a read-only file is read-only
    // again afterwards.
    EXPECT_EQ(fs::status(rc).permissions(), c.perms);
    EXPECT_FALSE(fs::exists(fixture.target("prod/real/$$tmp$$")));
  }
}

TEST_F(CustomFileTest, MissingDirectoryOfTheDestination) {
  const std::string box =
      "yesno 1: Since you have chosen to install this package\nin a non-standard location, a file "
      "must be created\nin the default location to point to it.\n\"c:/prod/etc\" does not exist or "
      "is not a directory.\nDo you want to try to create it?";
  // NO leaves the directory unmade and the step returns after a warning, so the rest of the
  // installation can go on.
  Session& refused = start({"0"});
  EXPECT_EQ(run([&] { copy_custom_file(refused, value(), false); }), kReturned);
  EXPECT_EQ(calls(), (std::vector<std::string>{
                         box,
                         "alert 0: WARNING\n\"c:/prod/etc/rc\"\nHas not been created or "
                         "customized.\nSee the documentation for more information."}));
  EXPECT_FALSE(fs::exists(fixture.target("prod/etc")));

  Session& made = start({"1"});
  // With YES the directory is created first and the copy then proceeds as usual.
  EXPECT_EQ(run([&] { copy_custom_file(made, value(), true); }), kReturned);
  EXPECT_EQ(test_support::read_file(rc), kTemplate);

  // A file where a directory must go ends the installer.
  fs::remove_all(fixture.target("prod/etc"));
  test_support::write_file(fixture.target("prod/etc"), "");
  // Here YES cannot help: the name is taken by a plain file, and this ends the installer with
  // status 1, unlike the refusal above.
  Session& blocked = start({"1"});
  EXPECT_EQ(run([&] { copy_custom_file(blocked, value(), false); }), 1);
  EXPECT_EQ(calls().at(0), box);
  EXPECT_EQ(calls().at(1), "alert 0: ERROR\n\"c:/prod/etc\" is not a directory.");
}

TEST_F(CustomFileTest, UnreadableSourceIsRetriedThenEndsTheInstaller) {
  test_support::write_file(rc, "old\n");
  // In order: overwrite the file, retry the open once, then give up.
  Session& session = start({"1", "1", "0"});
  EXPECT_EQ(run([&] { copy_custom_file(session, value("a:/missing"), false); }), 1);
  const std::string retry =
      "yesno 1: ERROR\nUnable to open file \"a:/missing\":\nno such file or directory\nDo you want "
      "to retry?";
  // The overwrite question comes before the source is opened. The closing "shutdown" shows that
  // the screen is shut down when the installer ends.
  EXPECT_EQ(calls(),
            (std::vector<std::string>{
                "yesno 1: File \"c:/prod/etc/rc\" already exists\nOverwrite?", kCopying, retry,
                retry, "alert 0: File \"a:/missing\":\nCan't read file to customize", "shutdown"}));
  // Nothing is renamed until the source has been read, so the old file survives although
  // overwriting was agreed to.
  EXPECT_EQ(test_support::read_file(rc), "old\n");
  EXPECT_FALSE(fs::exists(fixture.target("prod/etc/$$tmp$$")));
}

TEST_F(CustomFileTest, FailuresBeforeTheRenameLeaveTheFileWhole) {
  // Equal names force the in-place path, where $$tmp$$ is a relative name in the current
  // directory. The first two failures below depend on that.
  const std::string same = "c:/prod/etc/rc\tc:/prod/etc/rc";
  // "$$tmp$$" is a directory with a file in it: it cannot be deleted.
  test_support::write_file(rc, "old\n");
  // A directory that is not empty can neither be removed as a file nor be written over.
  test_support::write_file(fixture.target("prod/$$tmp$$/inside"), "");
  Session& undeletable = start({});
  EXPECT_EQ(run([&] { copy_custom_file(undeletable, same, false); }), kReturned);
  EXPECT_EQ(
      calls().back(),
      "alert 0: ERROR\nDeleting file \"$$tmp$$\":\naccess denied\n**CUSTOMIZING RC FILE FAILED**");
  EXPECT_EQ(test_support::read_file(rc), "old\n");

  // The current directory is gone: "$$tmp$$" cannot be created.
  fs::create_directories(fixture.target("gone"));
  Session& uncreatable = start({});
  EXPECT_EQ(run(
                [&] {
                  // Removed inside the step because run() must enter the directory first.
                  // Afterwards a relative name cannot be created there, while the absolute path of
                  // rc still works.
                  fs::remove(fixture.target("gone"));
                  copy_custom_file(uncreatable, same, false);
                },
                fixture.target("gone")),
            kReturned);
  EXPECT_EQ(calls().back(),
            "alert 0: ERROR\nUnable to open file \"$$tmp$$\":\nno such file or "
            "directory\n**CUSTOMIZING RC FILE FAILED**");
  EXPECT_EQ(test_support::read_file(rc), "old\n");

  // A file size limit makes the write fail part of the way.
  fs::remove_all(fixture.target("prod/$$tmp$$"));
  // 65 bytes, well over the limit of 16 set below.
  test_support::write_file(rc, std::string(64, 'x') + "\n");
  struct rlimit old_limit {};
  ::getrlimit(RLIMIT_FSIZE, &old_limit);
  struct rlimit small = old_limit;
  // Only the soft limit is lowered; the hard limit stays, so the old value can be restored without
  // privileges.
  small.rlim_cur = 16;
  // The signal would by default end the test program; when it is ignored, the write fails with an
  // error the installer can report.
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  // Created before the limit takes effect, so that only the step itself runs under it.
  Session& unwritable = start({});
  ::setrlimit(RLIMIT_FSIZE, &small);
  // The status is kept and checked after the limit is lifted, since output of a failed check could
  // run into the same limit.
  int status = run([&] { copy_custom_file(unwritable, same, true); });
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(status, kReturned);
  EXPECT_EQ(
      calls().back(),
      "alert 0: ERROR\nUnable to write file \"$$tmp$$\":\nFile too large\n**CUSTOMIZING RC FILE "
      "FAILED**");
  EXPECT_EQ(test_support::read_file(rc), std::string(64, 'x') + "\n");
  // The partly written copy is removed, not left for the next run to find.
  EXPECT_FALSE(fs::exists(fixture.target("prod/$$tmp$$")));
}

TEST_F(CustomFileTest, FailedRename) {
  // While the source is away the open is retried; before the retry the
  // source comes back and the written "$$tmp$$" is taken away, so the
  // rename fails.
  struct Case {
    // In all three cases $$tmp$$ ends up in prod, either as the current directory or as the
    // directory of the destination, so one hook can take it away.
    const char* name;
    std::string destination;
    std::vector<std::string> answers;  // the overwrite question, the retry
    // A failed rename ends the installer only when the file was being rewritten in place; for
    // another destination it is reported and the step returns.
    int status;
    std::string last_box;
  } cases[] = {
      {"in place",
       "c:/prod/etc/rc",
       {"1"},
       1,
       "alert 0: ERROR\nRename \"$$tmp$$\" to \"c:/prod/etc/rc\" failed:\nno such file or "
       "directory\n"},
      {"to a new file",
       "c:/prod/rc.new",
       {"1"},
       kReturned,
       "alert 0: ERROR\nRename \"c:/prod/$$tmp$$\" to \"c:/prod/rc.new\" failed:\nno such file or "
       "directory\n**CUSTOMIZING RC FILE FAILED**"},
      {"over a file",
       "c:/prod/old.rc",
       {"1", "1"},
       kReturned,
       "alert 0: ERROR\nRename \"c:/prod/$$tmp$$\" to \"c:/prod/old.rc\" failed:\nno such file or "
       "directory\n**CUSTOMIZING RC FILE FAILED**"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::write_file(rc, "old\n");
    test_support::write_file(fixture.target("prod/old.rc"), "kept\n");
    // Built by hand because the fixture's own screen has no hook, so the root, home and
    // configuration have to be set here too.
    HookedUi ui(c.answers);
    Session session(ui);
    session.state.root = session.state.home = "c:/prod";
    session.config.read_text("product:P\nnfloppy:1\n");
    ui.before_box = [&](const std::string& text) {
      // This alert comes after the overwrite question and before the source is opened, so moving
      // the file now makes the open fail.
      if (text == "Copying customized file...") fs::rename(rc, fixture.target("away"));
      if (text.rfind("ERROR\nUnable to open file", 0) == 0) {
        fs::rename(fixture.target("away"), rc);
        // The copy is already open at this point. Its text can still be written, but its name is
        // gone when the rename comes.
        fs::remove(fixture.target("prod/$$tmp$$"));
      }
    };
    std::string value = "c:/prod/etc/rc\t" + c.destination;
    EXPECT_EQ(run([&] { copy_custom_file(session, value, false); }), c.status);
    // An exit with status 1 adds "shutdown" behind the error box, which makes the box the last
    // entry but one.
    std::size_t last = ui.calls.size() - (c.status == 1 ? 2 : 1);
    EXPECT_EQ(ui.calls.at(last), c.last_box);
    // The source, and in the first case the destination as well, must still have its old text
    // after the failed rename.
    EXPECT_EQ(test_support::read_file(rc), "old\n");
    EXPECT_EQ(test_support::read_file(fixture.target("prod/old.rc")), "kept\n");
    EXPECT_FALSE(fs::exists(fixture.target("prod/rc.new")));
  }
}

}  // namespace
}  // namespace install

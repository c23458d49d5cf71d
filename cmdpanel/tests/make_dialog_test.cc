// The make dialog on the offscreen platform: its controls in both templates,
// restore from cmdpanel.ini, field enabling, the launch with its messages,
// close styles, and the about, support and help buttons.
#include "cmdpanel/make_dialog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include "cmdpanel/about_box.h"
#include "cmdpanel/cmdpanel_application.h"
#include "cmdpanel/command_runner.h"
#include "cmdpanel/control_id.h"
#include "cmdpanel/dialog_factory.h"
#include "cmdpanel/rcdata.h"
#include "cmdpanel/shaded_controls.h"
#include "modal_watcher.h"
#include "testsupport/test_support.h"

namespace cmdpanel {
namespace {

using namespace make_id;
using test_support::ScopedEnv;
using test_support::ScratchDir;

// The cast is unchecked, so the test program must have created a CmdPanelApplication before a test
// runs. The object outlives the single test, and a command name set on it stays for the next one
// until SetUp() sets "make" again.
CmdPanelApplication& app() { return *static_cast<CmdPanelApplication*>(QCoreApplication::instance()); }

// One launch as the starter received it. An entry is made only for a start that succeeded, so the
// size of started_ is the number of programs that would be running.
struct Started {
  std::vector<std::string> argv;
  EnvironmentChanges environment;
};

// Builds a small installation in a scratch folder: PIF files in bin, a fake terminal and ksh in
// tools, tmp for the wait scripts. The two hooks in ctx_ record instead of starting or opening
// anything. A test usually writes the ini, calls open(), clicks, then compares started_, the
// script left in tmp, the ini text and the boxes seen by watcher_.
class MakeDialogTest : public ::testing::Test {
 public:
  // Some tests also call this by hand between table rows, so it has to be repeatable: it empties
  // the recordings, rewrites both PIF files and resets the start problem. It leaves the ini file,
  // scripts already in tmp and the watcher's messages alone; a loop that cares must reset those
  // itself.
  void SetUp() override {
    started_.clear();
    opened_.clear();
    std::filesystem::create_directories(dir_ / "tmp");
    // A terminal and a shell of the test's own, named by absolute paths.
    for (const char* name : {"term", "ksh"}) {
      // The files only have to exist and be executable, because the launch refuses a terminal or
      // shell that is not; the fixture's starter does not run them.
      std::string path = dir_.write(std::string("tools/") + name, "#!/bin/sh\n");
      chmod(path.c_str(), 0755);
    }
    // The ksh PIF names a shell that exists; the COMMAND.COM one names a shell that is not on
    // PATH, so a launch in that mode gets as far as the shell look-up and stops there.
    pif("cpnksh.pif", dir_ / "tools/term", dir_ / "tools/ksh");
    pif("cpncom.pif", dir_ / "tools/term", "command.com-not-installed");
    ctx_.program_dir = dir_ / "bin";
    ctx_.product_root = dir_.path();
    ctx_.ini_path = dir_ / "config/cmdpanel.ini";
    start_problem_.clear();
    // Follows the contract of start_detached(): an empty string means started, other text is the
    // reason for failure. start_problem_ is read when the launch happens, so a test can set it
    // after the dialog is open.
    ctx_.start_program = [this](const std::vector<std::string>& argv, const EnvironmentChanges& environment) {
      if (start_problem_.empty()) started_.push_back({argv, environment});
      return start_problem_;
    };
    // Returning true means the document was opened; false makes the dialog show its help message.
    ctx_.open_document = [this](const QUrl& url) {
      opened_.push_back(url);
      return true;
    };
    app().setCommandName("make");
  }

  // The title and execute values are the switches put before the window title and before the
  // command, which gives: terminal -T "VLM Make" -e shell and so on.
  void pif(const std::string& name, const std::string& terminal, const std::string& shell) {
    dir_.write("bin/" + name, "terminal=" + terminal + "\ntitle=-T\nexecute=-e\nshell=" + shell + "\n");
  }
  void ini(const std::string& text) { test_support::write_file(ctx_.ini_path, text); }
  std::string ini_text() { return test_support::read_file(ctx_.ini_path); }

  // The dialog as the application opens it, shown.
  std::unique_ptr<CommandDialog> open() {
    // Null when the application has no dialog for the command name, so callers assert on the
    // result before using it.
    std::unique_ptr<CommandDialog> dialog = app().openMainWindow(ctx_);
    if (dialog) {
      dialog->show();
      // Mouse clicks and the visible or minimized state need a window that is really up. EXPECT is
      // used since ASSERT cannot leave a function that returns a value.
      EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    }
    return dialog;
  }

  // Null when the control is not a button as well as when there is none, so a wrong control type
  // shows up as a failed check in the caller.
  static QAbstractButton* button(CommandDialog& d, int id) { return qobject_cast<QAbstractButton*>(d.control(id)); }
  // Clicks near the left edge, at half height. Check boxes and radio buttons react only on their
  // indicator and text, so the centre of a wide control with a short text could miss. The ASSERT
  // leaves only this helper, not the calling test.
  static void click(CommandDialog& d, int id) {
    QAbstractButton* b = button(d, id);
    ASSERT_TRUE(b) << id;
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(4, b->height() / 2));
  }
  // Replaces the whole text directly, without key events, so it also fills a field that is
  // disabled. A control of neither type is left alone without an error.
  static void type(CommandDialog& d, int id, const QString& text) {
    QWidget* w = d.control(id);
    if (auto* line = qobject_cast<QLineEdit*>(w)) line->setText(text);
    if (auto* edit = qobject_cast<QPlainTextEdit*>(w)) edit->setPlainText(text);
  }
  // The downcast is unchecked and holds only for dialogs of the make command.
  static std::set<int> checked(CommandDialog& d) { return static_cast<MakeDialog&>(d).controlState().checked; }

  // Must stay ahead of tmpdir_, whose initializer uses it; members are built in the order they are
  // declared.
  ScratchDir dir_{"dialog"};
  // Selects ksh mode, and with it the .ksh scripts and cpnksh.pif. The shell that is run is the
  // one in the PIF file, not this path.
  ScopedEnv shell_{"SHELL", "/bin/ksh"};
  ScopedEnv tmpdir_{"TMPDIR", dir_ / "tmp"};
  ScopedEnv rootdir_{"ROOTDIR", std::nullopt};
  // Fixed so that the PATH handed to the terminal can be compared as a whole string, and so that
  // look-ups of missing programs fail on any machine.
  ScopedEnv path_{"PATH", "/usr/bin:/bin"};
  PanelContext ctx_;
  std::vector<Started> started_;
  std::string start_problem_;  // what the starter says, when not empty
  std::vector<QUrl> opened_;
  ModalWatcher watcher_;
};

// One choice from each of the five radio groups and no check box.
const std::set<int> kDefaults{kDefaultMakefile, kExecute, kTerminate, kEnvBefore, kSmall};

TEST_F(MakeDialogTest, BothTemplatesCarryEveryControlWithItsIdAndText) {
  const std::map<int, QString> texts{
      {kDefaultMakefile, "Default"},
      {kOtherMakefile, "Other (-f):"},
      {kChangeDirectory, "&Change directory at startup (-c):"},
      {kIgnoreRules, "&Ignore default rules (-r)"},
      {kUnconditional, "&Unconditional update (-u)"},
      {kExecute, "Execute the associated recipe lines"},
      {kTouch, "Touch the target file only (-t)"},
      {kDisplayOnly, "Display the recipe lines only (-n)"},
      {kTerminate, "Terminate the make (-S)"},
      {kContinueIndependent, "Continue at next independent target (-k)"},
      {kIgnoreErrors, "Continue at next target (Ignore errors) (-i)"},
      {kEnvBefore, "&Read environment before processing makefile"},
      {kEnvAfter, "Rea&d environment after processing makefile (-e)"},
      {kEnvNone, "Don't read the e&nvironment (-E)"},
      {kExport, "Export make&file macro def'ns to the environment (-x)"},
      {kSmall, "&Small"},
      {kLarge, "&Large"},
      {kExtended, "32-bit E&xtended"},
      {kBuiltinOnly, "Display built-in rules &only (-V)"},
      {kProcessed, "Display &processed makefile (-p)"},
      {kVerbose, "Display &verbose info (-v)"},
      {kSilent, "Don't displa&y commands (-s)"},
      {1, "Launch!"},
      {2, "Cancel"},
      {11, "About..."},
      {12, "Help..."},
  };
  // The same expectations run against both templates. The shaded one has the plain one's id plus
  // 16384: 12 + 16384 = 16396.
  for (const char* style : {"0", "1"}) {
    SCOPED_TRACE(std::string("ControlStyle=") + style);
    ini(std::string("[cmdpanel]\nControlStyle=") + style + "\n");
    auto d = open();
    ASSERT_TRUE(d);
    bool shaded = style[0] == '1';
    EXPECT_EQ(d->templateId(), shaded ? 16396 : 12);
    EXPECT_EQ(d->windowTitle(), "VLM Make");
    EXPECT_EQ(d->objectName(), "VLM_Make");
    for (const auto& [id, text] : texts) {
      QAbstractButton* b = button(*d, id);
      ASSERT_TRUE(b) << id;
      EXPECT_EQ(b->text(), text) << id;
      // Launch, Cancel, About and Help have ids of 12 and below and are left out. For the others
      // the check works both ways: shaded classes are required in the shaded template and ruled
      // out in the plain one.
      if (id > 32) {
        EXPECT_EQ(dynamic_cast<ShadedCheckBox*>(b) || dynamic_cast<ShadedRadioButton*>(b), shaded) << id;
      }
    }
    // The field types matter beyond looks: type() fills only these two classes and would silently
    // do nothing for another.
    for (int id : {kTargets, kMakefileNames, kDirectory}) EXPECT_TRUE(qobject_cast<QLineEdit*>(d->control(id))) << id;
    for (int id : {kDefinedBefore, kDefinedAfter}) EXPECT_TRUE(qobject_cast<QPlainTextEdit*>(d->control(id))) << id;
    auto* label = qobject_cast<QLabel*>(d->control(kDirectoryLabel));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "Directory:");
    EXPECT_EQ(dynamic_cast<ShadedStatic*>(label) != nullptr, shaded);
    // The shaded controls draw themselves.
    QPixmap look = d->grab();
    EXPECT_FALSE(look.isNull());
    // Set the variable to an existing folder to keep the pictures, as template-12.png and
    // template-16396.png. A picture that cannot be saved does not fail the test.
    if (const char* keep = std::getenv("CMDPANEL_SCREENSHOTS"))
      look.save(QString("%1/template-%2.png").arg(keep).arg(d->templateId()));
  }
}

TEST_F(MakeDialogTest, RestoreSetsTheStoredChoicesAndEnablesTheirFields) {
  struct {
    const char* name;
    // A std::string and not a char pointer, because the binary row begins with a NUL byte, which
    // would end a C string at once.
    std::string ini;
    std::set<int> checked;
  } rows[] = {
      {"nothing stored", "", kDefaults},
      {"every key, any case",
       "[cmdpanel]\nSaveOptions=1\n[MAKE]\n-F=1\n-c=1\n-R=1\n-u=1\nupdate=2\nERROR=1\nEnvOpt=2\n-x=1\nmodel=2\n"
       "-bigv=1\n-p=1\n-v=1\n-s=1\n",
       {kOtherMakefile, kChangeDirectory, kIgnoreRules, kUnconditional, kDisplayOnly, kContinueIndependent, kEnvNone,
        kExport, kExtended, kBuiltinOnly, kProcessed, kVerbose, kSilent}},
      {"stored but SaveOptions off", "[cmdpanel]\nSaveOptions=0\n[make]\n-r=1\nModel=1\n", kDefaults},
      {"damaged values stay inside their groups",
       "[cmdpanel]\nSaveOptions=1\n[make]\nModel=7\nError=-1\nUpdate=x\n-f=5\nEnvOpt=1\n", 
       {kDefaultMakefile, kExecute, kTerminate, kEnvAfter, kSmall}},
      {"binary junk", std::string("\x00\xff[\x01make\n=\n\n[[cmdpanel\nSaveOptions\n", 32), kDefaults},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ini(row.ini);
    auto d = open();
    ASSERT_TRUE(d);
    // In the damaged row each group falls back by itself: Model=7 gives Small, Error=-1 gives
    // Terminate, Update=x reads as 0 and gives Execute, while the valid EnvOpt=1 beside them is
    // still honoured.
    EXPECT_EQ(checked(*d), row.checked);
    // count() on a set is 0 or 1, so the field must be enabled exactly when the choice that needs
    // it is checked, straight after restoring and without a click.
    EXPECT_EQ(d->control(kMakefileNames)->isEnabled(), row.checked.count(kOtherMakefile) == 1);
    EXPECT_EQ(d->control(kDirectory)->isEnabled(), row.checked.count(kChangeDirectory) == 1);
  }
  // Checked once after the loop, so it covers every row: damaged settings are put right without a
  // message.
  EXPECT_TRUE(watcher_.messages().empty());
}

TEST_F(MakeDialogTest, ClicksEnableAndDisableTheFieldsTheyGovern) {
  auto d = open();
  ASSERT_TRUE(d);
  QWidget* names = d->control(kMakefileNames);
  QWidget* directory = d->control(kDirectory);
  click(*d, kOtherMakefile);
  EXPECT_TRUE(names->isEnabled());
  click(*d, kDefaultMakefile);
  EXPECT_FALSE(names->isEnabled());
  // A check box, so the same click turns it on and then off, unlike the makefile pair above, where
  // choosing one radio button releases the other.
  click(*d, kChangeDirectory);
  EXPECT_TRUE(directory->isEnabled());
  click(*d, kChangeDirectory);
  EXPECT_FALSE(directory->isEnabled());
}

TEST_F(MakeDialogTest, LaunchWritesTheWaitScriptAndOpensTheTerminalOnIt) {
  // TempNum is the number used last. After 9 the count goes back to 0, hence cpn0.ksh below and
  // TempNum=0 written back; with nothing stored the first script is cpn1.
  ini("[cmdpanel]\nTempNum=9\n");
  auto d = open();
  ASSERT_TRUE(d);
  // The model picks the program and adds no switch: Large runs $ROOTDIR/bin/make, where the
  // default, Small, runs makeq.
  click(*d, kLarge);
  click(*d, kDisplayOnly);
  type(*d, kTargets, "all");
  type(*d, kDefinedAfter, "MSG=hi there\n");
  click(*d, 1);
  ASSERT_EQ(started_.size(), 1u);
  std::string script = dir_ / "tmp/cpn0.ksh";
  // The shell reads the script with the dot command, so the script itself needs no execute
  // permission.
  EXPECT_EQ(started_[0].argv, (std::vector<std::string>{dir_ / "tools/term", "-T", "VLM Make", "-e",
                                                        dir_ / "tools/ksh", "-c", ". " + script}));
  // Only cmdpanel's own command folder comes before the user's PATH, and
  // ROOTDIR, unset, is the product root.
  EXPECT_EQ(started_[0].environment,
            (EnvironmentChanges{{"PATH", (dir_ / "lib/cmdpanel/bin") + ":/usr/bin:/bin"}, {"ROOTDIR", dir_.str()}}));
  // -S comes from the default error choice and -n from the click. The definition holds a blank and
  // is therefore quoted as one word, and it stands before the target.
  EXPECT_EQ(test_support::read_file(script),
            "$ROOTDIR/bin/make  -S  -n  'MSG=hi there' all 2>&1 \nread cpn?'Press <enter> to close window...'\n");
  // The script number is saved even though SaveOptions is off; without that a new dialog would
  // start again from the old number.
  EXPECT_NE(ini_text().find("TempNum=0"), std::string::npos);
  EXPECT_TRUE(watcher_.messages().empty());
  EXPECT_TRUE(d->isVisible());
  // SaveOptions is off: nothing of the dialog was remembered.
  EXPECT_EQ(ini_text().find("[make]"), std::string::npos);
  // A ROOTDIR of the user's own is handed on as it is.
  ScopedEnv rootdir("ROOTDIR", "/opt/other");
  // The same dialog launches again, which shows that ROOTDIR is read at the launch and not when
  // the dialog opens.
  click(*d, 1);
  ASSERT_EQ(started_.size(), 2u);
  EXPECT_EQ(started_[1].environment.at("ROOTDIR"), "/opt/other");
}

// Failures to start share one fixed first line, with the particular reason on the second.
std::string cannot_execute(const std::string& reason) { return std::string(kCannotExecute) + "\n" + reason; }

TEST_F(MakeDialogTest, ProblemsAreShownAndTheDialogStaysUsable) {
  // Permission bits do not stop root, so an unwritable TMPDIR is a file.
  const std::string pif_path = dir_ / "bin/cpnksh.pif";
  // The first three rows are input the user can correct and give a warning; the rest are faults of
  // the installation or system and give a critical box.
  struct {
    const char* name;
    // Runs after the dialog is open, so these rows also show that the PIF file and the temporary
    // folder are looked at when launching, not earlier.
    std::function<void(MakeDialogTest&, CommandDialog&)> setup;
    std::string message;
    QMessageBox::Icon icon;
  } rows[] = {
      {"-f without a name", [](MakeDialogTest&, CommandDialog& d) { click(d, kOtherMakefile); }, kNeedMakefile,
       QMessageBox::Warning},
      {"-c without a directory", [](MakeDialogTest&, CommandDialog& d) { click(d, kChangeDirectory); },
       kNeedDirectory, QMessageBox::Warning},
      {"over-long targets", [](MakeDialogTest&, CommandDialog& d) { type(d, kTargets, QString(9000, 'x')); },
       kCommandLineTooLong, QMessageBox::Warning},
      {"no terminal emulator",
       [](MakeDialogTest& t, CommandDialog&) { t.pif("cpnksh.pif", "/nonexistent/xterm", t.dir_ / "tools/ksh"); },
       cannot_execute("The terminal /nonexistent/xterm is not an executable file"), QMessageBox::Critical},
      {"no terminal on PATH",
       [](MakeDialogTest& t, CommandDialog&) { t.pif("cpnksh.pif", "no-such-term", t.dir_ / "tools/ksh"); },
       cannot_execute("The terminal no-such-term was not found on PATH"), QMessageBox::Critical},
      {"no ksh", [](MakeDialogTest& t, CommandDialog&) { t.pif("cpnksh.pif", t.dir_ / "tools/term", "/no/ksh"); },
       cannot_execute("The shell /no/ksh is not an executable file"), QMessageBox::Critical},
      {"no PIF file", [](MakeDialogTest& t, CommandDialog&) { std::filesystem::remove(t.dir_ / "bin/cpnksh.pif"); },
       cannot_execute("Cannot read " + pif_path + ": No such file or directory"), QMessageBox::Critical},
      {"a PIF file without a shell",
       [](MakeDialogTest& t, CommandDialog&) { t.dir_.write("bin/cpnksh.pif", "terminal=xterm\n"); },
       cannot_execute(pif_path + " names no terminal or no shell"), QMessageBox::Critical},
      {"temporary directory missing",
       [](MakeDialogTest& t, CommandDialog&) { std::filesystem::remove_all(t.dir_ / "tmp"); },
       cannot_execute("No wait script could be written in " + (dir_ / "tmp/") + ": No such file or directory"),
       QMessageBox::Critical},
      {"temporary directory a file",
       [](MakeDialogTest& t, CommandDialog&) {
         // A plain file now has the folder's name, which the loop must remove before SetUp() can
         // create the folder for the next row.
         std::filesystem::remove_all(t.dir_ / "tmp");
         t.dir_.write("tmp", "");
       },
       cannot_execute("No wait script could be written in " + (dir_ / "tmp/") + ": Not a directory"),
       QMessageBox::Critical},
      {"the terminal does not start",
       [](MakeDialogTest& t, CommandDialog&) { t.start_problem_ = "cannot start term: Permission denied"; },
       cannot_execute("cannot start term: Permission denied"), QMessageBox::Critical},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Must come before SetUp(), whose create_directories() cannot make tmp while a file of that
    // name is there.
    std::filesystem::remove_all(dir_ / "tmp");
    // Undoes what the previous row's setup changed: the rewritten or removed PIF file and
    // start_problem_.
    SetUp();
    ini("[cmdpanel]\nCloseStyle=2\n");
    auto d = open();
    ASSERT_TRUE(d);
    row.setup(*this, *d);
    // Drops the previous row's message, so that the count of one below belongs to this launch
    // alone.
    watcher_.clear();
    click(*d, 1);
    ASSERT_EQ(watcher_.messages().size(), 1u);
    EXPECT_EQ(watcher_.messages()[0].text.toStdString(), row.message);
    EXPECT_EQ(watcher_.messages()[0].caption, "VLM Make");
    EXPECT_EQ(watcher_.messages()[0].icon, row.icon);
    EXPECT_TRUE(started_.empty());
    // CloseStyle 2 closes only after a launch that worked.
    EXPECT_TRUE(d->isVisible());
    // The button must be usable again after a failure, so the user can correct the entry and
    // retry.
    EXPECT_TRUE(button(*d, 1)->isEnabled());
  }
}

// As root nothing stops a write to a read-only folder, so the settings
// folder is a file.
TEST_F(MakeDialogTest, SettingsThatCannotBeSavedAreShownOnceAndTheLaunchesGoOn) {
  dir_.write("config-file", "");
  // Set before open(), so the dialog works with the unusable path from the start.
  ctx_.ini_path = dir_ / "config-file/cmdpanel.ini";
  auto d = open();
  ASSERT_TRUE(d);
  // SaveOptions is off, yet a launch still has the script number to store, so both clicks meet the
  // save failure and only the first reports it.
  click(*d, 1);
  click(*d, 1);
  EXPECT_EQ(started_.size(), 2u);
  ASSERT_EQ(watcher_.messages().size(), 1u);
  EXPECT_EQ(watcher_.messages()[0].text.toStdString(),
            "Cannot save the settings in " + (dir_ / "config-file/cmdpanel.ini") + ": Not a directory");
  EXPECT_EQ(watcher_.messages()[0].caption, "VLM Make");
  EXPECT_EQ(watcher_.messages()[0].icon, QMessageBox::Warning);
}

TEST_F(MakeDialogTest, CommandComModeRefusesLongTailsAndHasNoInterpreter) {
  // Without SHELL the dialog falls back to COMMAND.COM mode, which means .bat scripts, cpncom.pif
  // and a short limit on the command line.
  ScopedEnv no_shell("SHELL", std::nullopt);
  auto d = open();
  ASSERT_TRUE(d);
  EXPECT_FALSE(d->shellMode());
  // " -S " and the targets' blank: 5 + 121 characters fit a DOS command tail.
  type(*d, kTargets, QString(122, 't'));
  click(*d, 1);
  EXPECT_EQ(watcher_.texts(), std::vector<QString>{kCommandLineTooLong});
  watcher_.clear();
  // One character fewer gives exactly 126, the longest tail accepted.
  type(*d, kTargets, QString(121, 't'));
  click(*d, 1);
  // The script was written, but no COMMAND.COM interpreter is installed.
  EXPECT_EQ(watcher_.texts(), std::vector<QString>{QString::fromStdString(
                                  cannot_execute("The shell command.com-not-installed was not found on PATH"))});
  // The number is 1, so the refused launch before it did not use one up. The lines end in CR LF,
  // and pause keeps the window open as the read line does in ksh.
  EXPECT_EQ(test_support::read_file(dir_ / "tmp/cpn1.bat"),
            "echo off\r\ncls\r\nmakeq  -S " + std::string(121, 't') + " \r\npause\r\n");
}

TEST_F(MakeDialogTest, SaveOptionsRemembersTheChoicesButNotTheTexts) {
  ini("[cmdpanel]\nSaveOptions=1\n");
  {
    // The block destroys the first dialog before the second is opened, so the state compared below
    // can only have come from the ini file.
    auto d = open();
    ASSERT_TRUE(d);
    for (int id : {kLarge, kContinueIndependent, kDisplayOnly, kVerbose, kBuiltinOnly, kChangeDirectory, kOtherMakefile})
      click(*d, id);
    // The directory and the makefile name are needed here: with -c and -f checked, the launch is
    // refused while either field is empty.
    type(*d, kDirectory, "src");
    type(*d, kMakefileNames, "build.mk");
    type(*d, kTargets, "all");
    click(*d, 1);
    ASSERT_EQ(started_.size(), 1u);
  }
  std::string text = ini_text();
  // An unchecked box is stored too, as -s=0. The line end is part of the search, so Model=1 would
  // not match a longer number such as Model=10.
  for (const char* line : {"Model=1", "Error=1", "Update=2", "-v=1", "-BigV=1", "-c=1", "-f=1", "-s=0"})
    EXPECT_NE(text.find(std::string(line) + "\n"), std::string::npos) << line << " in\n" << text;
  auto again = open();
  ASSERT_TRUE(again);
  // The environment group was not clicked and keeps its default, which is why kEnvBefore is in the
  // set.
  EXPECT_EQ(checked(*again), (std::set<int>{kLarge, kContinueIndependent, kDisplayOnly, kVerbose, kBuiltinOnly,
                                            kChangeDirectory, kOtherMakefile, kEnvBefore}));
  EXPECT_TRUE(again->control(kDirectory)->isEnabled());
  EXPECT_TRUE(again->control(kMakefileNames)->isEnabled());
  // The fields come back enabled but empty, so the user has to type the names again before
  // launching with -c or -f.
  for (int id : {kDirectory, kMakefileNames, kTargets})
    EXPECT_TRUE(qobject_cast<QLineEdit*>(again->control(id))->text().isEmpty()) << id;
}

TEST_F(MakeDialogTest, CloseStyleAfterALaunch) {
  // 0 leaves the dialog as it is, 1 minimizes it and 2 closes it, which is the one case that emits
  // finished().
  for (int style : {0, 1, 2}) {
    SCOPED_TRACE(style);
    ini("[cmdpanel]\nCloseStyle=" + std::to_string(style) + "\n");
    auto d = open();
    ASSERT_TRUE(d);
    QSignalSpy finished(d.get(), &QDialog::finished);
    click(*d, 1);
    EXPECT_EQ(d->isMinimized(), style == 1);
    EXPECT_EQ(d->isVisible(), style != 2);
    EXPECT_EQ(finished.count(), style == 2 ? 1 : 0);
  }
  auto d = open();
  QSignalSpy finished(d.get(), &QDialog::finished);
  click(*d, 2);  // Cancel
  ASSERT_EQ(finished.count(), 1);
  // The first index picks the emission, the second its argument, here the dialog's result code.
  EXPECT_EQ(finished[0][0].toInt(), QDialog::Rejected);
}

TEST_F(MakeDialogTest, PipeToMoreAndTheRecordsWords) {
  struct {
    const char* name;
    const char* ini;
    bool pipe_allowed;
    // 0 waits for Enter after the command, 1 waits only if the command failed, and -1 runs nothing
    // and writes no script.
    int close_mode;
    const char* script_tail;  // "" when nothing is run
  } rows[] = {
      {"pipe to more", "PipeToMore=1", true, 0, "2>&1 |more -P 'VLM Make'\n"},
      {"record forbids more", "PipeToMore=1", false, 0, "2>&1 \nread cpn?'Press <enter> to close window...'\n"},
      {"wait after failure", "", true, 1, "2>&1 \nif [ $? -ne 0 ] ; then\nread cpn?'Press <enter> to close window...'\nfi\n"},
      {"run nothing", "", true, -1, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    SetUp();
    ini(std::string("[cmdpanel]\n") + row.ini + "\n");
    CommandRecord record;
    record.template_id = kMakeTemplate;
    // Piping needs both the user's PipeToMore and the record's permission; with the setting on and
    // this false, the script falls back to the wait line.
    record.pipe_to_more_allowed = row.pipe_allowed;
    record.close_mode = row.close_mode;
    // Goes round the application so that the record can be made by hand. The dialog is not shown,
    // and launch() is called directly in place of a click.
    auto d = create_dialog(ctx_, "make", record, false);
    ASSERT_TRUE(d);
    started_.clear();
    d->launch();
    if (!*row.script_tail) {
      EXPECT_TRUE(started_.empty());
      EXPECT_FALSE(std::filesystem::exists(dir_ / "tmp/cpn1.ksh"));
      continue;
    }
    ASSERT_EQ(started_.size(), 1u);
    EXPECT_EQ(test_support::read_file(dir_ / "tmp/cpn1.ksh"), std::string("makeq  -S ") + row.script_tail);
    // Every row starts again at cpn1, as its ini stores no number. A script left behind would
    // break the check that nothing was written in the last row, and the empty folder expected at
    // the end.
    std::filesystem::remove(dir_ / "tmp/cpn1.ksh");
  }
  // Below -1 the program is started itself, with no script and no terminal.
  SetUp();
  CommandRecord direct;
  direct.template_id = kMakeTemplate;
  direct.close_mode = -2;
  auto d = create_dialog(ctx_, "make", direct, false);
  ASSERT_TRUE(d);
  type(*d, kTargets, "all \"two words\"");  // split as a Windows command line is
  d->launch();
  ASSERT_EQ(started_.size(), 1u);
  // The quoted words arrive as one argument without their quotes. With no shell in between, the
  // switches and targets are separate entries and the program keeps its bare name.
  EXPECT_EQ(started_[0].argv, (std::vector<std::string>{"makeq", "-S", "all", "two words"}));
  EXPECT_TRUE(std::filesystem::is_empty(dir_ / "tmp"));
}

// A dialog whose memory runs out during the launch.
class StarvedDialog : public MakeDialog {
 public:
  using MakeDialog::MakeDialog;

 protected:
  // launch() runs this step and has to catch the exception itself, turning it into the message the
  // test below expects.
  int prepare() override { throw std::bad_alloc(); }
};

TEST_F(MakeDialogTest, RunningOutOfMemoryEndsTheLaunchWithItsMessage) {
  CommandRecord record;
  record.template_id = kMakeTemplate;
  // Built directly, because create_dialog() would not make this subclass; setUp() is therefore
  // called by hand before launch().
  StarvedDialog d(ctx_, "make", record, kMakeTemplate);
  d.setUp();
  d.launch();
  ASSERT_EQ(watcher_.messages().size(), 1u);
  EXPECT_EQ(watcher_.messages()[0].text, kOutOfMemory);
  EXPECT_EQ(watcher_.messages()[0].icon, QMessageBox::Critical);
  EXPECT_TRUE(started_.empty());
}

TEST_F(MakeDialogTest, AboutBoxShowsTheIconAndLeadsToSupport) {
  std::vector<QString> shown;
  // Runs for each box as it comes up and must press something, or the modal box would keep the
  // click on About from returning. Pressing Support opens the second box, so the handler is
  // entered again and the names are recorded in order of appearance.
  watcher_.setHandler([&shown](QDialog* box) {
    shown.push_back(box->objectName());
    if (box->objectName() == "ABOUT") {
      auto* icon = qobject_cast<QLabel*>(find_control(box, about_id::kIcon));
      EXPECT_TRUE(icon && !icon->pixmap().isNull());
      qobject_cast<QAbstractButton*>(find_control(box, about_id::kSupport))->click();
    } else {
      qobject_cast<QAbstractButton*>(find_control(box, about_id::kOk))->click();
    }
  });
  auto d = open();
  ASSERT_TRUE(d);
  click(*d, 11);
  EXPECT_EQ(shown, (std::vector<QString>{"ABOUT", "SUPPORT"}));
}

TEST_F(MakeDialogTest, HelpOpensTheCommandsPageBesideTheProgram) {
  auto d = open();
  ASSERT_TRUE(d);
  click(*d, 12);
  ASSERT_EQ(opened_.size(), 1u);
  // The page is named after the command and looked for in the program's folder: make gives
  // bin/make.html.
  EXPECT_EQ(opened_[0], QUrl::fromLocalFile(QString::fromStdString(dir_ / "bin/make.html")));
  EXPECT_TRUE(watcher_.messages().empty());
  // Replaced while the dialog is open and effective at the next click, so the dialog uses the
  // fixture's context itself and not a copy; the context has to outlive it.
  ctx_.open_document = [](const QUrl&) { return false; };
  click(*d, 12);
  EXPECT_EQ(watcher_.texts(), std::vector<QString>{QString::fromStdString("Cannot open help file " + (dir_ / "bin/make.html"))});
}

// The command table holds NUL bytes, so it is compared with an explicit length: 58 characters of
// text and the two NULs that end the list make 60.
TEST_F(MakeDialogTest, ApplicationFrame) {
  // The resources hold the command table and make's record.
  EXPECT_EQ(load_rcdata("commandstable"),
            std::string("make\t- maintain program-generated and interdependent files\0\0", 60));
  auto record = parse_command_record(load_rcdata("Make").value_or(""));
  ASSERT_TRUE(record);
  EXPECT_EQ(record->template_id, 12);
  EXPECT_EQ(record->close_mode, 0);

  // A name without a dialog of its own gives a message and no window, and the application falls
  // back to the name cmdpanel, which also changes the caption.
  app().setCommandName("cc");
  EXPECT_EQ(app().openMainWindow(ctx_), nullptr);
  EXPECT_EQ(app().commandName(), "cmdpanel");
  ASSERT_EQ(watcher_.messages().size(), 1u);
  EXPECT_EQ(watcher_.messages()[0].text, kCommandNotSupported);
  EXPECT_EQ(watcher_.messages()[0].caption, "CmdPanel");
  EXPECT_EQ(watcher_.messages()[0].icon, QMessageBox::Critical);
  watcher_.clear();

  // Two ways to get no dialog: id 3 is inside the table but has nothing to start, which is
  // reported, while id 16 lies past its end and gives null without a message.
  CommandRecord empty_slot;
  empty_slot.template_id = 3;
  EXPECT_EQ(create_dialog(ctx_, "x", empty_slot, false), nullptr);
  EXPECT_EQ(watcher_.texts(), std::vector<QString>{kCannotFindStartupProc});
  watcher_.clear();
  CommandRecord out_of_table;
  out_of_table.template_id = 16;
  EXPECT_EQ(create_dialog(ctx_, "x", out_of_table, false), nullptr);
  EXPECT_TRUE(watcher_.messages().empty());
}

// Uses the real starter, unlike the tests above, with a script that reports what it was given:
// each argument, then PATH and ROOTDIR, every one followed by a bar.
TEST(ProgramStarter, StartsDetachedWithTheEnvironmentGivenOrSaysWhyNot) {
  ScratchDir dir("starter");
  std::string out = dir / "out";
  // The output is written under another name and then renamed, so the file the test waits for is
  // complete as soon as it exists.
  std::string script = dir.write("fake-term", "#!/bin/sh\nprintf '%s|' \"$@\" \"$PATH\" \"$ROOTDIR\" > " + out +
                                                  ".tmp\nmv " + out + ".tmp " + out + "\n");
  chmod(script.c_str(), 0755);
  EXPECT_EQ(start_detached({script, "-T", "VLM Make"}, {{"PATH", "/first:/usr/bin:/bin"}, {"ROOTDIR", "/r"}}), "");
  // The starter returns without waiting for the program, so the test polls, for about five seconds
  // at most: 500 rounds of 10 ms.
  for (int i = 0; i < 500 && !std::filesystem::exists(out); ++i) QTest::qWait(10);
  EXPECT_EQ(test_support::read_file(out), "-T|VLM Make|/first:/usr/bin:/bin|/r|");
  std::string problem = start_detached({dir / "missing"}, {});
  // rfind() with position 0 tests for a prefix. The reason after it comes from the system, so the
  // next check only asks that there is one.
  EXPECT_EQ(problem.rfind("cannot start " + (dir / "missing") + ": ", 0), 0u) << problem;
  EXPECT_GT(problem.size(), ("cannot start " + (dir / "missing") + ": ").size()) << problem;
}

}  // namespace
}  // namespace cmdpanel

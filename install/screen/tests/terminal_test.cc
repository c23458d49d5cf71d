// The layer as a person meets it: screen_demo in a real terminal (tmux),
// typed into with send-keys and read with capture-pane. Each screen the
// terminal shows while it waits for a key is compared with the one the same
// commands draw in-process on the recording backend.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "demo_commands.h"
#include "fake_screen.h"
#include "install/screen/text_cells.h"
#include "testsupport/test_support.h"

namespace {

using screen_demo::Words;
using screen_test::FakeScreen;
using test_support::TmuxSession;

// PC codes of the tmux key names the tests use.
int pc_code(const std::string& key) {
  // Only keys whose tmux name is longer than one character need an entry. A longer name that is
  // absent here would reach tmux as that key but the in-process run as its first letter, so a new
  // case that uses one must add it first.
  static const std::map<std::string, int> kNames = {
      {"Enter", screen::kKeyEnter}, {"Tab", screen::kKeyTab},     {"BTab", screen::kKeyShiftTab},
      {"Escape", screen::kKeyEscape}, {"Space", screen::kKeySpace}, {"Up", screen::kKeyUp},
      {"Down", screen::kKeyDown},   {"Left", screen::kKeyLeft},   {"Right", screen::kKeyRight},
      {"Home", screen::kKeyHome},   {"End", screen::kKeyEnd},     {"IC", screen::kKeyInsert},
      {"DC", screen::kKeyDelete},   {"BSpace", screen::kKeyBackspace}, {"M-n", screen::kKeyAltN},
      {"M-y", screen::kKeyAltY},    {"M-c", screen::kKeyAltC},    {"F1", screen::kKeyF1},
      {"F2", screen::kKeyF2},       {"NPage", screen::kKeyPageDown}, {"PPage", screen::kKeyPageUp},
  };
  auto found = kNames.find(key);
  if (found != kNames.end()) return found->second;
  // A single character stands for itself, so "b" gives 98; the cast keeps bytes above 127 from
  // turning negative.
  return static_cast<unsigned char>(key[0]);
}

// Rows with trailing blanks dropped, and no empty rows at the end.
std::string normalised(const std::string& screen) {
  // Both the recorded frame and the tmux capture go through here before they are compared, so
  // padding at the end of a row or of the screen never counts as a difference.
  std::string out;
  std::size_t start = 0;
  while (start < screen.size()) {
    std::size_t end = screen.find('\n', start);
    // A last row without a line feed runs to the end of the text and gets one below, so both forms
    // compare equal.
    if (end == std::string::npos) end = screen.size();
    std::string line = screen.substr(start, end - start);
    // On a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole row is
    // erased.
    line.erase(line.find_last_not_of(' ') + 1);
    out += line + "\n";
    start = end + 1;
  }
  while (out.size() >= 2 && out.compare(out.size() - 2, 2, "\n\n") == 0) out.pop_back();
  // The loop above needs two characters and stops at a single "\n"; a blank screen, "\n\n\n" for
  // instance, therefore ends here as the empty string.
  if (out == "\n") out.clear();
  return out;
}

// The environment goes in unquoted so that the shell splits it into separate assignments, and
// after LANG so that a case's own LANG wins. Paths and words are quoted, since the markup is full
// of characters the shell would act on.
std::string demo_command(const std::string& environment, const std::string& output, const Words& words) {
  std::string command = "env LANG=C.UTF-8 " + environment + " " + test_support::shell_quote(SCREEN_DEMO) +
                        " -o " + test_support::shell_quote(output);
  for (const std::string& word : words) command += " " + test_support::shell_quote(word);
  return command;
}

// Gives the same text the demo writes to its -o file, one line feed after each result, so one
// expected string serves both runs.
std::string results_of(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

// One row of the table below, run once in-process and once in tmux. The in-process screen has
// lines by columns cells; the pane has the same columns but its own height.
struct TerminalCase {
  const char* name;
  Words words;               // screen_demo's arguments
  std::vector<std::string> keys;  // one per key wait, by tmux name
  const char* results;       // what the demo prints
  // At 25 lines the form of eleven options has height 11 + 8 = 19 and top (25 - 10 - 19) / 2 + 5 =
  // 3, so it covers rows 3 to 21.
  int lines = 25;
  int columns = 80;
  const char* environment = "";  // more variables for the demo
  // Differs from lines when LINES overrides the terminal's size: that case draws 43 rows in a pane
  // of 50.
  int pane_lines = 25;
};

// "\\n" reaches the demo as a backslash and an n, which it turns into a line feed. The file form
// case shows the paging: 25 lines leave 25 - 4 - 5 + 1 = 17 item rows. Down and Space mark item 1;
// Page Down moves the top to 17 and keeps row 1, so Enter clears item 18 and steps to 19. The
// second Page Down stays, as 17 + 17 is past the 30 items, and Space marks 19.
const TerminalCase kCases[] = {
    {"three empty buttons and the key b",
     {"form", "0", "Pick one:\\n~<~> ~<~> ~<~>", "1"}, {"b"}, "form: 2\n"},
    {"a check box bound to 0 shows no mark for its \"*\"; Space marks it",
     {"form", "-1", "~[[*] Documentation~]\\n~< Ok ~>", "1", "n=0"}, {"Space", "Tab", "Enter"}, "form: 1 n=1\n"},
    {"a radio group at 2 opens on its third button",
     {"form", "0", "Model:\\n~(( ) small~)~(( ) medium~)~(( ) large~)\\n~<Ok~>", "1", "n=2"}, {"Escape"}, "form: 0 n=2\n"},
    {"a preset answer replaced by typing, trailing blanks dropped",
     {"question", "-1", "In which directory?", "c:/prod", "24"}, {"d", ":", "/", "x", " ", " ", "Enter"},
     "question: [d:/x]\n"},
    {"a preset answer kept by Enter",
     {"question", "-1", "In which directory?", "c:/prod", "24"}, {"Enter"}, "question: [c:/prod]\n"},
    {"a -1 alert stays while the program goes on, until the next box",
     {"alert", "0", "Working ...", "-1", "--", "wait", "--", "yesno", "0", "Go on?", "1"}, {"x", "Enter"},
     "alert: 0\nwait: 120\nyesno: 1\n"},
    {"keys the tables do not know are ignored",
     {"yesno", "-1", "~!Exit now?~!", "0"}, {"F1", "Escape", "Up", "q", "Tab", "M-n"}, "yesno: 1\n"},
    {"the message window scrolls and highlights failures",
     {"messages", "16"}, {"Enter"}, "messages: 16\n"},
    {"LINES=43 moves the bottom rows down",
     {"title"}, {"Enter"}, "title: 43\n", 43, 80, "LINES=43", 50},
    {"a terminal smaller than the box cuts it",
     {"yesno", "-1", "This distribution set contains\\n~!~cmaketools.~!\\nYou should have 1 diskette in this set.\\nIs this correct?", "1"},
     {"n"}, "yesno: 0\n", 6, 30, "", 6},
    {"the option form: Space, Enter and All answered YES",
     {"select", "options", "4"},
     {"Space", "Enter", "Down", "Tab", "Tab", "Enter", "Enter", "BTab", "BTab", "Space", "c"},
     "select: 0 xx-x Space  required: 7168  available: 50000  remaining: 42832\n"},
    {"the file form pages with Page Down and keeps the cursor's row",
     {"select", "files", "30"}, {"Down", "Space", "NPage", "Enter", "NPage", "Space", "PPage", "M-c"},
     "select: 0 xxx-x-x-x-x-x-x-x--xx-x-x-x-x- Space  required: 233472  available: 50000  remaining: -183472\n"},
    {"eleven options fit on 25 lines",
     {"select", "options", "11"}, {"Up", "BTab", "Down", "Space", "C"},
     "select: 0 --x-x-x-x-x Space  required: 35840  available: 50000  remaining: 14160\n"},
};

// The instantiated suite is called EdgeCases/TerminalTest, so the plain tests named TerminalTest
// further down form a suite of their own and take no parameter.
class TerminalTest : public ::testing::TestWithParam<TerminalCase> {};

// The in-process run comes first because its recorded screens are what the terminal is then held
// to, wait by wait.
TEST_P(TerminalTest, ShowsWhatTheLayerDrawsAndGivesItsResults) {
  const TerminalCase& c = GetParam();
  ASSERT_TRUE(test_support::have_tool("tmux"));

  // In-process: the same commands, the same keys, the screen at each wait.
  std::vector<int> codes;
  // The keys are queued before anything runs; a command that asks for more than the case lists
  // ends in OutOfKeys instead of hanging.
  for (const std::string& key : c.keys) codes.push_back(pc_code(key));
  FakeScreen fake(c.lines, c.columns, codes);
  std::vector<std::string> expected;
  for (const Words& command : screen_demo::split_commands(c.words)) expected.push_back(screen_demo::run(fake.screen, command));
  EXPECT_EQ(results_of(expected), c.results);
  // The loop below indexes waits by key number, so a differing count has to stop the test here.
  ASSERT_EQ(fake.record->waits.size(), c.keys.size());

  test_support::ScratchDir scratch("screen-terminal");
  std::string output = scratch / "results";
  // The pane gets pane_lines, not lines; the demo has to arrive at lines by itself, from the
  // terminal or from LINES.
  TmuxSession session(demo_command(c.environment, output, c.words), c.columns, c.pane_lines);
  ASSERT_EQ(session.error(), "");
  for (std::size_t i = 0; i < c.keys.size(); ++i) {
    std::string want = normalised(fake.record->waits[i]);
    // A key is sent only once the screen for its wait is up. If that screen never comes, the
    // comparison below reports what was there instead.
    session.wait_until([&](const std::string& screen) { return normalised(screen) == want; });
    // A mismatch does not end the test, so the remaining keys are still typed and the demo can
    // finish.
    EXPECT_EQ(normalised(session.capture()), want) << "before key " << i << " (" << c.keys[i] << ")";
    session.send_keys({c.keys[i]});
  }
  // The demo writes its results file after shutting the screen down, so the file is complete only
  // once the program has ended.
  EXPECT_EQ(session.wait_exit(), 0) << session.capture();
  EXPECT_EQ(test_support::read_file(output), c.results);
}

INSTANTIATE_TEST_SUITE_P(EdgeCases, TerminalTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TerminalCase>& info) {
                           // Test names may hold only letters, digits and underscores: "LINES=43
                           // moves the bottom rows down" becomes LINES43movesthebottomrowsdown.
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p)
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           // Names must also be unique, so two cases may not agree in their first
                           // 60 letters and digits.
                           return name.substr(0, 60);
                         });

}  // namespace

namespace {

// The program's whole environment: PATH and the given variables.
std::map<std::string, std::string> environment_with(std::map<std::string, std::string> variables) {
  const char* path = std::getenv("PATH");
  // emplace leaves an existing entry alone, so a PATH among the variables wins over the inherited
  // one.
  variables.emplace("PATH", path != nullptr ? path : "/usr/bin:/bin");
  return variables;
}

// Runs the demo directly rather than in tmux, because each case needs a start without a usable
// terminal.
TEST(TerminalStartTest, AScreenThatCannotStartEndsWithItsMessageAndStatusOne) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> environment;
    const char* message;
  };
  const Case cases[] = {
      {"TERM unset", {}, "Unknown terminal \"\".\n"},
      {"TERM empty", {{"TERM", ""}}, "Unknown terminal \"\".\n"},
      {"TERM unknown", {{"TERM", "no-such-terminal"}}, "Unknown terminal \"no-such-terminal\".\n"},
      // Standard input is /dev/null: no key could ever be read.
      {"standard input not a terminal", {{"TERM", "xterm"}}, "Standard input is not a terminal.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::RunOptions options;
    // This replaces the environment instead of adding to it; otherwise a TERM inherited from the
    // test run would spoil the unset case.
    options.environment = environment_with(c.environment);
    options.timeout_seconds = 10;
    test_support::RunResult run = test_support::run_program({SCREEN_DEMO, "alert", "0", "never shown", "0"}, options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.message);
    // No result line may appear, since start_or_exit ends the program before a command is run.
    EXPECT_EQ(run.out, "");
  }
}

// A demo run in tmux for the tests below, with its results file.
struct DemoSession {
  // Members are initialised in the order they are declared: output needs scratch, and the
  // session's command needs output. Keep that order; it also ends the session before the directory
  // goes.
  DemoSession(const std::string& environment, const Words& words)
      : scratch("screen-terminal"), output(scratch / "results"), session(demo_command(environment, output, words)) {}
  test_support::ScratchDir scratch;
  std::string output;
  TmuxSession session;
};

TEST(TerminalTest, AChildProgramGetsTheTerminalAndTheScreenComesBack) {
  ASSERT_TRUE(test_support::have_tool("tmux"));
  // The child's read holds it open until Enter, which gives the test time to look at the terminal
  // while the child owns it.
  DemoSession demo("", {"alert", "0", "Kept box", "-1", "--", "child", "echo child-output; read line", "--", "wait"});
  TmuxSession& session = demo.session;
  ASSERT_TRUE(session.wait_for("child-output")) << session.capture();
  EXPECT_EQ(session.capture().find("Kept box"), std::string::npos);
  session.send_keys({"Enter"});
  // Nothing draws the box anew after the child, so its return shows that the saved grid was put
  // back.
  ASSERT_TRUE(session.wait_for("Kept box")) << session.capture();
  EXPECT_EQ(session.capture().find("child-output"), std::string::npos);
  // Ends the wait command, whose result is the key's code, 120 for x.
  session.send_keys({"x"});
  EXPECT_EQ(session.wait_exit(), 0) << session.capture();
  EXPECT_EQ(test_support::read_file(demo.output), "alert: 0\nchild: 0\nwait: 120\n");
}

TEST(TerminalTest, ControlCWhileABoxWaitsRunsTheInterruptHookAndTheBoxGoesOn) {
  ASSERT_TRUE(test_support::have_tool("tmux"));
  DemoSession demo("", {"interrupted", "0", "Copy the files?", "1"});
  TmuxSession& session = demo.session;
  ASSERT_TRUE(session.wait_for("Copy the files?")) << session.capture();
  session.send_keys({"C-c"});
  ASSERT_TRUE(session.wait_for("Do you want to exit?")) << session.capture();
  session.send_keys({"n"});
  // Enter must not be sent while the question is still up, or it would answer that box instead of
  // the one beneath.
  ASSERT_TRUE(session.wait_gone("Do you want to exit?")) << session.capture();
  EXPECT_NE(session.capture().find("Copy the files?"), std::string::npos);
  // Takes the preselected answer of the first box, hence yesno: 1 in the result.
  session.send_keys({"Enter"});
  EXPECT_EQ(session.wait_exit(), 0) << session.capture();
  EXPECT_EQ(test_support::read_file(demo.output), "interrupted: 0 yesno: 1\n");
}

TEST(TerminalTest, AttributesBecomeTheTerminalsColoursAndReverse) {
  ASSERT_TRUE(test_support::have_tool("tmux"));
  DemoSession demo("", {"form", "0", "Name ~{     ~}\\n~<Ok~> ~<~>", "2", "s=ab"});
  TmuxSession& session = demo.session;
  ASSERT_TRUE(session.wait_for("Name ab")) << session.capture();
  // This capture keeps the escape sequences, which the text comparisons elsewhere do without.
  std::string screen = session.capture(true);
  // The input in cyan on black; the button under the cursor reversed; the
  // other button intense with its letter reversed.
  EXPECT_NE(screen.find("\x1b[36m\x1b[40mab   "), std::string::npos) << screen;
  // Preselect 2 puts the cursor on Ok, the input field being the first stop.
  EXPECT_NE(screen.find("\x1b[7mOk"), std::string::npos) << screen;
  EXPECT_NE(screen.find("\x1b[1m  "), std::string::npos) << screen;
  session.send_keys({"M-c"});  // Alt-C: no table knows it, the form goes on
  session.send_keys({"Escape"});
  EXPECT_EQ(session.wait_exit(), 0) << session.capture();
  EXPECT_EQ(test_support::read_file(demo.output), "form: 0 s=[ab]\n");
}

TEST(TerminalTest, WithoutAUtf8LocaleTheMarksAreAscii) {
  ASSERT_TRUE(test_support::have_tool("tmux"));
  // These assignments follow the LANG that demo_command sets and so override it. No items are
  // bound, so the marks come from the "*" in the markup. Preselect 3 lands on Ok, behind the check
  // box and the radio button, yet the result is 1 because Ok is the only button.
  DemoSession demo("LANG=C LC_ALL=C TERM=vt100", {"form", "0", "~[[*] docs~] ~((*) small~)\\n~<Ok~>", "3"});
  TmuxSession& session = demo.session;
  ASSERT_TRUE(session.wait_for("[X] docs (*) small")) << session.capture();
  session.send_keys({"Enter"});
  EXPECT_EQ(session.wait_exit(), 0) << session.capture();
  EXPECT_EQ(test_support::read_file(demo.output), "form: 1\n");
}

}  // namespace

namespace {

// The first rows and columns of a screen: what a smaller terminal shows of it.
std::string clipped(const std::string& screen, int lines, int columns) {
  std::string out;
  std::size_t start = 0;
  for (int row = 0; row < lines && start < screen.size(); ++row) {
    std::size_t end = screen.find('\n', start);
    if (end == std::string::npos) end = screen.size();
    // Cuts by cells, not bytes: a frame character takes several bytes in UTF-8 but one column.
    std::u32string line = screen::to_cells(screen.substr(start, end - start));
    out += screen::to_utf8(line.substr(0, std::min(line.size(), static_cast<std::size_t>(columns)))) + "\n";
    start = end + 1;
  }
  // The cut can leave blanks at a row's new end, which a capture would not show.
  return normalised(out);
}

// A box on show while the user makes the terminal smaller and then larger
// again: the smaller terminal shows the box cut at its edges (no row wraps),
// the larger one the whole box again.
TEST(TerminalTest, AResizedTerminalShowsTheBoxCutAndThenWholeAgain) {
  ASSERT_TRUE(test_support::have_tool("tmux"));
  Words words = {"yesno", "-1",
                 "This distribution set contains\\n~!~cmaketools.~!\\nYou should have 1 diskette in this set.\\nIs this correct?",
                 "1"};
  // One key means one wait, and the screen recorded there is the whole box.
  FakeScreen fake(25, 80, {screen::kKeyEnter});
  screen_demo::run(fake.screen, words);
  ASSERT_EQ(fake.record->waits.size(), 1u);
  std::string whole = normalised(fake.record->waits[0]);
  std::string cut = clipped(whole, 20, 60);
  // Were the box to fit in 20 rows of 60 columns, the middle step would prove nothing.
  ASSERT_NE(cut, whole);

  DemoSession demo("", words);
  TmuxSession& session = demo.session;
  // Gives back the screen as it stands even when the wait fails, so that the caller's comparison
  // prints the difference.
  auto shows = [&](const std::string& want) {
    session.wait_until([&](const std::string& screen) { return normalised(screen) == want; });
    return normalised(session.capture());
  };
  EXPECT_EQ(shows(whole), whole);
  // Columns come first here, while clipped takes lines first.
  session.resize(60, 20);
  EXPECT_EQ(shows(cut), cut);
  session.resize(80, 25);
  EXPECT_EQ(shows(whole), whole);
  // The first key of the test: both redraws happened inside one key wait, and the resizing did not
  // count as an answer.
  session.send_keys({"Enter"});
  EXPECT_EQ(session.wait_exit(), 0) << session.capture();
  EXPECT_EQ(test_support::read_file(demo.output), "yesno: 1\n");
}

}  // namespace

// The pager of the wait scripts: its options, its pages, and the program.
#include "cmdpanel/pager.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <sstream>

#include "testsupport/test_support.h"
#include "x_session.h"

namespace cmdpanel {
namespace {

using test_support::ScratchDir;

TEST(Pager, Options) {
  struct {
    std::vector<std::string> args;
    bool ok;
    const char* prompt;
    bool squeeze;
  } rows[] = {
      {{}, true, "--More--", false},
      {{"-P", "VLM Make"}, true, "VLM Make", false},
      {{"-PVLM"}, true, "VLM", false},
      {{"-A", "-s", "-P", "man page"}, true, "man page", true},
      {{"-AsP", "x"}, true, "x", true},
      {{"-P"}, false, "", false},
      {{"-q"}, false, "", false},
      {{"file"}, false, "", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.args));
    std::string error;
    auto options = parse_pager_arguments(row.args, error);
    ASSERT_EQ(options.has_value(), row.ok);
    if (!row.ok) {
      EXPECT_EQ(error, kPagerUsage);
      continue;
    }
    EXPECT_EQ(options->prompt, row.prompt);
    EXPECT_EQ(options->squeeze, row.squeeze);
  }
}

TEST(Pager, KeysAndPrompts) {
  struct {
    int key;
    std::optional<PagerKey> answer;
  } rows[] = {{' ', PagerKey::next_page}, {'\r', PagerKey::next_line}, {'\n', PagerKey::next_line},
              {'q', PagerKey::quit},      {'Q', PagerKey::quit},        {-1, PagerKey::quit},
              {'x', std::nullopt},        {0x1b, std::nullopt}};
  for (const auto& row : rows) EXPECT_EQ(pager_key(row.key), row.answer) << row.key;
  EXPECT_EQ(prompt_line("VLM Make", false), "VLM Make [Space: next page, Enter: next line, q: quit]");
  EXPECT_EQ(prompt_line("VLM Make", true), "VLM Make [end: Space, Enter or q quits]");
  // Cut to one screen line, and not inside a character.
  EXPECT_EQ(prompt_line("VLM Make", false, 80), prompt_line("VLM Make", false));
  EXPECT_EQ(prompt_line("VLM Make", false, 20), "VLM Make [Space: ne");
  EXPECT_EQ(prompt_line("Gr\xc3\xbc\xc3\x9f", false, 6), "Gr\xc3\xbc");
}

// Pages the text on a screen of four rows (three lines a page), answering
// each prompt from `answers` (then with Space), and gives what was shown
// with each prompt as "<P>" and the one at the end as "<E>".
std::string paged(const std::string& text, std::vector<PagerKey> answers, PagerOptions options = {},
                  int columns = 80) {
  options.prompt = "T";
  std::istringstream in(text);
  std::ostringstream out;
  std::size_t asked = 0;
  page(in, out, options, Screen{4, columns},
       [&] { return asked < answers.size() ? answers[asked++] : PagerKey::next_page; });
  std::string shown = out.str();
  for (auto [prompt, mark] :
       {std::pair{prompt_line("T", false, columns), "<P>"}, std::pair{prompt_line("T", true, columns), "<E>"}}) {
    for (std::size_t at; (at = shown.find(prompt)) != std::string::npos;) shown.replace(at, prompt.size(), mark);
  }
  return shown;
}

TEST(Pager, PagesOfOneScreenLessTheirPromptAndOneLineAtATimeOnEnter) {
  using K = PagerKey;
  struct {
    const char* text;
    std::vector<K> answers;
    const char* shown;
  } rows[] = {
      {"1\n2\n3\n4\n5\n", {}, "1\n2\n3\n<P>4\n5\n<E>"},
      {"1\n2\n3\n", {}, "1\n2\n3\n<E>"},  // the last page waits too
      {"", {}, "<E>"},
      {"1\n2\n3\n4\n5\n", {K::quit}, "1\n2\n3\n<P>"},
      {"1\n2\n3\n4\n5\n6\n", {K::next_line}, "1\n2\n3\n<P>4\n<P>5\n6\n<E>"},
      {"1\n2\n3\n4\n5\n", {K::next_line, K::quit}, "1\n2\n3\n<P>4\n<P>"},
      {"no newline", {}, "no newline\n<E>"},
  };
  for (const auto& row : rows) EXPECT_EQ(paged(row.text, row.answers), row.shown) << row.text;
}

TEST(Pager, LongLinesTakeTheirScreenLinesAndBlankRunsCanBeSqueezed) {
  EXPECT_EQ(paged(std::string(25, 'x') + "\n1\n2\n", {}, {}, 10), std::string(25, 'x') + "\n<P>1\n2\n<E>");
  // A line taller than the room Enter gives is still shown whole.
  EXPECT_EQ(paged("1\n2\n3\n" + std::string(15, 'x') + "\n", {PagerKey::next_line}, {}, 10),
            "1\n2\n3\n<P>" + std::string(15, 'x') + "\n<E>");
  PagerOptions squeeze;
  squeeze.squeeze = true;
  EXPECT_EQ(paged("a\n\n\n\nb\n", {}, squeeze), "a\n\nb\n<E>");
  EXPECT_EQ(paged("a\n\n\n\nb\n", {}), "a\n\n\n<P>\nb\n<E>");
}

TEST(Pager, ProgramPassesTextThroughWithoutATerminalAndRefusesBadOptions) {
  auto through = test_support::run_program({MORE_PATH, "-P", "VLM Make"}, {{}, {}, "one\ntwo\n", 10});
  EXPECT_EQ(through.status, 0);
  EXPECT_EQ(through.out, "one\ntwo\n");
  auto bad = test_support::run_program({MORE_PATH, "-z"}, {{}, {}, "", 10});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err, std::string(kPagerUsage) + "\n");
  EXPECT_EQ(bad.out, "");
}

// The program in a real terminal of ten rows: nine lines a page.
class PagerInATerminal : public ::testing::Test {
 protected:
  // Runs the shell commands `script` in which "$more" pages `seq 1 100`;
  // the files it names with $d are in the test's folder.
  void start(const std::string& script) {
    session_ = std::make_unique<test_support::TmuxSession>(
        "export d=" + test_support::shell_quote(dir_.str()) + " more=" + test_support::shell_quote(MORE_PATH) +
            "; " + script,
        80, 10);
    ASSERT_EQ(session_->error(), "");
    ASSERT_TRUE(session_->wait_for(prompt_line("VLM Make", false))) << session_->capture();
  }
  std::string file(const char* name) { return test_support::read_file(dir_ / name); }
  // The shell commands that keep the terminal's modes in $d/name, whole
  // once it is there.
  static std::string modes_to(const std::string& name) {
    return "stty -a > \"$d/" + name + ".new\"; mv \"$d/" + name + ".new\" \"$d/" + name + "\"";
  }
  // The numbers on the screen, in order.
  std::string numbers() {
    std::string shown, screen = session_->capture();
    std::istringstream rows(screen);
    for (std::string row; std::getline(rows, row);)
      if (!row.empty() && std::isdigit(static_cast<unsigned char>(row[0]))) shown += row + " ";
    return shown;
  }
  bool next_page_shown() { return session_->wait_for("18\nVLM Make ["); }
  bool written(const char* name) {
    return wait_until([&] { return std::filesystem::exists(dir_ / name); }, std::chrono::seconds(10));
  }
  // Modes as `stty -a` lists them: lines and echo as a shell wants them.
  static bool cooked(const std::string& modes) {
    return modes.find(" icanon") != std::string::npos && modes.find("-icanon") == std::string::npos &&
           modes.find(" echo ") != std::string::npos;
  }

  ScratchDir dir_{"pager"};
  std::unique_ptr<test_support::TmuxSession> session_;
};

TEST_F(PagerInATerminal, SpaceShowsAPageEnterALineAndQQuitsLeavingTheTerminalAsItWas) {
  start("seq 1 100 | \"$more\" -P 'VLM Make'; " + modes_to("stty"));
  EXPECT_EQ(numbers(), "1 2 3 4 5 6 7 8 9 ");
  session_->send_keys({"Space"});
  ASSERT_TRUE(next_page_shown()) << session_->capture();
  EXPECT_EQ(numbers(), "10 11 12 13 14 15 16 17 18 ");
  session_->send_keys({"x"});  // not one of its keys: nothing happens
  session_->send_keys({"Enter"});
  ASSERT_TRUE(session_->wait_for("19\nVLM Make [")) << session_->capture();
  EXPECT_EQ(numbers(), "11 12 13 14 15 16 17 18 19 ");
  session_->send_keys({"q"});
  ASSERT_TRUE(written("stty")) << session_->capture();
  EXPECT_TRUE(cooked(file("stty"))) << file("stty");
}

TEST_F(PagerInATerminal, SignalsThatEndItPutTheTerminalsModesBack) {
  for (int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    std::filesystem::remove(dir_ / "stty");
    start("seq 1 100 | \"$more\" -P 'VLM Make' & echo $! > \"$d/pid\"; wait $!; " + modes_to("stty"));
    ASSERT_TRUE(wait_until([&] { return file("pid").find('\n') != std::string::npos; }, std::chrono::seconds(10)));
    ASSERT_EQ(kill(std::stoi(file("pid")), sig), 0);
    ASSERT_TRUE(written("stty")) << session_->capture();
    EXPECT_TRUE(cooked(file("stty"))) << file("stty");
  }
}

// Under a shell with job control (not a subshell: it has none), Control-Z
// stops the pager with the terminal as the shell wants it; "fg" gives the
// pager its keys back.
TEST_F(PagerInATerminal, StoppedItLeavesTheTerminalToTheShellAndContinuedItPagesOn) {
  start("sh -c " + test_support::shell_quote("set -m; seq 1 100 | \"$more\" -P 'VLM Make'; " + modes_to("stopped") +
                                             "; fg; " + modes_to("stty")));
  session_->send_keys({"C-z"});
  ASSERT_TRUE(written("stopped")) << session_->capture();
  EXPECT_TRUE(cooked(file("stopped"))) << file("stopped");
  ASSERT_TRUE(session_->wait_for("seq 1 100 | ")) << session_->capture();  // fg names the job it continues
  session_->send_keys({"Space"});
  ASSERT_TRUE(next_page_shown()) << session_->capture();
  session_->send_keys({"q"});
  ASSERT_TRUE(written("stty")) << session_->capture();
  EXPECT_TRUE(cooked(file("stty"))) << file("stty");
}

}  // namespace
}  // namespace cmdpanel

/*
 * Checks the script interpreter by what a script leaves behind: the calls recorded by the fake
 * screen, the variables, the files on the two drives and the exit status. Most tests go through
 * ScriptTest::run(), which makes a new session for each script but keeps the scratch drives, so
 * within one test files carry over from run to run while variables and recorded calls do not. The
 * debug test builds its session by hand because it must replace the console first, and the load
 * test needs no session at all.
 */
#include "install/interpreter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "install/script.h"
#include "install/termination.h"
#include "install/tests/install_fixture.h"

namespace install {
namespace {

using testing::InstallFixture;
namespace fs = std::filesystem;

// variable() and calls() look at the session of the latest run, so results must be checked before
// the next run() replaces them. Each test gets its own object and with it empty drives.
class ScriptTest : public ::testing::Test {
 protected:
  InstallFixture fixture;
  static constexpr int kRanToTheEnd = InstallFixture::kRanToTheEnd;

  int run(const std::string& text, std::vector<std::string> answers = {}) {
    return fixture.run_script(text, std::move(answers));
  }
  std::int16_t variable(char letter) {
    return fixture.session().variables[Variables::number_of(letter)];
  }
  const std::vector<std::string>& calls() { return fixture.ui().calls; }
};

// Two cases need a closer look. In "alertb = 2" the word is no keyword, and B is not set either:
// the next line computes 0 - 3 and shows alert -3. In the marker case the whole line "b # end
// alert here" is dropped from the text, and reading goes on with "c" as a statement of its own.
TEST_F(ScriptTest, KeywordsBlocksAndExpressions) {
  struct Case {
    const char* name;
    std::string script;
    std::vector<std::string> answers;
    // The complete list of screen calls, in order. The number after "alert" is its operand, 0 when
    // none is given; the one after "yesno" is the preselected answer.
    std::vector<std::string> calls;
  } cases[] = {
      {"keyword in any case", "ALERT\nhello\nEnd Alert\nAlert 3\nthree\nEND ALERT\n", {},
       {"alert 0: hello\n", "alert 3: three\n"}},
      {"keyword followed by a letter is an expression", "alertb = 2\nalert B - 3\nx\nend alert\n",
       {}, {"alert -3: x\n"}},
      {"comments", "# alert\n#\talert\n   # end if\nalert\nshown\nend alert\n", {},
       {"alert 0: shown\n"}},
      {"CRLF lines", "alert 1\r\nline one\r\nline two\r\nend alert\r\n", {},
       {"alert 1: line one\r\nline two\r\n"}},
      {"block ends at the line holding the marker", "alert\na\nb # end alert here\nc\n", {},
       {"alert 0: a\n"}},
      {"skipped if ignores an end if inside a block",
       "if 0\nalert\nend if\nend alert\nalert\nnot shown\nend alert\nend if\nalert\nafter\nend alert\n",
       {}, {"alert 0: after\n"}},
      {"nested ifs", "A = 2\nif A\nif A == 3\nalert\nno\nend alert\nend if\nalert\nyes\nend alert\nend iF\n",
       {}, {"alert 0: yes\n"}},
      {"top-level end if stops the script", "alert\nfirst\nend alert\nend if\nalert\nnever\nend alert\n",
       {}, {"alert 0: first\n"}},
      {"close and a negative time", "alert -1\nstays\nend alert\nclose\n", {},
       {"alert -1: stays\n", "close"}},
      {"yn preselects from its variable", "yn A\nFirst?\nend yn\nB = 1\nyn B\nSecond?\nend yn\n",
       {"1", "0"}, {"yesno 0: First?\n", "yesno 1: Second?\n"}},
      {"expansion in blocks", "alert\nroot=$root home=$h temp=$t \\$r\nend alert\n", {},
       {"alert 0: root=c:/prod home=c:/prod temp=c:/prod/tmp $r\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run(c.script, c.answers), kRanToTheEnd);
    // Comparing the whole list also catches a call too many, such as an alert from a skipped
    // branch or a shutdown after a normal end.
    EXPECT_EQ(calls(), c.calls);
    // An answer left over means that the script asked fewer questions than the case expects.
    EXPECT_FALSE(fixture.ui().answers_left());
  }
}

TEST_F(ScriptTest, VariablesOfStatements) {
  // The answer replaces the old value, so A goes from 0 to 1.
  EXPECT_EQ(run("A = 0\nyn A\nq\nend yn\n", {"1"}), kRanToTheEnd);
  EXPECT_EQ(variable('A'), 1);

  // Items bind in order ("*" binds nothing); the chosen button goes to C and
  // C's old value picks the first field.
  EXPECT_EQ(run("C = 3\nform a * B : c\n~[~] one ~{~} ~[~] two ~<OK~>\nend form\nD = C\n",
                {"2,1,-,5"}),
            kRanToTheEnd);
  // The answer "2,1,-,5" names the button first and then one value per item. With the operands "a
  // * B : c" this gives A = 1, skips the middle item, and gives B = 5 and C = 2, which the script
  // copies to D. The 3 in the recorded call is C from before the form.
  EXPECT_EQ(calls().front(), "form 3: ~[~] one ~{~} ~[~] two ~<OK~>\n");
  EXPECT_EQ(variable('A'), 1);
  EXPECT_EQ(variable('B'), 5);
  EXPECT_EQ(variable('D'), 2);

  // A form without operands is allowed: it starts at field 1 and its answer is stored nowhere.
  EXPECT_EQ(run("form\ntext\nend form\n", {"1"}), kRanToTheEnd);
  EXPECT_EQ(calls().front(), "form 1: text\n");

  // Variable names are taken in either case, so q in the script is Q here.
  EXPECT_EQ(run("cputype q\n"), kRanToTheEnd);
  EXPECT_EQ(variable('Q'), 486);

  // "there" is a relative name and is found because run_script() works from c:/prod. G shows that
  // a directory counts as existing too.
  test_support::write_file(fixture.target("prod/there"), "x");
  EXPECT_EQ(run("exist there E\nexist c:/prod/none F\nexist $root G\n"), kRanToTheEnd);
  EXPECT_EQ(variable('E'), 1);
  EXPECT_EQ(variable('F'), 0);
  EXPECT_EQ(variable('G'), 1);
}

// The value is an expression, and the alert after it must not appear: the screen is shut down and
// nothing else happens. In the second script the exit inside the false if is skipped, and a bare
// exit means 0.
TEST_F(ScriptTest, ExitEndsTheInstallerWithItsValue) {
  EXPECT_EQ(run("exit 3 + 4\nalert\nno\nend alert\n"), 7);
  EXPECT_EQ(calls(), std::vector<std::string>{"shutdown"});
  EXPECT_EQ(run("if 0\nexit 2\nend if\nexit\n"), 0);
}

// The first append has to make etc/new itself, and the second names the same file in another way
// with an empty block, which adds nothing and is no error. Removing a file that is not there is no
// error either.
TEST_F(ScriptTest, FileStatements) {
  std::string script =
      "append $root/etc/new/notes.txt\n"
      "one $install\n"
      "end append\n"
      "append c:/prod/etc/new/notes.txt\n"
      "end append\n"
      "append notes2\n"
      "two\n"
      "end append\n"
      "delete \"drop\" FROM lines.txt\n"
      "remove gone.txt\n"
      "remove never-there.txt\n"
      "addtopath $r/bin c:/x\n"
      "addtopath first\n";
  // Three of the five lines hold "drop": a short one, one of 304 characters, and the last, which
  // has no line feed. The kept "keep 2" line must retain its carriage return.
  test_support::write_file(fixture.target("prod/lines.txt"),
                           "keep 1\nto drop\n" + std::string(300, 'k') + "drop\nkeep 2\r\nlast drop");
  test_support::write_file(fixture.target("prod/gone.txt"), "x");
  EXPECT_EQ(run(script), kRanToTheEnd);
  EXPECT_EQ(test_support::read_file(fixture.target("prod/etc/new/notes.txt")), "one a\n");
  EXPECT_EQ(test_support::read_file(fixture.target("prod/notes2")), "two\n");
  // Long lines are judged whole; a last line without a line feed too.
  EXPECT_EQ(test_support::read_file(fixture.target("prod/lines.txt")), "keep 1\nkeep 2\r\n");
  EXPECT_FALSE(fs::exists(fixture.target("prod/gone.txt")));
  // Words are not substituted and join in front of what was there.
  EXPECT_EQ(fixture.session().config.value(Key::search), "first;$r/bin;c:/x");
  // Nothing but the files above was left behind (no temporary file).
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(fixture.target("prod")))
    names.push_back(entry.path().filename().string());
  // Directory iteration has no defined order, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"etc", "lines.txt", "notes2"}));
}

// A directory takes the part of the unreadable file, since reading it fails even for a user whom
// permission bits do not stop. The first "0" declines the retry, the second declines to overwrite
// the user's file. Both refusals are reported as failures, yet the script runs on to its end.
TEST_F(ScriptTest, CopyOfOneFile) {
  test_support::write_file(fixture.diskette("bin/tool"), "tool bytes");
  fs::create_directories(fixture.diskette("src/unreadable"));
  test_support::write_file(fixture.diskette("etc/conf"), "new conf");
  test_support::write_file(fixture.target("prod/etc/conf"), "user's conf");
  EXPECT_EQ(run("copy bin/tool\ncopy src/unreadable=lib/x\ncopy etc/conf\n", {"0", "0"}), kRanToTheEnd);
  EXPECT_EQ(test_support::read_file(fixture.target("prod/bin/tool")), "tool bytes");
  EXPECT_EQ(test_support::read_file(fixture.target("prod/etc/conf")), "user's conf");
  EXPECT_EQ(calls(), (std::vector<std::string>{
                         "message: Copying \"a:/bin/tool\" to \"c:/prod/bin/tool\".",
                         "message: Copying \"a:/src/unreadable\" to \"c:/prod/lib/x\".",
                         "yesno 1: ERROR\nRead failure on \"a:/src/unreadable\":\naccess denied\nDo you want to retry?",
                         "failure: FAILED to copy file \"a:/src/unreadable\" to \"c:/prod/lib/x\".",
                         "message: Copying \"a:/etc/conf\" to \"c:/prod/etc/conf\".",
                         "yesno 0: \"c:/prod/etc/conf\" already exists.\nDo you want to overwrite it?",
                         "failure: File \"c:/prod/etc/conf\" was *not* overwritten.",
                     }));
}

TEST_F(ScriptTest, ErrorsShowFileLineAndMessage) {
  struct Case {
    std::string script;
    int line;
    const char* message;
  } cases[] = {
      {"yn\nq\nend yn\n", 1, "Missing operand(s)"},
      {"\n\nyn 5\nq\nend yn\n", 3, "Only letters A to Z are valid variable names"},
      {"alert\na\nb\nend alert\n\nyn\nq\nend yn\n", 6, "Missing operand(s)"},
      {"alert\nno end\n", 1, "Missing END statement"},
      {"alert", 1, "Missing END statement"},
      {"if 0\n\nsystem\nx\nend if\n", 3, "Missing END statement"},
      {"alert\nend alert\n", 1, "Missing text block"},
      {"yn A\nend yn\n", 1, "Missing text block"},
      {"copy set a\n", 1, "No LIST file has been loaded"},
      {"alert\nx\nend alert\ncopy SET a\n", 4, "No LIST file has been loaded"},
      {"select a\n", 1, "No LIST file has been loaded"},
      {"list f\nselect\n", 2, "Invalid statement"},
      {"list f\nselect ?\n", 2, "Invalid statement"},
      {"list f\nadd set ? to b\n", 2, "Invalid statement"},
      {"list f\ncopy set .\n", 2, "Invalid statement"},
      {"delete x from y\n", 1, "Missing beginning quotes"},
      {"delete \"x from y\n", 1, "Missing end quotes"},
      {"delete \"x\" y\n", 1, "Missing FROM keyword"},
      {"delete \"x\" fromage y\n", 1, "Missing FROM keyword"},
      {"delete \"x\" from missing.txt\n", 1, "File open failed"},
      {"append q:x\ny\nend append\n", 1, "File open failed"},
      {"append /dev/full\ny\nend append\n", 1, "File write failed"},
      {"addtopath\n", 1, "Missing arguments"},
      {"cputype\n", 1, "Missing operand(s)"},
      {"exist x\n", 1, "Missing operand(s)"},
      {"form A 1\nx\nend form\n", 1, "Only letters A to Z are valid variable names"},
      {"form ***************************\nx\nend form\n", 1, "Invalid statement"},
      {"options\n1 one\nend options\n", 1, "Only letters A to Z are valid variable names"},
      {"system\nno-such-program-here\nend system\n", 1, "system() failed"},
      {"system\n\nend system\n", 1, "system() failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    // The "list f" cases need a loadable list, so that the error comes from the statement after
    // it. Zero entries are enough.
    test_support::write_file(fixture.diskette("f"), "0\n");
    EXPECT_EQ(run(c.script, {"1"}), 1);
    // Filtering by the beginning leaves out the alerts that a case shows before its error.
    auto boxes = fixture.ui().calls_starting("alert 0: ~!ERROR");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "alert 0: ~!ERROR~!\n\"a:/test.scr\" line " + std::to_string(c.line) + "\n" +
                            c.message + ".");
    EXPECT_EQ(calls().back(), "shutdown");
  }
}

// Each of the two commands gets its own suspend and resume of the screen. The program's exit code
// 3 must not stop the second command.
TEST_F(ScriptTest, SystemBlockRunsCommands) {
  test_support::write_file(fixture.diskette("show"),
                           "#!/bin/sh\necho \"$#:$1\"\nexit 3\n");
  fs::permissions(fixture.diskette("show"), fs::perms::owner_all);
  std::string script =
      "system\n"
      "$install:/show \"one two\" >$root/out.txt\n"
      "env >c:/prod/env.txt\n"
      "end system\n";
  EXPECT_EQ(run(script), kRanToTheEnd);
  // One argument, quotes kept; a non-zero exit code is no error.
  EXPECT_EQ(test_support::read_file(fixture.target("prod/out.txt")), "1:\"one two\"\n");
  auto mode = fs::status(fixture.target("prod/out.txt")).permissions();
  // The output file must be closed to other users and must not be executable.
  EXPECT_EQ(mode & (fs::perms::others_all | fs::perms::owner_exec), fs::perms::none);
  std::string env = test_support::read_file(fixture.target("prod/env.txt"));
  // Nothing but the two DOS-form directories and the drive table.
  EXPECT_EQ(env, "ROOTDIR=c:/prod\nTMPDIR=c:/prod/tmp\nDRIVE_A=" +
                     fs::path(fixture.diskette()).parent_path().string() + "\nDRIVE_C=" +
                     fs::path(fixture.target()).parent_path().string() + "\n");
  EXPECT_EQ(calls(), (std::vector<std::string>{"suspend", "resume", "suspend", "resume"}));
}

// The console is a temporary file holding one line feed, the ENTER the installer waits for. The
// rewind is required, as the stream has just been written and stands at its end.
TEST_F(ScriptTest, DebugShowsEachCommandAndWaits) {
  std::FILE* enter = std::tmpfile();
  std::fputs("\n", enter);
  std::rewind(enter);
  Session& session = fixture.start();
  // The console has to be replaced between making the session and running the script, which
  // fixture.run_script() leaves no room for.
  session.console = enter;
  test_support::ScopedCwd cwd(fixture.target("prod"));
  Script script;
  script.assign("DEBUG = 1\nsystem\ntrue $install\nend system\nalert\nafter\nend alert\n", "s");
  ::testing::internal::CaptureStderr();
  run_script(session, script);
  // The command is shown after substitution: $install has already become a.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "\n\"true a\"\nPress ENTER to continue.\n");
  EXPECT_EQ(std::fgetc(enter), EOF);  // the line feed was read
  EXPECT_EQ(calls(), (std::vector<std::string>{"suspend", "resume", "alert 0: after\n"}));
  std::fclose(enter);
}

// "echo" and 19 times "w" make 20 words, one too many. The message goes to the error output and
// names the first word.
TEST_F(ScriptTest, TooManyWordsIsFatal) {
  std::string words = "echo";
  for (int i = 0; i < 19; ++i) words += " w";
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(run("system\n" + words + "\nend system\n"), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "\n\nFatal Internal Error in function: too many arguments (echo)\n");
  // Cutting two characters removes one " w" and leaves 19 words. The redirection added below does
  // not count as a word, or this run would fail as well.
  words.resize(words.size() - 2);  // 19 words run
  EXPECT_EQ(run("system\n" + words + " >out\nend system\n"), kRanToTheEnd);
}

// The limit itself is already too large: one byte less loads, exactly the limit is refused.
TEST(ScriptLoad, SizeLimitAndMissingFile) {
  test_support::ScratchDir dir("install-load");
  Script script;
  EXPECT_TRUE(script.load(dir.write("ok", std::string(kScriptSizeLimit - 1, '\n'))));
  EXPECT_EQ(script.line, 1);
  EXPECT_EQ(script.text.size(), kScriptSizeLimit - 1);
  EXPECT_FALSE(script.load(dir.write("big", std::string(kScriptSizeLimit, '\n'))));
  EXPECT_FALSE(script.load(dir / "missing"));
  // A failed open leaves its reason in errno for the caller, so no other call may come between the
  // load and this check.
  EXPECT_EQ(errno, ENOENT);
}

}  // namespace
}  // namespace install

// Recipes as the built make runs them: direct start versus the shell,
// diversions and group files as written, failures, interrupts.
#include "make/recipe_runner.h"

#include <unistd.h>

#include <filesystem>

#include "make/tests/engine_fixture.h"
#include "make/tests/make_command_fixture.h"

namespace mk::testing {
namespace {

namespace fs = std::filesystem;

// Shell settings as the shipped start-up file has them, with a short
// metacharacter set so a test can choose either way.
constexpr const char* kStartup =
    "SHELL := /bin/sh\n"
    "SHELLFLAGS := -c\n"
    "SHELLMETAS := ;>|\n"
    "GROUPSHELL := /bin/sh\n"
    "GROUPSUFFIX := .sh\n";

// Runs the built program on real files. Commands start for real here, unlike the EngineTest cases
// at the end, which look at what a recording runner was given.
class RecipeCommandTest : public MakeCommandTest {
 protected:
  void SetUp() override {
    // The base class has to go first: it writes an empty startup.mk and fills env, and both are
    // then changed for these tests.
    MakeCommandTest::SetUp();
    write("startup.mk", kStartup);
    // Prints each argument in brackets, so the split of a command shows.
    write("showargs", "#!/bin/sh\nfor a; do printf '[%s]' \"$a\"; done; echo\n");
    // Without execute permission the script could not be started directly by its path.
    fs::permissions(dir / "showargs", fs::perms::owner_all);
    // A temporary directory of its own, empty at the start, lets temp_files find exactly what make
    // left behind.
    fs::create_directories(dir / "tmp");
    env["TMPDIR"] = (dir / "tmp").string();
  }
  // Starts make as a job of its own process group (as under a terminal), waits
  // until its recipe has created "started", sends the signal to the whole
  // group or to make alone, and returns make's exit status.
  std::string interrupt_make(const std::string& signal, bool whole_group) {
    // With set -m the background job gets its own process group, whose number is the job's pid, so
    // a kill on the negated pid reaches make and its children. The env -i clears the environment,
    // so make sees just the entries of env.
    std::string command = "cd " + shell_quote(dir.string()) + " || exit; set -m; env -i";
    for (const auto& [name, value] : env) command += " " + shell_quote(name + "=" + value);
    // The loop waits for the recipe's mark for at most 1000 steps of 0.01 seconds, about ten
    // seconds. Then the signal is sent and wait fetches make's status; echo adds a line feed, so
    // callers compare with "255\n".
    command += " " + shell_quote(MAKE_PATH) + " >.stdout 2>.stderr </dev/null & pid=$!;" +
               " i=0; while [ ! -f started ] && [ $i -lt 1000 ]; do sleep 0.01; i=$((i+1)); done;" +
               " kill -" + signal + " -- " + (whole_group ? "-" : "") + "$pid; wait $pid; echo $? > .status";
    test_support::run_program({"bash", "-c", command});
    return read_text(dir / ".status");
  }
  // Names left in the temporary directory.
  std::vector<std::string> temp_files() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir / "tmp")) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }
};

TEST_F(RecipeCommandTest, DirectStartSplitsAtBlanksShellSeesQuotes) {
  struct Row {
    const char* line;
    const char* output;
  };
  const Row rows[] = {
      // No metacharacter: the words go to the program as they are.
      {"./showargs \"a b\" c", "[\"a][b\"][c]\n"},
      // A metacharacter: /bin/sh -c 'line' parses the quotes.
      {"./showargs \"a b\" c ;", "[a b][c]\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    // The @ keeps the command itself out of the output, leaving only the bracketed arguments.
    write("makefile", std::string("all :\n\t@") + row.line + "\n");
    MakeRun r = run({});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, row.output);
  }
}

TEST_F(RecipeCommandTest, EchoFollowsSilentAndNoExecute) {
  write("makefile",
        "all :\n"
        "\t@echo quiet\n"
        "\techo loud\n");
  struct Row {
    std::vector<std::string> words;
    const char* output;
  };
  const Row rows[] = {
      {{}, "quiet\necho loud\nloud\n"},
      {{"-s"}, "quiet\nloud\n"},
      {{"-n"}, "echo quiet\necho loud\n"},  // -n shows @ lines too, runs none
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.output);
    MakeRun r = run(row.words);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, row.output);
  }
}

TEST_F(RecipeCommandTest, DiversionWritesTemporaryFileAndRemovesItAfterwards) {
  write("makefile",
        "all :\n"
        "\tcat <+\n"
        "\t    first line\n"
        "\t\\ indented $@\n"
        "\t+>\n");
  MakeRun r = run({});
  EXPECT_EQ(r.status, 0) << r.err;
  // The echoed command names the file; cat shows what was written.
  EXPECT_EQ(r.out.substr(0, 4), "cat ");
  EXPECT_NE(r.out.find("<dir>/tmp/mk"), std::string::npos) << r.out;
  // The text after the echoed command starts with a line feed, because the rest of the line behind
  // <+ belongs to the file.
  EXPECT_EQ(r.out.substr(r.out.find('\n') + 1), "\nfirst line\n indented all\n");
  EXPECT_TRUE(temp_files().empty());
}

TEST_F(RecipeCommandTest, VerboseKeepsAndListsTemporaryFiles) {
  write("makefile", "all :\n\t@cat <+kept+>\n");
  MakeRun r = run({"-v"});
  EXPECT_EQ(r.status, 0) << r.err;
  // Under -v the file stays after the run. Its name is not known beforehand, so it is read from
  // the directory and then looked for in the trace.
  std::vector<std::string> left = temp_files();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_NE(r.out.find(">>> Left temp file `<dir>/tmp/" + left[0] + "'\n"), std::string::npos)
      << r.out;
  EXPECT_EQ(read_text(dir / "tmp" / left[0]), "kept");
}

TEST_F(RecipeCommandTest, GroupRecipeIsOneFileWithPrologAndEpilog) {
  // The recipes of .GROUPPROLOG and .GROUPEPILOG are wrapped around the group because all carries
  // both attributes. The case on $0 tests the name of the script itself and so shows that
  // GROUPSUFFIX was used.
  write("makefile",
        ".GROUPPROLOG :\n"
        "\techo prolog for $@\n"
        ".GROUPEPILOG :\n"
        "\techo epilog\n"
        "all .PROLOG .EPILOG :\n"
        "[\n"
        "\tcase $$0 in *.sh) echo suffix ok;; esac\n"
        "\tx=1; echo x is $$x\n"
        "]\n");
  MakeRun r = run({"-s"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "prolog for all\nsuffix ok\nx is 1\nepilog\n");
  EXPECT_TRUE(temp_files().empty());
}

TEST_F(RecipeCommandTest, GroupFileHoldsTheExpandedLines) {
  // Doubling the dollar passes $0 on to the shell, where it is the group file's name. The script
  // copies itself while it runs, since the file is removed afterwards.
  write("makefile",
        "all :\n"
        "[\n"
        "\techo one $@\n"
        "\tcat $$0 > copy\n"
        "]\n");
  MakeRun r = run({});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "[\n\techo one all\n\tcat $0 > copy\n]\none all\n");
  // The copy keeps the leading tabs but has no brackets; those appear only in the echo.
  EXPECT_EQ(read_text(dir / "copy"), "\techo one all\n\tcat $0 > copy\n");
}

TEST_F(RecipeCommandTest, GroupRecipeUnderNoExecuteIsShownNotRun) {
  write("makefile", "all :\n[\n\ttouch made\n]\n");
  MakeRun r = run({"-n"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "[\n\ttouch made\n]\n");
  EXPECT_FALSE(fs::exists(dir / "made"));
}

TEST_F(RecipeCommandTest, FailingGroupRecipe) {
  // The group writes part of its target and then fails, so there is a file for make to remove.
  write("makefile", "out :\n[\n\techo partial > $@\n\texit 3\n]\n");
  struct Row {
    std::vector<std::string> words;
    int status;
    const char* out;
    const char* err;
  };
  // The second row splits one message over two streams: the error code goes to standard error
  // without a line feed, and "(Ignored)" follows on standard output.
  const Row rows[] = {
      {{"-s"}, 255, "", "make: Error code 3 \nmake: 'out' removed.\n"},
      // Under -k a failing group is reported and counts as made.
      {{"-s", "-k"}, 0, "(Ignored)\n", "make: Error code 3 "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.words.size());
    MakeRun r = run(row.words);
    EXPECT_EQ(r.status, row.status);
    EXPECT_EQ(r.out, row.out);
    EXPECT_EQ(r.err, row.err);
    // Under -k the partial file stays, so it is cleared here to keep the rows independent.
    fs::remove(dir / "out");
  }
}

TEST_F(RecipeCommandTest, PerPrerequisiteRuleRunsOncePerName) {
  write("a", "");
  write("b", "");
  // The :! operator runs the recipe once for each prerequisite, with $< holding a single name each
  // time.
  write("makefile", "all :! a b\n\t@echo $<\n");
  MakeRun r = run({});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "a\nb\n");
}

TEST_F(RecipeCommandTest, AutomaticMacros) {
  write("old", "");
  write("makefile",
        "out.x : new old\n"
        "\t@echo @=$@ %=$% *=$* <=$< ^=$^ ?=$? &=$&\n"
        "new :\n"
        "\t@touch new\n"
        "out.x : extra\n"
        "extra :\n");
  // With old an hour back and out.x half an hour back, old is older than the target and missing
  // from $?. The target new is touched during the run, and extra has no file at all; both count as
  // newer.
  fs::last_write_time(dir / "old", fs::file_time_type::clock::now() - std::chrono::hours(1));
  write("out.x", "");
  fs::last_write_time(dir / "out.x", fs::file_time_type::clock::now() - std::chrono::minutes(30));
  MakeRun r = run({});
  EXPECT_EQ(r.status, 0) << r.err;
  // $< and $^ hold the prerequisites of the recipe's own line; $? those
  // newer than the target; $& all of them. $* defaults to the target's
  // directory and base name.
  EXPECT_EQ(r.out, "@=out.x %=out.x *=out <=new old ^=new old ?=new extra &=new old extra\n");
}

TEST_F(RecipeCommandTest, FileNamePartsOfAutomaticMacros) {
  write("src/in.c", "");
  write("makefile",
        "gen/out.x : src/in.c\n"
        "\t@echo $(@D) $(@F) $(@B) / $(<D) $(<F) $(<B) / $(*D) $(*F)\n");
  // With -n the expanded command is shown but not run, so the directory gen need not exist.
  MakeRun r = run({"-n"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "echo gen out.x out / src in.c in / gen out\n");
}

TEST_F(RecipeCommandTest, FailureRemovesTargetUnlessPrecious) {
  struct Row {
    const char* before;  // lines ahead of the rule
    const char* attribute;
    bool kept;
    const char* err;
  };
  // The attribute can stand on the target or, as .PRECIOUS with no targets, apply to all of them.
  // Either way the partial file stays and the "removed" message is absent.
  const Row rows[] = {
      {"", "", false, "make: Error code 1 \nmake: 'out' removed.\n"},
      {"", ".PRECIOUS", true, "make: Error code 1 \n"},
      {".PRECIOUS :\n", "", true, "make: Error code 1 \n"},  // every target precious
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.before) + row.attribute);
    // The attribute goes between the target and the colon. The first line creates the file, false
    // fails, and the .ERROR recipe must still run while the last line must not.
    write("makefile", std::string(row.before) + "out " + row.attribute +
                          " :\n\techo partial > $@\n\tfalse\n\techo never\n"
                          ".ERROR :\n\t@echo error ran\n");
    MakeRun r = run({});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "echo partial > out\nfalse\nerror ran\n");
    EXPECT_EQ(r.err, row.err);
    EXPECT_EQ(fs::exists(dir / "out"), row.kept);
    // A file kept by a precious row would make the target look up to date in the next run, and its
    // recipe would not start.
    fs::remove(dir / "out");
  }
}

TEST_F(RecipeCommandTest, IgnoredFailuresGoOn) {
  // One target ignores the failure by the dash on the line, the other by its .IGNORE attribute;
  // both go on to their next line with the same message.
  write("makefile",
        "all : one two\n"
        "one :\n\t-false\n\t@echo after one\n"
        "two .IGNORE :\n\tfalse\n\t@echo after two\n");
  MakeRun r = run({});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "false\nafter one\nfalse\nafter two\n");
  EXPECT_EQ(r.err, "make: Error code 1 (Ignored)\nmake: Error code 1 (Ignored)\n");
}

TEST_F(RecipeCommandTest, MissingProgramIsReportedAndFailsTheLine) {
  write("makefile",
        "all : one two\n"
        "one :\n\t-no-such-program x\n"
        "two :\n\tno-such-program y\n\t@echo never\n");
  MakeRun r = run({});
  EXPECT_EQ(r.status, 255);
  // A program that cannot be started counts as a failed line with code -1. The dash ignores it
  // like any other failure; without the dash the run ends.
  EXPECT_EQ(r.err,
            "make: Error -- no-such-program: no such file or directory\n"
            "make: Error code -1 (Ignored)\n"
            "make: Error -- no-such-program: no such file or directory\n"
            "make: Error code -1 \n");
}

TEST_F(RecipeCommandTest, KeepGoingFinishesOtherTargets) {
  write("makefile",
        "all : bad good\n"
        "bad :\n\tfalse\n\t@echo never\n"
        "good :\n\t@echo good made\n");
  MakeRun r = run({"-k"});
  // Under -k the status is still not zero, but it differs from the 255 of a run that stops at the
  // error.
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.status, 255);
  // The failed target gives up its remaining lines, while good is still made; all itself is then
  // reported as not remade.
  EXPECT_EQ(r.out, "false\ngood made\n");
  EXPECT_EQ(r.err,
            "make: Error code 1 \n"
            "make: Warning -- [all] not remade because of errors\n");
}

TEST_F(RecipeCommandTest, DiversionErrors) {
  struct Row {
    const char* recipe;
    const char* err;
  };
  const Row rows[] = {
      {"\tcat <+never closed\n", "make: Error -- <+ diversion unterminated\n"},
      {"\tcat <+a <+b+> +>\n", "make: Error -- <+ diversion cannot be nested\n"},
      {"\tcat a +>\n", "make: Error -- <+ missing before +>\n"},
  };
  // Each of these ends with 255 and leaves no temporary file, not even the nested one, where a
  // diversion was already open.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.recipe);
    write("makefile", std::string("all :\n") + row.recipe);
    MakeRun r = run({});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, row.err);
    EXPECT_TRUE(temp_files().empty());
  }
}

TEST_F(RecipeCommandTest, TargetInUnwritableDirectory) {
  // A path under a regular file cannot be created, even by root.
  write("plain", "");
  write("makefile", "plain/sub/out :\n\ttouch $@\n");
  MakeRun r = run({});
  EXPECT_EQ(r.status, 255);
  // The expected text is exactly 20 characters long. Only the end is compared, because the
  // command's own message comes first and its wording depends on the system.
  EXPECT_EQ(r.err.substr(r.err.size() - 20), "make: Error code 1 \n");
  EXPECT_TRUE(fs::is_regular_file(dir / "plain"));

  // Touching a target that does not exist creates nothing and is no failure.
  r = run({"-t"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "touch(plain/sub/out) not touched - non-existent\n");
}

TEST_F(RecipeCommandTest, InterruptDuringRecipeRemovesTargetAndTempFiles) {
  // The first line has already used a diversion file when the signal comes. The second creates the
  // target before started, so the signal cannot arrive before there is something to remove, and
  // its long sleep keeps the recipe running.
  write("makefile",
        "out :\n"
        "\t@cat <+diverted+> > /dev/null\n"
        "\techo partial > $@; touch started; sleep 20\n"
        "\techo never\n");
  // Control-C reaches the whole group: the child ends, then make.
  EXPECT_EQ(interrupt_make("INT", true), "255\n");
  EXPECT_EQ(read_text(dir / ".stderr"), "make: 'out' removed.\n");
  EXPECT_FALSE(fs::exists(dir / "out"));
  EXPECT_TRUE(temp_files().empty());
}

TEST_F(RecipeCommandTest, TerminationOfMakeAloneStopsAfterTheRunningCommand) {
  // The shell does not get this signal and finishes its short sleep. Make then stops before
  // echoing the next line and still removes the target.
  write("makefile",
        "out :\n"
        "\techo partial > $@; touch started; sleep 0.3\n"
        "\techo never\n");
  EXPECT_EQ(interrupt_make("TERM", false), "255\n");
  EXPECT_EQ(read_text(dir / ".stdout"), "echo partial > out; touch started; sleep 0.3\n");
  EXPECT_EQ(read_text(dir / ".stderr"), "make: 'out' removed.\n");
  EXPECT_FALSE(fs::exists(dir / "out"));
}

// In-process: the argument vector the runner is handed.
TEST_F(EngineTest, ShellGetsTheWholeLineAfterItsFlags) {
  state.shell = "/bin/sh";
  // The flags are split into separate arguments, whereas the command line stays one argument.
  state.shell_flags = "-e -c";
  state.shell_metas = ">";
  EXPECT_EQ(run_command(state, "echo a > b", false), 0);
  // No metacharacter occurs here, so the line is split directly and the double blanks leave no
  // empty words.
  EXPECT_EQ(run_command(state, "echo  a  b", false), 0);
  ASSERT_EQ(runner->log.size(), 2u);
  EXPECT_TRUE(runner->log[0].via_shell);
  EXPECT_EQ(runner->log[0].argv, (std::vector<std::string>{"/bin/sh", "-e", "-c", "echo a > b"}));
  EXPECT_FALSE(runner->log[1].via_shell);
  EXPECT_EQ(runner->log[1].argv, (std::vector<std::string>{"echo", "a", "b"}));
}

TEST_F(EngineTest, ArgumentLimitsAndMissingShell) {
  // Thousands of words are one command; only the host's ARG_MAX bounds it.
  std::string words = "ar";
  for (int i = 0; i < 5000; ++i) words += " member" + std::to_string(i) + ".o";
  EXPECT_EQ(run_command(state, words, false), 0);
  ASSERT_EQ(runner->log.size(), 1u);
  // The program name and its 5000 members.
  EXPECT_EQ(runner->log[0].argv.size(), 5001u);
  runner->log.clear();

  // Past it the command is not started; the error names its program, also
  // when a shell would have run it.
  const std::string huge(static_cast<std::size_t>(::sysconf(_SC_ARG_MAX)), 'x');
  for (const std::string& command : {"cc " + huge, "cc " + huge + " > out"}) {
    SCOPED_TRACE(command.substr(command.size() - 6));
    // Emptying the stream lets each command be checked against its own message alone.
    err.str("");
    EXPECT_EQ(run_command(state, command, false), -1);
    EXPECT_EQ(err.str().rfind("make: Error -- cc: argument", 0), 0u) << err.str().substr(0, 80);
    EXPECT_NE(err.str().find(" too long ("), std::string::npos) << err.str().substr(0, 80);
  }
  EXPECT_TRUE(runner->log.empty());
  err.str("");
  state.group_shell.clear();
  // The last argument asks for a group file to be run, and that cannot be done without a group
  // shell. This ends by an exception, unlike the overlong command, which returns -1.
  EXPECT_THROW(run_command(state, "file", true), MakeExit);
  EXPECT_EQ(err.str(), "make: Error -- GROUPSHELL macro not defined\n");
  // A command of blanks alone succeeds without starting anything.
  EXPECT_EQ(run_command(state, "   ", false), 0);
  EXPECT_TRUE(runner->log.empty());
}

TEST_F(EngineTest, ThousandsOfPrerequisitesReachTheRecipe) {
  rule_block& r = rule("big", {}, {"link $^"});
  std::string expected = "link";
  for (int i = 0; i < 5000; ++i) {
    std::string name = "p" + std::to_string(i);
    // The links are built by hand, so each needs the flag that ties it to the recipe's own line;
    // $^ lists the prerequisites of that line.
    prereq_add(state, r.prereqs, &cell(name), false)->flags |= kLinkWithRecipe;
    expected += " " + name;
  }
  // The recipe is run directly, without an update pass, so no file has to exist for the 5000
  // names.
  EXPECT_EQ(run_recipe(state, 0, cell("big"), r), 0);
  EXPECT_EQ(runner->lines(), std::vector<std::string>{expected});
}

}  // namespace
}  // namespace mk::testing

/*
 * Checks what the engine decides to remake, in which order, and what it prints. The EngineTest
 * cases build rules in memory, give files small integer times on a simulated disk and call make;
 * they then compare the status, the commands logged by the runner and the captured output.
 * Commands and output are checked apart because options such as -n and -q separate showing a line
 * from running it. The EngineCommandTest cases write real makefiles and files and start the built
 * make on them.
 */
#include "make/update_engine.h"

#include <filesystem>

#include "make/macros.h"
#include "make/tests/engine_fixture.h"
#include "make/tests/make_command_fixture.h"

namespace mk::testing {
namespace {

using Lines = std::vector<std::string>;

TEST_F(EngineTest, MissingTargetIsRemadeExistingOneWithoutPrerequisitesIsNot) {
  rule("made", {}, {"touch made"});
  rule("there", {}, {"touch there"});
  disk->write("there", 500);
  // Neither target has prerequisites, so existence alone decides: made is missing and its recipe
  // runs, there exists and is merely reported.
  EXPECT_EQ(make({"made", "there"}), 0);
  EXPECT_EQ(runner->lines(), Lines{"touch made"});
  EXPECT_EQ(out.str(), "touch made\n`there' is up to date\n");
}

TEST_F(EngineTest, UnconditionalRemakesOnlyRequestedTargets) {
  rule("all", {"src"}, {"touch all"});
  disk->write("all", 900);
  disk->write("src", 800);
  // By its time all is up to date, 900 against 800 for src, so the flag is the sole reason for the
  // remake.
  state.unconditional = true;
  EXPECT_EQ(make({"all"}), 0);
  EXPECT_EQ(runner->lines(), Lines{"touch all"});
  // The source has no recipe and is not requested: it only got the current time.
  EXPECT_EQ(cell("src").time, disk->clock - 1);
}

TEST_F(EngineTest, NewerPrerequisiteMakesTargetOutOfDate) {
  rule("prog", {"a.o", "b.o"}, {"touch prog"});
  rule("a.o", {"a.c"}, {"touch a.o"});
  rule("b.o", {"b.c"}, {"touch b.o"});
  disk->write("prog", 500);
  disk->write("a.o", 400);
  disk->write("a.c", 300);
  disk->write("b.o", 400);
  disk->write("b.c", 450);  // only b.c changed
  // a.o is newer than a.c, 400 against 300, and stays. b.o is older than b.c, 400 against 450, and
  // is remade; it then counts as newer than prog, although prog was newer than both objects at the
  // start.
  EXPECT_EQ(make({"prog"}), 0);
  EXPECT_EQ(runner->lines(), (Lines{"touch b.o", "touch prog"}));
  EXPECT_EQ(out.str(), "touch b.o\ntouch prog\n");
}

TEST_F(EngineTest, EachFileIsLookedUpOnce) {
  rule("all", {"x.o", "y.o"});
  rule("x.o", {"x.c", "common.h"}, {"touch x.o"});
  rule("y.o", {"y.c", "common.h"}, {"touch y.o"});
  for (const char* name : {"x.o", "y.o"}) disk->write(name, 900);
  for (const char* name : {"x.c", "y.c", "common.h"}) disk->write(name, 800);
  EXPECT_EQ(make({"all"}), 0);
  EXPECT_TRUE(runner->log.empty());
  // common.h is needed by both objects and all does not exist, yet each is looked up once like the
  // others. The names are absolute because the simulated disk works in /w.
  for (const char* name : {"/w/x.o", "/w/y.o", "/w/x.c", "/w/y.c", "/w/common.h", "/w/all"}) {
    EXPECT_EQ(disk->stats[name], 1) << name;
  }
}

TEST_F(EngineTest, RuleTargetWithoutRecipeCountsAsMade) {
  rule("all", {"marker"});
  // An empty rule is enough to make the name known. Without it the missing file would end the run
  // with the "Don't know how to make" error.
  rule("marker", {});
  EXPECT_EQ(make({"all"}), 0);
  EXPECT_FALSE(exited);
  EXPECT_EQ(out.str(), "");  // remade, so not "up to date"
}

TEST_F(EngineTest, NameThatIsNoTargetAndMissingIsFatal) {
  rule("prog", {"nowhere.c"}, {"touch prog"});
  // nowhere.c has no rule and no file. The run ends before the recipe of prog, so nothing is
  // logged.
  EXPECT_EQ(make({"prog"}), 255);
  EXPECT_EQ(err.str(), "make: Error -- Don't know how to make nowhere.c\n");
  EXPECT_TRUE(runner->log.empty());
}

TEST_F(EngineTest, DefaultRuleMakesWhatNoRuleMakes) {
  // In this recipe $@ stands for the target being made, which is gen.c here, as it has neither a
  // file nor a rule of its own.
  rule(".DEFAULT", {}, {"touch $@"});
  rule("prog", {"gen.c"}, {"touch prog"});
  EXPECT_EQ(make({"prog"}), 0);
  EXPECT_EQ(runner->lines(), (Lines{"touch gen.c", "touch prog"}));
}

TEST_F(EngineTest, SharedPrerequisiteIsMadeOnce) {
  rule("all", {"a", "b"});
  rule("a", {"lib"}, {"touch a"});
  rule("b", {"lib"}, {"touch b"});
  rule("lib", {}, {"touch lib"});
  EXPECT_EQ(make({"all"}), 0);
  // lib comes first because a needs it; when b asks for it, it counts as done and its recipe does
  // not run again.
  EXPECT_EQ(runner->lines(), (Lines{"touch lib", "touch a", "touch b"}));
}

TEST_F(EngineTest, KeepGoingReportsASharedFailureOnceAndMakesOtherGoals) {
  state.keep_going = true;
  rule("all", {"a", "b"});
  rule("a", {"lib"}, {"touch a"});
  rule("b", {"lib"}, {"touch b"});
  rule("lib", {}, {"false"});
  rule("other", {}, {"touch other"});
  // The failure of lib keeps a and b from running, and all gets the single warning. The goal other
  // does not depend on lib and is still made, and the status is returned instead of ending the
  // program.
  int status = make({"all", "other"});
  EXPECT_NE(status, 0);
  EXPECT_FALSE(exited);
  EXPECT_EQ(runner->lines(), (Lines{"false", "touch other"}));
  EXPECT_EQ(err.str(),
            "make: Error code 1 \n"
            "make: Warning -- [all] not remade because of errors\n");
  EXPECT_EQ(out.str(), "false\ntouch other\n");
}

TEST_F(EngineTest, FailureWithoutKeepGoingQuits) {
  rule("all", {"a", "b"});
  rule("a", {}, {"false"});
  rule("b", {}, {"touch b"});
  EXPECT_EQ(make({"all"}), 255);
  EXPECT_EQ(quits, 1);
  // b does not depend on a, but without keep_going the first failure ends the run before b is
  // reached.
  EXPECT_EQ(runner->lines(), Lines{"false"});
  EXPECT_EQ(state.engine.current_target, &cell("a"));  // what quit_make removes
}

TEST_F(EngineTest, TouchPrintsAndTouchesWithoutRunning) {
  struct Row {
    bool no_execute;
    bool silent;
    const char* output;
    TimeStamp time_after;
  };
  const Row rows[] = {
      {false, false, "touch(t)\n", 2000},
      {true, false, "touch(t)\n", 500},  // -n -t: shown, not touched
      {true, true, "\n", 500},           // .SILENT with -n: not even shown
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.output);
    // A harness per row keeps the file times and target states of one row out of the next.
    Harness h;
    h.state.touch = true;
    h.state.no_execute = row.no_execute;
    if (row.silent) h.state.global_attributes |= kAttrSilent;
    h.rule("t", {"s"}, {"touch t"});
    h.disk->write("t", 500);
    h.disk->write("s", 600);
    // A touch gives the file the disk's current time, so a time of 2000 afterwards proves the
    // touch and 500 proves that it was left out.
    h.disk->clock = 2000;
    EXPECT_EQ(h.make({"t"}), 0);
    EXPECT_TRUE(h.runner->log.empty());
    EXPECT_EQ(h.out.str(), row.output);
    EXPECT_EQ(h.disk->time_of("t"), row.time_after);
  }
}

TEST_F(EngineTest, TouchOfMissingFileSaysNotTouched) {
  state.touch = true;
  rule("gone", {}, {"touch gone"});
  EXPECT_EQ(make({"gone"}), 0);
  // Touching does not create the file; the message says so and the status is still 0.
  EXPECT_EQ(out.str(), "touch(gone) not touched - non-existent\n");
}

TEST_F(EngineTest, QuestionWithEverythingUpToDateIsZeroAndSilent) {
  state.question = true;
  rule("all", {"src"}, {"+echo forced"});
  // all is newer than src, 700 against 600. The marked line would run under -q for an outdated
  // target, but here the recipe is never started.
  disk->write("src", 600);
  disk->write("all", 700);
  EXPECT_EQ(make({"all"}), 0);
  EXPECT_TRUE(runner->log.empty());
  EXPECT_EQ(out.str(), "");
}

TEST_F(EngineTest, QuestionRunsOnlyMarkedLinesAndReportsOutOfDate) {
  state.question = true;
  // Three kinds of line under -q: a plain one is skipped, while one marked with + and one that
  // mentions $(MAKE) run.
  rule("all", {"src"}, {"echo plain", "+echo forced", "echo $(MAKE) sub"});
  // The macro is defined after the rule and still appears in the logged command, so recipe text is
  // expanded when the line is used.
  macro_define(state, "MAKE", "mk", 0);
  disk->write("src", 800);
  disk->write("all", 700);
  // Status 1 is the answer "out of date", as all has 700 and src 800; it is no error.
  EXPECT_EQ(make({"all"}), 1);
  EXPECT_EQ(runner->lines(), (Lines{"echo forced", "echo mk sub"}));
  EXPECT_EQ(out.str(), "");  // -q echoes nothing
}

TEST_F(EngineTest, NoExecuteShowsEveryLineAndRunsMarkedOnes) {
  state.no_execute = true;
  // Under -n the @ prefix does not hide a line: the first one is shown, without its prefix, but
  // not run.
  rule("all", {}, {"@echo quiet", "echo loud", "+touch all"});
  EXPECT_EQ(make({"all"}), 0);
  EXPECT_EQ(runner->lines(), Lines{"touch all"});
  EXPECT_EQ(out.str(), "echo quiet\necho loud\ntouch all\n");
  // After a finished recipe no target may stay current, since quitting later would act on it.
  EXPECT_EQ(state.engine.current_target, nullptr);
}

TEST_F(EngineTest, DoubleColonRulesRunByTheirOwnPrerequisites) {
  double_colon("log", {"a"}, {"touch log", "echo from a"});
  double_colon("log", {"b"}, {"echo from b"});
  disk->write("log", 500);
  disk->write("a", 600);  // newer than log
  disk->write("b", 550);  // newer than the old log, older than the remade one
  EXPECT_EQ(make({"log"}), 0);
  // This holds if the time of log is taken anew after the first rule. With the old 500, b at 550
  // would be newer and "echo from b" would run too.
  EXPECT_EQ(runner->lines(), (Lines{"touch log", "echo from a"}));
}

TEST_F(EngineTest, DoubleColonSecondRuleAloneOutOfDate) {
  double_colon("log", {"a"}, {"echo from a"});
  double_colon("log", {"b"}, {"echo from b"});
  disk->write("log", 500);
  disk->write("a", 400);
  disk->write("b", 600);
  // The rules are judged one by one: a at 400 is older than log at 500, b at 600 is newer. The
  // first rule being up to date does not stop the second.
  EXPECT_EQ(make({"log"}), 0);
  EXPECT_EQ(runner->lines(), Lines{"echo from b"});
}

TEST_F(EngineTest, SetdirNestsAndReturns) {
  // The simulated disk has to know the directories, otherwise the change into them fails as in the
  // tests for a missing directory.
  disk->directories = {"/", "/w", "/w/outer", "/w/outer/inner"};
  rule("all", {"outer-job"});
  rule_block& outer = rule("outer-job", {"inner-job"}, {"pwd-outer"});
  outer.attributes |= kAttrSetdir;
  outer.directory = "outer";
  rule_block& inner = rule("inner-job", {}, {"pwd-inner"});
  inner.attributes |= kAttrSetdir;
  inner.directory = "inner";
  EXPECT_EQ(make({"all"}), 0);
  ASSERT_EQ(runner->log.size(), 2u);
  // inner-job is made as a prerequisite of outer-job while outer is the working directory, so the
  // relative name inner leads to /w/outer/inner. The recipe of outer-job runs after the return to
  // /w/outer.
  EXPECT_EQ(runner->log[0].directory, "/w/outer/inner");
  EXPECT_EQ(runner->log[1].directory, "/w/outer");
  // The disk's directory, the engine's own record of it and the stack must agree again at the end,
  // or later relative names would be resolved from the wrong place.
  EXPECT_EQ(disk->cwd, "/w");
  EXPECT_EQ(state.pwd, "/w");
  EXPECT_TRUE(state.engine.dir_stack.empty());
}

TEST_F(EngineTest, SetdirToMissingDirectory) {
  rule_block& r = rule("job", {}, {"touch x"});
  r.attributes |= kAttrSetdir;
  r.directory = "nowhere";
  EXPECT_EQ(make({"job"}), 255);
  EXPECT_EQ(err.str(), "make: Error -- Unable to change directory to `nowhere'\n");
  // The change of directory comes before the recipe, so its failure leaves no command in the log.
  EXPECT_TRUE(runner->log.empty());
}

TEST_F(EngineTest, SetdirToMissingDirectoryIgnored) {
  // With .IGNORE the rule runs where make is.
  rule_block& ignored = rule("job", {}, {"touch x"});
  ignored.attributes |= kAttrSetdir;
  ignored.directory = "nowhere";
  // The ignore attribute sits on the cell, whereas the directory and its attribute belong to the
  // rule.
  cell("job").attributes |= kAttrIgnore;
  EXPECT_EQ(make({"job"}), 0);
  EXPECT_EQ(runner->lines(), Lines{"touch x"});
}

TEST_F(EngineTest, RemovalRunSeesExistingIntermediatesInReverseOrder) {
  rule(".REMOVE", {}, {"rm $<"});
  rule("all", {}, {"touch all"});
  target_cell& removals = cell(".REMOVE");
  for (const char* name : {"one.c", "gone.c", "two.c"}) {
    // prereq_add returns the link, so the flag can be set on the link itself; the cell is not
    // marked by it.
    prereq_add(state, removals.rule->prereqs, &cell(name), false)->flags |= kLinkWithRecipe;
  }
  disk->write("one.c", 100);
  disk->write("two.c", 100);
  EXPECT_EQ(make({"all"}), 0);
  // The removal recipe runs after the goal. gone.c is not on the disk and drops out; one.c and
  // two.c are passed in reverse order.
  EXPECT_EQ(runner->lines(), (Lines{"touch all", "rm two.c one.c"}));
  // The list is emptied and the rule released once the removal is done, so the same names cannot
  // be removed a second time.
  EXPECT_EQ(removals.rule->prereqs, nullptr);
  EXPECT_FALSE(removals.rule->flags & kRuleBeingMade);
}

TEST_F(EngineTest, DynamicPrerequisiteIsExpandedPerTarget) {
  // The rule line was expanded once when read: $$ became $.
  rule("x.o", {"$(@:b).c"}, {"touch $@"});
  disk->write("x.c", 100);
  EXPECT_EQ(make({"x.o"}), 0) << err.str();
  // For x.o the expression $(@:b) yields x, so the name becomes x.c. The link is changed to point
  // at that cell in place of the one with the dynamic name.
  EXPECT_EQ(cell("x.o").rule->prereqs->cell, &cell("x.c"));
  EXPECT_EQ(runner->lines(), Lines{"touch x.o"});
}

TEST_F(EngineTest, StalenessSaysWhy) {
  target_cell& t = cell("t");
  // A time of 0 stands for a missing file. The last argument is the time to compare with; equal
  // times, such as 100 and 100 below, count as up to date.
  t.time = 0;
  EXPECT_EQ(decide_staleness(state, t, 1), Staleness::kMissing);
  t.time = 100;
  EXPECT_EQ(decide_staleness(state, t, 200), Staleness::kOlder);
  EXPECT_EQ(decide_staleness(state, t, 100), Staleness::kUpToDate);
  // The unconditional flag acts on requested cells, so this bit is needed along with it for the
  // result below.
  t.status |= kCellRequested;
  state.unconditional = true;
  EXPECT_EQ(decide_staleness(state, t, 100), Staleness::kUnconditional);
  // Signed comparison: a time before 1970 is older than any later one.
  t.time = -5;
  // The flag has to be off again, because it would force a remake before the times could decide.
  // As -5 is not 0, the file also does not count as missing.
  state.unconditional = false;
  EXPECT_EQ(decide_staleness(state, t, 1), Staleness::kOlder);
}

}  // namespace
}  // namespace mk::testing

// ---- the built make on small makefiles
namespace mk::testing {
namespace {

namespace fs = std::filesystem;

// Runs the real make with a small start-up file that sets just the shell, its flags and its
// metacharacters, which keeps these tests apart from the start-up file that is shipped.
class EngineCommandTest : public MakeCommandTest {
 protected:
  void SetUp() override {
    MakeCommandTest::SetUp();
    write("startup.mk", "SHELL := /bin/sh\nSHELLFLAGS := -c\nSHELLMETAS := ;>|\n");
  }
  // Sets a file's time some minutes into the past.
  void age(const std::string& name, int minutes) {
    fs::last_write_time(dir / name, fs::file_time_type::clock::now() - std::chrono::minutes(minutes));
  }
};

TEST_F(EngineCommandTest, OptionsDecideWhatRuns) {
  // prog is out of date (src is newer), lib is up to date.
  const char* makefile =
      "prog : src lib\n"
      "\techo build prog\n"
      "\t+echo always\n"
      "lib :\n"
      "\techo build lib\n";
  // Under -n a + line is both shown and run, which gives "echo always" and then "always". Under -q
  // it runs without being shown, so "always" stands alone.
  struct Row {
    std::vector<std::string> words;
    int status;
    const char* out;
  };
  const Row rows[] = {
      {{}, 0, "echo build prog\nbuild prog\necho always\nalways\n"},
      {{"-n"}, 0, "echo build prog\necho always\nalways\n"},
      {{"-q"}, 1, "always\n"},  // a + line runs, without echo
      {{"-t"}, 0, "touch(prog)\n"},
      {{"-n", "-t"}, 0, "touch(prog)\n"},
      // Every target with a recipe is requested, so -u remakes lib too.
      {{"-u"}, 0, "echo build lib\nbuild lib\necho build prog\nbuild prog\necho always\nalways\n"},
      {{"-u", "lib"}, 0, "echo build lib\nbuild lib\n"},
      {{"lib"}, 0, "`lib' is up to date\n"},
      {{"-q", "lib"}, 0, ""},
  };
  for (const Row& row : rows) {
    std::string words;
    for (const std::string& w : row.words) words += w + " ";
    SCOPED_TRACE(words);
    // The files are written and aged again for each row because -t changes the time of prog. From
    // old to new the order is lib, prog, src, with 30, 20 and 10 minutes.
    write("makefile", makefile);
    write("prog", "");
    write("lib", "");
    write("src", "");
    age("prog", 20);
    age("lib", 30);
    age("src", 10);
    MakeRun r = run(row.words);
    EXPECT_EQ(r.status, row.status) << r.err;
    EXPECT_EQ(r.out, row.out);
    EXPECT_EQ(r.err, "");
  }
}

TEST_F(EngineCommandTest, TouchSetsTheCurrentTime) {
  write("makefile", "prog : src\n\techo never\n");
  write("prog", "");
  write("src", "");
  age("prog", 20);
  age("src", 10);
  MakeRun r = run({"-t"});
  EXPECT_EQ(r.out, "touch(prog)\n");
  // src is ten minutes old, so a touch with the current time makes prog newer. The second run
  // confirms that make sees it that way too.
  EXPECT_GT(fs::last_write_time(dir / "prog"), fs::last_write_time(dir / "src"));
  EXPECT_EQ(run({}).out, "`prog' is up to date\n");
}

TEST_F(EngineCommandTest, QuestionStopsAtTheFirstOutOfDateTarget) {
  // No file exists, so a and b are both out of date, and their marked lines run even under -q. The
  // output thus shows how far make got: to a alone, or with -k on to b.
  write("makefile", "all : a b\na :\n\t+@echo a\nb :\n\t+@echo b\n");
  MakeRun r = run({"-q"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "a\n");
  r = run({"-q", "-k"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "a\nb\n");
}

TEST_F(EngineCommandTest, DoubleColonRulesEachRunOnTheirOwn) {
  write("makefile",
        "log :: a\n\t@echo from a\n"
        "log :: b\n\t@echo from b\n");
  write("log", "");
  write("a", "");
  write("b", "");
  age("log", 20);
  age("a", 10);
  age("b", 30);
  // log is 20 minutes old, a is 10 and b is 30. Just the first rule has a newer prerequisite, and
  // as its recipe does not write log, nothing changes for the second.
  MakeRun r = run({});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "from a\n");
}

TEST_F(EngineCommandTest, SetdirNestsRelativeDirectories) {
  fs::create_directories(dir / "outer" / "inner");
  write("makefile",
        "all : outer-job\n"
        ".SETDIR=outer outer-job : inner-job\n"
        "\t@echo outer in $(PWD)\n"
        ".SETDIR=inner inner-job :\n"
        "\t@echo inner in $(PWD)\n"
        "\t@pwd\n");
  MakeRun r = run({});
  EXPECT_EQ(r.status, 0) << r.err;
  // The expected text has <dir> where the test's own directory would appear, so it does not depend
  // on where the test runs. $(PWD) and the pwd command must name the same place.
  EXPECT_EQ(r.out,
            "inner in <dir>/outer/inner\n<dir>/outer/inner\n"
            "outer in <dir>/outer\n");
}

TEST_F(EngineCommandTest, SetdirToMissingDirectoryIsFatal) {
  write("makefile", ".SETDIR=nowhere job :\n\t@echo never\n");
  // The directory is entered before the recipe line is echoed or run, hence the empty output.
  MakeRun r = run({});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "make: Error -- Unable to change directory to `nowhere'\n");
}

TEST_F(EngineCommandTest, RemoveRunSeesTheIntermediatesThatExist) {
  write("one.tmp", "");
  // The recipe and the prerequisites of .REMOVE come from two separate lines and are joined.
  // two.tmp was never written, so $< holds one.tmp alone.
  write("makefile",
        ".REMOVE :\n\t@echo removing $<\n"
        ".REMOVE : one.tmp two.tmp\n"
        "all :\n\t@echo all\n");
  MakeRun r = run({});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "all\nremoving one.tmp\n");
}

TEST_F(EngineCommandTest, LongChainOfPrerequisitesDoesNotExhaustTheStack) {
  std::string makefile;
  constexpr int kLength = 100000;
  // The first rule is for a0, which makes it the default goal. Just the last target, a100000, has
  // a recipe, so a full walk down the chain prints exactly one line.
  for (int i = 0; i < kLength; ++i) {
    makefile += "a" + std::to_string(i) + " : a" + std::to_string(i + 1) + "\n";
  }
  makefile += "a" + std::to_string(kLength) + " :\n\t@echo end of chain\n";
  write("makefile", makefile);
  MakeRun r = run({});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "end of chain\n");
}

TEST_F(EngineCommandTest, DontKnowHowToMake) {
  write("makefile", "prog : missing.c\n\t@echo never\n");
  // missing.c has neither a file nor a rule, which stops the run before the recipe of prog.
  MakeRun r = run({});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.err, "make: Error -- Don't know how to make missing.c\n");
}

TEST_F(EngineCommandTest, MakeMacroRunsThisMakeWithAndWithoutRootdir) {
  // A product root: bin/make is the make under test, etc/startup.mk the
  // shipped start-up file.
  fs::path root = dir / "product";
  fs::create_directories(root / "bin");
  fs::create_directories(root / "etc");
  // A link is enough to put the built program where $(MAKE) will look for it under the product
  // root.
  fs::create_symlink(MAKE_PATH, root / "bin" / "make");
  // From this source file three steps up lead through make/tests and make to the top directory,
  // which holds etc.
  fs::copy_file(fs::path(__FILE__).parent_path().parent_path().parent_path() / "etc" / "startup.mk",
                root / "etc" / "startup.mk");
  // Only this make knows -V; its banner names version 4.2.
  write("makefile", "all :\n\t-@$(MAKE) -V > banner\n");
  struct Row {
    bool rootdir;
  };
  for (Row row : {Row{true}, Row{false}}) {
    SCOPED_TRACE(row.rootdir);
    // Both variables are cleared so that the round sets exactly one of them: ROOTDIR, from which
    // the start-up file is found, or MAKESTARTUP, which names it directly.
    env.erase("ROOTDIR");
    env.erase("MAKESTARTUP");
    if (row.rootdir) {
      env["ROOTDIR"] = root.string();
    } else {
      env["MAKESTARTUP"] = (root / "etc" / "startup.mk").string();
    }
    MakeRun r = run({});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(read_text(dir / "banner").find(", Version 4.2\n"), std::string::npos)
        << read_text(dir / "banner");
    // Without this the banner of the first round could satisfy the second one even if $(MAKE) had
    // failed, since the leading - lets make ignore that failure.
    fs::remove(dir / "banner");
  }
}

TEST_F(EngineCommandTest, ShippedStartupFileRunsRecipesThroughTheShellAndNamesItsMake) {
  env["MAKESTARTUP"] = (fs::path(__FILE__).parent_path().parent_path().parent_path() / "etc" /
                        "startup.mk")
                           .string();
  // The directory need not exist: the recipe just prints $(MAKE), which the start-up file forms
  // from this value as /opt/product/bin/make.
  env["ROOTDIR"] = "/opt/product";
  // A double $ reaches the shell as a single one. The assignment and the test of x share one line,
  // and so do the parts of the loop, because they must run in the same shell.
  write("makefile",
        "all :\n"
        "\t@echo make is $(MAKE), cc is $(CC)\n"
        "\t@x=1; test $$x = 1 && echo shell ran\n"
        "\t@for w in a b; do printf $$w; done; echo\n");
  MakeRun r = run({});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "make is /opt/product/bin/make, cc is gcc\nshell ran\nab\n");
}

}  // namespace
}  // namespace mk::testing

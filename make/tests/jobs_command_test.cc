// make -j N: recipes side by side, the job budget shared with nested makes
// (this make and GNU make), output written whole per job, failures,
// Control-C and libraries.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "make/tests/job_log.h"
#include "make/tests/make_command_fixture.h"

namespace mk::testing {
namespace {

// Appends "+name" to the log, then waits (at most five seconds) while fewer
// than n recipes run and some recipe is ready: one not started whose
// prerequisites in the deps file ("target: prereq ...") have all ended.
// Writes "!name" when it gave up, then "-name". A log without "!" shows
// that no slot stayed idle while ready work existed.
const char kReady[] =
    "log=$1; deps=$2; name=$3; n=$4\n"
    "echo \"+$name\" >> \"$log\"\n"
    "i=0\n"
    "until awk -v n=\"$n\" '\n"
    "  FILENAME == ARGV[1] { c = substr($0, 1, 1); x = substr($0, 2)\n"
    "                        if (c == \"+\") s[x] = 1; else if (c == \"-\") e[x] = 1; next }\n"
    "  { t = $1; sub(/:$/, \"\", t); line[t] = $0 }\n"
    "  END { run = 0; for (x in s) if (!(x in e)) run++\n"
    "        ready = 0\n"
    "        for (t in line) { if (t in s) continue; k = split(line[t], w, \" \"); ok = 1\n"
    "          for (j = 2; j <= k; j++) if ((w[j] in line) && !(w[j] in e)) ok = 0\n"
    "          ready += ok }\n"
    "        exit !(run >= n || ready == 0) }' \"$log\" \"$deps\"; do\n"
    "  i=$((i+1)); if [ $i -ge 250 ]; then echo \"!$name\" >> \"$log\"; break; fi; sleep 0.02\n"
    "done\n"
    "echo \"-$name\" >> \"$log\"\n";

class JobsTest : public MakeCommandTest {
 protected:
  void SetUp() override {
    MakeCommandTest::SetUp();
    write("startup.mk", kShellStartup);
    write("barrier.sh", kBarrier);
    write("ready.sh", kReady);
    env["MAKE"] = MAKE_PATH;
  }
  std::string log_path() const { return (dir / "log").string(); }
  // The files of a project after a make, by name, with their contents.
  std::map<std::string, std::string> made_files(const std::filesystem::path& root) const {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
      if (entry.is_regular_file() && entry.path().filename() != "makefile")
        files[entry.path().lexically_relative(root).string()] = read_text(entry.path());
    }
    return files;
  }
  // "sh ready.sh LOG DEPS" with the test's paths.
  std::string ready_command() const {
    return "sh " + (dir / "ready.sh").string() + " " + log_path() + " " + (dir / "deps").string();
  }
  // Whether a log of ready.sh shows every recipe of deps started once and
  // none that waited in vain.
  static void expect_no_idle_slot(const std::string& log, std::size_t recipes) {
    EXPECT_EQ(log.find('!'), std::string::npos) << log;
    EXPECT_EQ(static_cast<std::size_t>(std::count(log.begin(), log.end(), '+')), recipes) << log;
  }
};

TEST_F(JobsTest, ProjectsGiveTheSameFilesWithEightJobsAsWithOne) {
  // Each target's file holds its name and its prerequisites' files, so a
  // recipe started before a prerequisite was complete shows in the content.
  std::string wide = "all.out :";
  std::string wide_rules;
  for (int i = 0; i < 40; ++i) {
    std::string name = "w" + std::to_string(i) + ".out";
    wide += " " + name;
    wide_rules += name + " :\n\t@echo $@ > $@\n";
  }
  wide += " in.out\n\t@cat $& > $@; echo $@ >> $@\n" + wide_rules +
          // A job in a .SETDIR directory is started there.
          "in.out .SETDIR=sub : \n\t@pwd > $@; echo $@ >> $@\n";
  struct Case {
    const char* name;
    std::string makefile;
    std::map<std::string, std::string> sources;
  } cases[] = {
      {"diamond",
       "top.out : left.out right.out\n\t@cat $& > $@; echo $@ >> $@\n"
       "left.out right.out : base.out\n\t@sleep 0.1; cat $< > $@; echo $@ >> $@\n"
       "base.out :\n\t@sleep 0.1; echo $@ > $@\n", {}},
      {"wide with a .SETDIR target", wide, {}},
      // Each rule of a :: chain sees the file as the one before left it; a
      // :! recipe runs once per prerequisite, in order; .DEFAULT makes what
      // has no rule.
      {":: chain, :! rule and .DEFAULT",
       "all.out :: one.out\n\t@sleep 0.1; cat $? >> $@\n"
       "all.out :: two.out\n\t@cat $@ $? > tmp.all; mv tmp.all $@\n"
       "one.out :! x.in y.in z.in\n\t@sleep 0.05; cat $< >> $@\n"
       "two.out : dflt.out\n\t@cat $< > $@\n"
       "x.in y.in z.in :\n\t@echo $@ > $@\n"
       ".DEFAULT :\n\t@echo default for $@ > $@\n", {}},
      // The directory is made first, but its time does not count.
      {".PHONY and an order-only prerequisite",
       ".PHONY : all\nall : out/a.out out/b.out\n"
       "out/a.out out/b.out : in.out | out\n\t@sleep 0.05; cat in.out > $@\n"
       "in.out :\n\t@echo in > $@\nout :\n\t@mkdir out\n",
       {}},
      // A prerequisite named after its target, expanded per target.
      {"dynamic prerequisites",
       "all : a.out b.out c.out\n"
       "a.out b.out c.out : $$(@:b).in\n\t@cat $< > $@; echo $@ >> $@\n"
       "a.in b.in c.in :\n\t@sleep 0.05; echo $@ > $@\n",
       {}},
      // Meta-rule chains in two .SETDIR directories: each intermediate file
      // is made and removed in its own directory.
      {"intermediate files in two directories",
       "all : one/x.out two/y.out\n"
       "%.out : %.mid\n\t@cat $< > $@; pwd >> $@\n"
       "%.mid : %.src\n\t@sleep 0.05; cat $< > $@; echo mid >> $@\n"
       ".REMOVE :\n\t@rm $<\n"
       "one/x.out .SETDIR=one : x.out\n"
       "two/y.out .SETDIR=two : y.out\n",
       {{"one/x.src", "x\n"}, {"two/y.src", "y\n"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::map<std::string, std::string> made[2];
    const char* counts[] = {"1", "8"};
    for (int k = 0; k < 2; ++k) {
      std::filesystem::remove_all(dir / "p");
      std::filesystem::create_directories(dir / "p" / "sub");
      for (const auto& [name, text] : c.sources) {
        std::filesystem::create_directories((dir / "p" / name).parent_path());
        write("p/" + name, text);
      }
      write("p/makefile", c.makefile);
      MakeRun r = run({"-c", (dir / "p").string(), "-j", counts[k]});
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.err, "");
      made[k] = made_files(dir / "p");
    }
    EXPECT_EQ(made[0], made[1]);
    EXPECT_FALSE(made[1].empty());
  }
}

// A project's shape: a library whose members feed two programs, each with
// objects of its own (the test program's made with other flags), joined by
// all. While a program links, the other's objects are ready and start.
TEST_F(JobsTest, ReadyWorkAnywhereInTheGraphFillsEverySlot) {
  auto objects = [](const std::string& prefix, int count) {
    std::string names;
    for (int i = 0; i < count; ++i) names += " " + prefix + std::to_string(i) + ".out";
    return names;
  };
  const std::string lib = objects("l", 6), prog = objects("p", 3), test = objects("t", 5);
  std::string deps;
  for (const std::string* names : {&lib, &prog, &test}) {
    std::istringstream words(*names);
    for (std::string word; words >> word;) deps += word + ":\n";
  }
  deps += "lib.out:" + lib + "\nprog.out:" + prog + " lib.out\ntest.out:" + test + " lib.out\n";
  write("deps", deps);
  const std::string ready = ready_command() + " $@ $(N)";
  const std::string makefile =
      "all : prog.out test.out\n"
      "prog.out :" + prog + " lib.out\n\t@" + ready + "; cat $& > $@\n"
      "test.out :" + test + " lib.out\n\t@" + ready + "; cat $& > $@\n"
      "lib.out :" + lib + "\n\t@" + ready + "; cat $& > $@\n" +
      (lib + prog).substr(1) + " :\n\t@" + ready + "; echo $@ -O2 > $@\n" +
      test.substr(1) + " :\n\t@" + ready + "; echo $@ -g > $@\n";
  std::map<std::string, std::string> made[2];
  const char* counts[] = {"1", "4"};
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(counts[k]);
    std::filesystem::remove_all(dir / "p");
    std::filesystem::create_directories(dir / "p");
    write("p/makefile", makefile);
    std::filesystem::remove(dir / "log");
    MakeRun r = run({"-c", (dir / "p").string(), "-j", counts[k], std::string("N=") + counts[k]});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    made[k] = made_files(dir / "p");
    if (k == 1) {
      std::string log = read_text(dir / "log");
      expect_no_idle_slot(log, 17);
      EXPECT_EQ(most_at_once(log), 4) << log;
    }
  }
  EXPECT_EQ(made[0], made[1]);
  EXPECT_EQ(made[1]["prog.out"], "p0.out -O2\np1.out -O2\np2.out -O2\nl0.out -O2\nl1.out -O2\n"
                                   "l2.out -O2\nl3.out -O2\nl4.out -O2\nl5.out -O2\n");
}

// Two parents of one file: neither looks at it, nor starts, before the
// file's job ended, whether a rule or .DEFAULT makes it.
TEST_F(JobsTest, AFileIsJudgedOnlyAfterTheJobThatMakesIt) {
  const std::string logged = "\t@echo +$@ >> " + log_path() + "; sleep 0.3; echo $@ > $@; echo -$@ >> " +
                             log_path() + "\n";
  struct Case {
    const char* name;
    std::string rule;
  } cases[] = {
      {"a rule", "x :\n" + logged},
      {".DEFAULT", ".DEFAULT :\n" + logged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* name : {"a", "b", "x", "log"}) std::filesystem::remove(dir / name);
    write("makefile", "all : a b\na b : x\n\t@echo +$@ >> " + log_path() + "; cat x > $@\n" + c.rule);
    MakeRun r = run({"-j3"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::string log = read_text(dir / "log");
    EXPECT_EQ(log.substr(0, 6), "+x\n-x\n") << log;
    EXPECT_EQ(read_text(dir / "a"), "x\n");
    EXPECT_EQ(read_text(dir / "b"), "x\n");
  }
}

TEST_F(JobsTest, SetdirTargetsInTwoDirectoriesBuildAtOnce) {
  std::filesystem::create_directories(dir / "one");
  std::filesystem::create_directories(dir / "two");
  write("deps", "a.out:\nb.out:\n");
  write("makefile",
        "all : x.out y.out\n\t@pwd > top.out\n"
        "x.out .SETDIR=one : a.out\n\t@cat a.out > $@\n"
        "y.out .SETDIR=two : b.out\n\t@cat b.out > $@\n"
        "a.out b.out :\n\t@" + ready_command() + " $@ 2; pwd > $@\n");
  MakeRun r = run({"-j2"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  expect_no_idle_slot(read_text(dir / "log"), 2);
  EXPECT_EQ(read_text(dir / "one" / "x.out"), (dir / "one").string() + "\n");
  EXPECT_EQ(read_text(dir / "two" / "y.out"), (dir / "two").string() + "\n");
  // make came back to its own directory for the goal's recipe.
  EXPECT_EQ(read_text(dir / "top.out"), dir.string() + "\n");
}

// The parent does not wait for a recursive make: its other goal's recipes
// run beside the sub-make's, all four in the one budget.
TEST_F(JobsTest, ANestedMakeSharesTheBudgetWhileTheParentGoesOn) {
  write("deps", "q0:\nq1:\ns0:\ns1:\n");
  const std::string ready = ready_command() + " $@ 4\n";
  write("makefile",
        "all : top q\ntop : r\nr :\n\t@$(MAKE) -f sub.mk\n"
        "q : q0 q1\nq0 q1 :\n\t@" + ready);
  write("sub.mk", "all : s0 s1\ns0 s1 :\n\t@" + ready);
  MakeRun r = run({"-j4"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::string log = read_text(dir / "log");
  expect_no_idle_slot(log, 4);
  EXPECT_EQ(most_at_once(log), 4) << log;
}

TEST_F(JobsTest, NoExecuteQuestionAndTouchAreAsWithoutJobs) {
  write("makefile", "all : a b\n\t@echo all\na b :\n\techo $@ > $@\n\t+@echo always $@\n");
  for (const char* option : {"-n", "-q", "-t"}) {
    SCOPED_TRACE(option);
    MakeRun one = run({option});
    for (const char* name : {"a", "b"}) std::filesystem::remove(dir / name);
    MakeRun eight = run({option, "-j8"});
    for (const char* name : {"a", "b"}) std::filesystem::remove(dir / name);
    EXPECT_EQ(eight.out, one.out);
    EXPECT_EQ(eight.err, one.err);
    EXPECT_EQ(eight.status, one.status);
  }
}

TEST_F(JobsTest, AtMostNJobsRunAtOnceAlsoAcrossNestedMakes) {
  auto leaves = [](const std::string& prefix, int count) {
    std::string names, rules;
    for (int i = 0; i < count; ++i) names += " " + prefix + std::to_string(i);
    rules = names.substr(1) + " :\n\t@sh barrier.sh " + "LOG $@ 4\n";
    return std::make_pair(names, rules);
  };
  auto [top_names, top_rules] = leaves("t", 8);
  auto [sub_names, sub_rules] = leaves("s", 4);
  struct Case {
    const char* name;
    std::string makefile;
    std::string sub_makefile;
    std::string gnu_makefile;
  } cases[] = {
      {"one make", "all :" + top_names + "\n" + top_rules, "", ""},
      {"two nested makes of this make",
       "all : a b\na b :\n\t@$(MAKE) -f sub.mk\n", "all :" + sub_names + "\n" + sub_rules, ""},
      {"this make and a GNU make",
       "all : a g\na :\n\t@$(MAKE) -f sub.mk\ng :\n\t@+/usr/bin/make -s -f gnu.mk\n",
       "all :" + sub_names + "\n" + sub_rules,
       "all: g0 g1 g2 g3\ng0 g1 g2 g3:\n\t@sh barrier.sh LOG $@ 4\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto fill = [&](std::string text) {
      for (std::size_t at; (at = text.find("LOG")) != std::string::npos;) text.replace(at, 3, log_path());
      return text;
    };
    write("makefile", fill(c.makefile));
    write("sub.mk", fill(c.sub_makefile));
    write("gnu.mk", fill(c.gnu_makefile));
    std::filesystem::remove(dir / "log");
    MakeRun r = run({"-j4"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::string log = read_text(dir / "log");
    EXPECT_EQ(most_at_once(log), 4) << log;
  }
}

TEST_F(JobsTest, UnderAGnuMakeTheBudgetIsTheParentsOne) {
  if (!test_support::have_tool("make")) GTEST_SKIP() << "no GNU make";
  std::string leaves = "s0 s1 s2 s3";
  write("gnu.mk", "all: a b\na b:\n\t+@$(THIS_MAKE) -f sub.mk\n");
  write("sub.mk", "all : " + leaves + "\n" + leaves + " :\n\t@sh barrier.sh " + log_path() + " $@ 4\n");
  test_support::RunOptions options;
  options.directory = dir;
  env["THIS_MAKE"] = MAKE_PATH;
  options.environment = env;
  test_support::RunResult r = test_support::run_program({"/usr/bin/make", "-s", "-j4", "-f", "gnu.mk"}, options);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(most_at_once(read_text(dir / "log")), 4) << read_text(dir / "log");
}

// A budget handed down through a named fifo: the make runs three jobs at
// once, and every byte it took is back when it ends, however it ends.
TEST_F(JobsTest, AJoinedBudgetGetsEveryByteBack) {
  std::string fifo = (dir / "budget").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  int held = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(held, 0);
  env["MAKEFLAGS"] = " -j3 --jobserver-auth=fifo:" + fifo;
  std::string leaves = "t0 t1 t2 t3 t4 t5";
  struct Case {
    const char* name;
    std::string failing;  // the rule of a failing leaf, or empty
    std::vector<std::string> words;
    int status;
  } cases[] = {
      {"all made", "", {}, 0},
      {"a failure", "t5 :\n\t@false\n", {}, 255},
      {"a failure under -k", "t5 :\n\t@false\n", {"-k"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(::write(held, "++", 2), 2);
    std::filesystem::remove(dir / "log");
    std::string rules = c.failing.empty() ? leaves : "t0 t1 t2 t3 t4";
    write("makefile", "all : " + leaves + "\n" + rules + " :\n\t@sh barrier.sh " + log_path() + " $@ 3\n" +
                          c.failing);
    MakeRun r = run(c.words);
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.failing.empty()) {
      EXPECT_EQ(most_at_once(read_text(dir / "log")), 3);
    }
    char bytes[8];
    EXPECT_EQ(::read(held, bytes, sizeof bytes), 2);
  }
  ::close(held);
}

TEST_F(JobsTest, EachJobsOutputAppearsWhole) {
  write("lines.sh",
        "for i in 1 2 3 4; do echo \"$1 out $i\"; echo \"$1 err $i\" >&2; sleep 0.02; done\n");
  write("makefile",
        "all : a b c d\na b c d :\n\tsh lines.sh $@\n\t@echo $@ done\n");
  MakeRun r = run({"-j4"});
  EXPECT_EQ(r.status, 0);
  for (std::string name : {"a", "b", "c", "d"}) {
    std::string out, err;
    for (int i = 1; i <= 4; ++i) {
      out += name + " out " + std::to_string(i) + "\n";
      err += name + " err " + std::to_string(i) + "\n";
    }
    EXPECT_NE(r.out.find("sh lines.sh " + name + "\n" + out + name + " done\n"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find(err), std::string::npos) << r.err;
  }
}

TEST_F(JobsTest, AFailureStopsNewStartsUnlessKeepGoing) {
  // With two jobs, bad and slow start together; after waits for a slot.
  write("makefile",
        ".ERROR :\n\t@echo error target ran\n"
        "all : bad slow after\n\t@echo all made\n"
        "bad :\n\t@echo partial > $@; false\n"
        // slow ends well after bad has failed, however loaded the machine.
        "slow :\n\t@i=0; while [ ! -f bad ] && [ $$i -lt 300 ]; do sleep 0.01; i=$$((i+1)); done; "
        "sleep 0.3; echo $@ > $@\n"
        "after :\n\t@echo $@ > $@\n");
  struct Case {
    std::vector<std::string> words;
    int status;
    std::string err;
    bool after_made;
  } cases[] = {
      {{"-j2"}, 255, "make: Error code 1 \nmake: 'bad' removed.\n", false},
      {{"-j2", "-k"}, 1, "make: Error code 1 \nmake: Warning -- [all] not remade because of errors\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words.back());
    for (const char* name : {"bad", "slow", "after"}) std::filesystem::remove(dir / name);
    MakeRun r = run(c.words);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(read_text(dir / "slow"), "slow\n");  // the running job was waited for
    EXPECT_EQ(std::filesystem::exists(dir / "after"), c.after_made);
    // Removed when make stops; kept, as without -j, under -k.
    EXPECT_EQ(std::filesystem::exists(dir / "bad"), c.after_made);
    EXPECT_EQ(r.out.find("all made"), std::string::npos);
    EXPECT_EQ(r.out.find("error target ran") != std::string::npos, c.status == 255) << r.out;
  }
}

// A job of a .SETDIR directory fails while make is back in its own: the
// target is removed where the job made it, not a file of the same name here.
TEST_F(JobsTest, AFailedTargetIsRemovedInTheDirectoryItsJobRanIn) {
  std::filesystem::create_directories(dir / "sub");
  write("bad", "keep\n");
  write("makefile",
        "all : in-sub\nin-sub .SETDIR=sub : bad\n"
        "bad :\n\t@echo partial > $@; false\n");
  MakeRun r = run({"-j2"});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.err, "make: Error code 1 \nmake: 'bad' removed.\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "sub" / "bad"));
  EXPECT_EQ(read_text(dir / "bad"), "keep\n");
}

TEST_F(JobsTest, ControlCEndsEveryJobAndRemovesTheirTargets) {
  std::filesystem::create_directories(dir / "tmp");
  env["TMPDIR"] = (dir / "tmp").string();
  // Each job copies a diversion file into its target, says it started, and
  // waits to be interrupted.
  write("makefile",
        "all : a b c d\n"
        "keep .PRECIOUS :\n\t@cp <+kept+> $@; touch started.$@; exec sleep 20\n"
        "a b c :\n\t@cp <+text+> $@; touch started.$@; exec sleep 20\n"
        "d : keep\n\t@echo never\n");
  struct Case {
    const char* name;
    std::string start;  // how make is started in the background
    std::string kill;   // whom the signal goes to
  } cases[] = {
      // make alone gets the signal, as from kill: it passes it to its jobs.
      {"make alone", "env --default-signal=INT " + shell_quote(MAKE_PATH), "$pid"},
      // A terminal's Control-C reaches make and its jobs at once.
      {"the whole process group", "set -m; " + shell_quote(MAKE_PATH), "-- -$pid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      if (entry.path().filename().string().rfind("started.", 0) == 0) std::filesystem::remove(entry.path());
    }
    std::filesystem::remove(dir / "keep");
    test_support::RunOptions options;
    options.directory = dir;
    options.environment = env;
    options.timeout_seconds = 60;
    test_support::RunResult r = test_support::run_program(
        {"bash", "-c",
         c.start + " -j4 & pid=$!\n"
         "i=0; while [ $(ls started.* 2>/dev/null | wc -l) -lt 4 ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done\n"
         "kill -INT " + c.kill + "; wait $pid; echo status $?\n"},
        options);
    EXPECT_NE(r.out.find("status 255\n"), std::string::npos) << r.out << r.err;
    for (const char* name : {"a", "b", "c"}) {
      EXPECT_FALSE(std::filesystem::exists(dir / name)) << name;
      EXPECT_NE(r.err.find(std::string("make: '") + name + "' removed.\n"), std::string::npos) << r.err;
    }
    EXPECT_TRUE(std::filesystem::exists(dir / "keep"));
    EXPECT_EQ(r.out.find("never"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_empty(dir / "tmp"));
  }
}

TEST_F(JobsTest, MembersOfOneLibraryAreNeverUpdatedAtOnce) {
  if (!test_support::have_tool("ar") || !test_support::have_tool("gcc")) GTEST_SKIP() << "no binutils";
  std::string members;
  for (int i = 0; i < 6; ++i) {
    write("m" + std::to_string(i) + ".c", "int m" + std::to_string(i) + ";\n");
    members += " lib.a(m" + std::to_string(i) + ".o)";
  }
  write("makefile",
        ".SUFFIXES : .a .c\n"
        ".c.a :\n"
        "\t@echo +$% >> LOG; gcc -c $<; sleep 0.05\n"
        "\t@ar rcU $@ $%; rm $%; echo -$% >> LOG\n"
        "all : lib.a other\n"
        "lib.a :" + members + "\n"
        "other :\n\t@sleep 0.3\n");
  std::string text = read_text(dir / "makefile");
  text.replace(text.find("LOG"), 3, log_path());
  text.replace(text.find("LOG"), 3, log_path());
  write("makefile", text);
  MakeRun r = run({"-j4"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(most_at_once(read_text(dir / "log")), 1) << read_text(dir / "log");
  test_support::RunOptions options;
  options.directory = dir;
  EXPECT_EQ(test_support::run_shell("ar t lib.a | sort", options).out, "m0.o\nm1.o\nm2.o\nm3.o\nm4.o\nm5.o\n");
}

TEST_F(JobsTest, TheJobCountAndServerReachChildMakes) {
  write("sub.mk", "all :\n\t@echo child sees [$(MAKEFLAGS)]\n");
  struct Case {
    const char* name;
    std::string line;                 // the recipe line that starts the child
    std::vector<std::string> words;
    std::string out;                  // with the server's descriptors as R,W
    std::string err;
  } cases[] = {
      {"recursive line", "$(MAKE) -f sub.mk", {"-j3"}, "child sees [ -j3 --jobserver-auth=R,W]\n", ""},
      {"a + line", "+" MAKE_PATH " -f sub.mk", {"-j3", "-k"}, "child sees [k -j3 --jobserver-auth=R,W]\n", ""},
      // Any other line does not get the descriptors.
      {"plain line", MAKE_PATH " -f sub.mk", {"-j3"}, "child sees []\n",
       "make: Warning -- Job server of MAKEFLAGS not usable (descriptors R,W are not open pipes): "
       "one job at a time\n"},
      {"-j on the child's command line", "$(MAKE) -j2 -f sub.mk", {"-j3"},
       "child sees [ -j2 --jobserver-auth=R,W]\n",
       "make: Warning -- -j2 given: a job server of its own, not the one of MAKEFLAGS\n"},
      {"-j1 passes nothing", "$(MAKE) -f sub.mk", {"-j1"}, "child sees []\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write("makefile", "all :\n\t@" + c.line + "\n");
    MakeRun r = run(c.words);
    EXPECT_EQ(r.status, 0);
    auto mask = [](std::string text) {
      std::size_t at = text.find("auth=");
      if (at == std::string::npos) at = text.find("descriptors ");
      if (at == std::string::npos) return text;
      at = text.find_first_of("0123456789", at);
      std::size_t end = text.find_first_not_of("0123456789,", at);
      return text.replace(at, end - at, "R,W");
    };
    EXPECT_EQ(mask(r.out), c.out);
    EXPECT_EQ(mask(r.err), c.err);
  }
}

// --progress keeps "[done/started] newest target" on a terminal, taken
// away before each job's output; elsewhere it writes nothing.
TEST_F(JobsTest, ProgressLineOnlyOnATerminalAndNeverInAJobsOutput) {
  write("makefile", "all : a\n\t@echo all done\na :\n\t@echo made $@\n");
  MakeRun piped = run({"-j2", "--progress"});
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.out, "made a\nall done\n");
  test_support::RunOptions options;
  options.directory = dir;
  options.environment = env;
  test_support::RunResult r = test_support::run_program(
      {"script", "-qec", shell_quote(MAKE_PATH) + " -j2 --progress", "/dev/null"}, options);
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string clear = "\r\033[K";
  EXPECT_EQ(r.out, "\r[0/1] a\033[K" + clear + "made a\r\n\r[1/1] a\033[K\r[1/2] all\033[K" + clear +
                       "all done\r\n\r[2/2] all\033[K" + clear);
}

TEST_F(JobsTest, JobCountMustBeANumber) {
  const std::string usage =
      "Usage: make [-eEhinpqrstuvVwx] [-k|-S] [-j jobs] [-c|-C dir] [-D macro=value] [-f file] "
      "[--help] [--version] [--[no-]print-directory] [macro=value ...] [target ...]\n";
  write("makefile", "all :\n\t@echo made\n");
  struct Case {
    std::vector<std::string> words;
    std::string err;
  } cases[] = {
      {{"-j"}, "make: Option -j argument missing\n"},
      {{"-j", "all"}, "make: Option -j argument is not a number of jobs\n"},
      {{"-j0"}, "make: Option -j argument is not a number of jobs\n"},
  };
  for (const Case& c : cases) {
    MakeRun r = run(c.words);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, c.err + usage);
  }
  EXPECT_EQ(run({"-j", "2", "all"}).out, "made\n");
}

}  // namespace
}  // namespace mk::testing

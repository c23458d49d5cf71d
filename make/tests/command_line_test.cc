// The command line and MAKEFLAGS: the scanner in-process, then what the
// built make does with the options.
#include "make/makeflags.h"

#include <gtest/gtest.h>

#include "make/tests/make_command_fixture.h"

namespace mk {
namespace {

// One row: makeflags is scanned first, then words, both into the same CommandLine. The expected
// letters keep their leading "-", so a bare "-" means that no option letter was stored.
struct ScanCase {
  const char* name;
  std::string makeflags;
  std::vector<std::string> words;
  std::string letters;
  std::vector<std::string> macros;
  std::vector<std::string> targets;
  std::string mflags;
  std::string makeflags_out;
};

// The two flag strings differ in form. For "-n", "-k", "CC=gcc" mflags_value gives "-nk", while
// makeflags_value drops the dash and puts each assignment after a newline, "nk\nCC=gcc". With no
// letters the second still begins with that newline, as in "\n-DX=1". A target ends the options
// but not the assignments: after "all", "-k" becomes a target and "Y=2" is still a macro.
TEST(CommandLineScan, LettersMacrosTargetsAndTheFlagMacros) {
  const ScanCase cases[] = {
      {"later letter wins order kept", "", {"-kS"}, "-kS", {}, {}, "-kS", "kS"},
      {"makeflags drops f and its word", "-f x -k", {}, "-k", {}, {}, "-k", "k"},
      {"makeflags drops attached argument", "-fxk -n", {}, "-n", {}, {}, "-n", "n"},
      {"an assignment is never an option", "-DX=1", {}, "-", {"-DX=1"}, {}, "", "\n-DX=1"},
      {"makeflags drops p, keeps assignments", "pq A=1", {}, "-q", {"A=1"}, {}, "-q", "q\nA=1"},
      {"makeflags letters come first", "-k", {"-S"}, "-kS", {}, {}, "-kS", "kS"},
      {"n k and a macro", "", {"-n", "-k", "CC=gcc"}, "-nk", {"CC=gcc"}, {}, "-nk", "nk\nCC=gcc"},
      {"v ends its word", "", {"-vn"}, "-", {}, {}, "", ""},
      {"a macro does not end the options", "", {"X=1", "-k"}, "-k", {"X=1"}, {}, "-k", "k\nX=1"},
      {"a target ends the options", "", {"all", "-k", "Y=2"}, "-", {"Y=2"}, {"all", "-k"}, "",
       "\nY=2"},
      {"double dash is skipped", "", {"--", "-k"}, "-", {}, {"-k"}, "", ""},
      {"p sets dump and goes on", "", {"-pn"}, "-n", {}, {}, "-n", "n"},
  };
  for (const ScanCase& c : cases) {
    SCOPED_TRACE(c.name);
    CommandLine line;
    // MAKEFLAGS has to go first: letters are appended in scanning order and the later of k and S
    // wins, so "-k" from here and "-S" from the words give "-kS", and the command line has the
    // last say.
    scan_makeflags(c.makeflags, line);
    scan_arguments(c.words, line);
    EXPECT_EQ(line.failure, CommandLine::kNoFailure);
    EXPECT_EQ(line.option_letters, c.letters);
    EXPECT_EQ(line.macros, c.macros);
    EXPECT_EQ(line.targets, c.targets);
    // Empty, not "-", when no letter is stored.
    EXPECT_EQ(mflags_value(line), c.mflags);
    EXPECT_EQ(makeflags_value(line), c.makeflags_out);
  }
}

// The count from MAKEFLAGS and the one from the command line are kept in separate fields, so each
// row shows which source filled which. Within one source the later count wins: "-kj3" followed by
// "-j", "7" ends with jobs at 7.
TEST(CommandLineScan, JobCountAndServerOfMakeflagsAndTheCommandLine) {
  struct Case {
    const char* name;
    std::string makeflags;
    std::vector<std::string> words;
    int jobs, makeflags_jobs;
    std::string auth;
    std::vector<std::string> macros;
  } cases[] = {
      {"this make's older form", "k -j4 --jobserver-auth=3,4 \nCC=x", {}, 0, 4, "3,4", {"CC=x"}},
      {"assignment on the server word's next line", " -j4 --jobserver-auth=3,4\nCC=x", {}, 0, 4, "3,4",
       {"CC=x"}},
      {"older spelling, count in the next word", "-j 2 --jobserver-fds=5,6", {}, 0, 2, "5,6", {}},
      {"a named fifo", "-j3 --jobserver-auth=fifo:/tmp/f", {}, 0, 3, "fifo:/tmp/f", {}},
      {"other long options are passed over", "--no-print-directory -j5", {}, 0, 5, "", {}},
      {"the command line's count, attached or not", "", {"-kj3", "-j", "7"}, 7, 0, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommandLine line;
    scan_makeflags(c.makeflags, line);
    scan_arguments(c.words, line);
    EXPECT_EQ(line.failure, CommandLine::kNoFailure);
    EXPECT_EQ(line.jobs, c.jobs);
    EXPECT_EQ(line.makeflags_jobs, c.makeflags_jobs);
    EXPECT_EQ(line.jobserver_auth, c.auth);
    EXPECT_EQ(line.macros, c.macros);
    // The j is taken out together with its count: "-kj3" leaves only k among the letters.
    EXPECT_EQ(line.option_letters.find('j'), std::string::npos);
  }
  // The job words go between the letters and the first newline, with a blank after them. This is
  // the layout that the first row above reads back.
  CommandLine line;
  scan_arguments({"-k", "CC=gcc"}, line);
  EXPECT_EQ(makeflags_value(line, "-j8 --jobserver-auth=3,4"), "k -j8 --jobserver-auth=3,4 \nCC=gcc");
}

// MAKEFLAGS as GNU make writes it, and as this make writes it for its
// children (a leading "-" marks it as this make's own).
TEST(CommandLineScan, MakeflagsOfGnuMakeAndOfThisMake) {
  // mflags_beside is handed to scan_makeflags as its third argument. It matters where the text
  // alone is ambiguous: "r" is read as this make's option when it is false, and as GNU make's, and
  // so dropped, when it is true. A leading "-" settles the matter whatever the flag says.
  struct Case {
    const char* name;
    std::string makeflags;
    bool from_gnu;
    std::string letters;
    std::vector<std::string> macros;
    int jobs;
    bool mflags_beside = false;
  } cases[] = {
      {"GNU letters, jobs and assignments", "kw -j4 --jobserver-auth=3,4 -- CC=gcc CFLAGS=-O1\\ -g", true, "-kw",
       {"CC=gcc", "CFLAGS=-O1 -g"}, 4},
      {"GNU's -r -R: r does not skip the start-up file", "rR", true, "-", {}, 0},
      {"letters only GNU make writes are passed over", "Beis", true, "-eis", {}, 0},
      {"option words only GNU make writes", " -Iinc -l3 -Otarget --trace", true, "-", {}, 0},
      {"GNU escapes: dollars doubled, blanks after a backslash", " -- Y=p$$$$q X=a\\ b Z=c\\\\d", true, "-",
       {"Y=p$$q", "X=a b", "Z=c\\d"}, 0},
      {"a bare r is this make's -r", "r", false, "-r", {}, 0},
      {"but GNU make's when MFLAGS stands beside it", "r", true, "-", {}, 0, true},
      {"this make's form beside an MFLAGS", "-r", false, "-r", {}, 0, true},
      {"this make's form keeps its own letters", "-ux -j2 --jobserver-auth=5,6 -- A=1", false, "-ux", {"A=1"}, 2},
      {"the older form's lines are assignments", "s\nMODE=fast\nX=1", false, "-s", {"MODE=fast", "X=1"}, 0},
      {"no print directory", " --no-print-directory", true, "-", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommandLine line;
    scan_makeflags(c.makeflags, line, c.mflags_beside);
    EXPECT_EQ(line.makeflags_from_gnu, c.from_gnu);
    EXPECT_EQ(line.option_letters, c.letters);
    EXPECT_EQ(line.macros, c.macros);
    EXPECT_EQ(line.makeflags_jobs, c.jobs);
  }

  // What the children get reads back as it was.
  struct Out {
    std::vector<std::string> words;
    std::string job_words;
    std::string value;
  } outs[] = {
      {{}, "", ""},
      {{"-k", "CC=gcc", "CFLAGS=-O1 -g"}, "", "-k -- CC=gcc CFLAGS=-O1\\ -g"},
      {{"P=$$x\\y\tz", "N=a\nb"}, "-j8 --jobserver-auth=3,4", "- -j8 --jobserver-auth=3,4 -- P=$$$$x\\\\y\\\tz N=a\\\nb"},
      {{"-u", "--no-print-directory"}, "", "-u --no-print-directory"},
  };
  for (const Out& o : outs) {
    SCOPED_TRACE(o.value);
    CommandLine line;
    scan_arguments(o.words, line);
    std::string value = makeflags_for_children(line, o.job_words);
    EXPECT_EQ(value, o.value);
    // A fresh CommandLine, so that what is compared comes from the string alone. It must not be
    // taken for GNU make's, or letters that differ in meaning, such as r, would be lost on the way
    // to a child.
    CommandLine back;
    scan_makeflags(value, back);
    EXPECT_FALSE(back.makeflags_from_gnu);
    EXPECT_EQ(back.option_letters, line.option_letters);
    EXPECT_EQ(back.macros, line.macros);
    EXPECT_EQ(back.no_print_directory, line.no_print_directory);
  }
}

// Options -D and -c share the one list immediate, which keeps their order relative to each other:
// the -c here stands between two definitions. The arguments of -f go to makefiles instead, in
// their own order. Both ways of giving an argument are used for -D and for -f.
TEST(CommandLineScan, OptionArgumentsAttachedOrNextWordInOrder) {
  CommandLine line;
  scan_arguments({"-Dname=1", "-c", "sub", "-fone", "-f", "two", "-D", "x=y"}, line);
  ASSERT_EQ(line.failure, CommandLine::kNoFailure);
  ASSERT_EQ(line.immediate.size(), 3u);
  EXPECT_EQ(line.immediate[0].kind, ImmediateOption::kDefine);
  EXPECT_EQ(line.immediate[0].argument, "name=1");
  EXPECT_EQ(line.immediate[1].kind, ImmediateOption::kChangeDirectory);
  EXPECT_EQ(line.immediate[1].argument, "sub");
  EXPECT_EQ(line.immediate[2].argument, "x=y");
  EXPECT_EQ(line.makefiles, (std::vector<std::string>{"one", "two"}));
}

TEST(CommandLineScan, FailuresAndTheBannerStopScanning) {
  CommandLine missing;
  scan_arguments({"-k", "-f"}, missing);
  EXPECT_EQ(missing.failure, CommandLine::kMissingArgument);
  EXPECT_EQ(missing.failed_letter, 'f');

  // Six makefiles are the limit. The seventh sets the failure and is not stored, so the list stays
  // at six.
  CommandLine seven;
  scan_arguments({"-fa", "-fb", "-fc", "-fd", "-fe", "-ff", "-fg"}, seven);
  EXPECT_EQ(seven.failure, CommandLine::kTooManyMakefiles);
  EXPECT_EQ(seven.makefiles.size(), 6u);

  // The banner option ends the scan at once: neither the k behind it in the same word nor the
  // later "-n" reaches the letters. What came before it, the definition, stays recorded.
  CommandLine banner;
  scan_arguments({"-DA=1", "-Vk", "-n"}, banner);
  ASSERT_EQ(banner.immediate.size(), 2u);
  EXPECT_EQ(banner.immediate[1].kind, ImmediateOption::kBanner);
  EXPECT_EQ(banner.option_letters, "-");
}

using testing::MakeCommandTest;
using testing::MakeRun;

// Compared in full by the usage tests, and the help test also takes its list of option letters
// from the first bracket, so a letter added there needs a line in the help text too.
const char kUsage[] =
    "Usage: make [-eEhinpqrstuvVwx] [-k|-S] [-j jobs] [-c|-C dir] [-D macro=value] [-f file] "
    "[--help] [--version] [--[no-]print-directory] [macro=value ...] [target ...]\n";

// "= x" is the error "No macro name": make stops unless -k is in force.
TEST_F(MakeCommandTest, KeepGoingFollowsTheLastOfKAndS) {
  // The error is printed in every row; what k and S decide is whether make goes on to run the
  // recipe and exit with 0, or stops with 255.
  write("makefile", "= x\nall :\n\t@echo made\n");
  const std::string error = "make: makefile: line 1:  Error -- No macro name\n";
  struct Case {
    std::vector<std::string> words;
    std::string makeflags;  // empty: not set
    int status;
    std::string out;
  } cases[] = {
      {{"-kS"}, "", 255, ""},
      {{"-Sk"}, "", 0, "made\n"},
      {{"X=1", "-k"}, "", 0, "made\n"},
      {{}, "-f x -k", 0, "made\n"},
      {{"-S"}, "k", 255, ""},
  };
  for (const Case& c : cases) {
    // The row without words is labelled by its MAKEFLAGS, since words[0] would not exist there.
    SCOPED_TRACE(c.words.empty() ? c.makeflags : c.words[0]);
    // The environment belongs to the fixture and lasts from row to row, so a value set by an
    // earlier row has to be taken out.
    if (c.makeflags.empty())
      env.erase("MAKEFLAGS");
    else
      env["MAKEFLAGS"] = c.makeflags;
    MakeRun r = run(c.words);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, error);
  }
}

TEST_F(MakeCommandTest, FlagMacrosAndTheExportedMakeflags) {
  // The first recipe line shows the macro as make expands it, the second what a child finds in its
  // environment.
  write("makefile", "all :\n\t@echo [$(MFLAGS)]\n\t@printenv MAKEFLAGS\n");
  MakeRun r = run({"-k", "CC=gcc"});
  // The children's form, which GNU make reads too.
  EXPECT_EQ(r.out, "[-k]\n-k -- CC=gcc\n");
  EXPECT_EQ(r.status, 0);

  MakeRun dump = run({"-p", "-n", "-k", "CC=gcc"});
  EXPECT_EQ(MakeCommandTest::macro_lines(dump.out, {"MFLAGS", "MAKEFLAGS"}),
            "MFLAGS := -nk\nMAKEFLAGS := nk\n");
  // The macro keeps the newline form while the environment gets the form with "--". Its value
  // therefore runs on to a second line, which is looked for in the whole dump.
  EXPECT_NE(dump.out.find("MAKEFLAGS := nk\nCC=gcc\n"), std::string::npos);
}

TEST_F(MakeCommandTest, VerboseEndsItsWord) {
  write("makefile", "all :\n\t@echo ran\n");
  MakeRun r = run({"-vn"});
  EXPECT_EQ(r.status, 0);
  // Without -n the recipe really runs.
  EXPECT_NE(r.out.find("\nran\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(">>> "), std::string::npos);
}

// Mistakes in the options give status 2 with the usage text on the error output, unlike errors met
// later, such as a makefile that cannot be opened, which give 255.
TEST_F(MakeCommandTest, UsageErrorsExitWithTwo) {
  struct Case {
    std::vector<std::string> words;
    std::string message;
  } cases[] = {
      {{"-f"}, "make: Option -f argument missing\n"},
      {{"-k", "-c"}, "make: Option -c argument missing\n"},
      {{"-D"}, "make: Option -D argument missing\n"},
      {{"-kZ"}, "make: Unknown option -Z\n"},
      {{"-C"}, "make: Option -C argument missing\n"},
      // Long options this make does not have.
      {{"--frobnicate"}, "make: Unknown option --frobnicate\n"},
      {{"-k", "--directory=sub"}, "make: Unknown option --directory=sub\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    MakeRun r = run(c.words);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.message + kUsage);
  }
  // A bad letter in MAKEFLAGS is reported just like one on the command line, even when the command
  // line itself is correct.
  env["MAKEFLAGS"] = "Z";
  MakeRun from_makeflags = run({"-n"});
  EXPECT_EQ(from_makeflags.status, 2);
  EXPECT_EQ(from_makeflags.err, std::string("make: Unknown option -Z\n") + kUsage);
}

// GNU make's long options and spellings that this make has too.
TEST_F(MakeCommandTest, VersionHelpAndUnknownLongOptions) {
  write("makefile", "all :\n\t@echo made\n");
  // Both options print the same text, but -V ends with 255 and --version with 0.
  MakeRun banner = run({"-V"});
  EXPECT_EQ(banner.status, 255);
  MakeRun version = run({"--version", "all"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, banner.out);
  EXPECT_EQ(version.out.rfind("make - ", 0), 0u) << version.out;

  for (const char* help : {"--help", "-h"}) {
    SCOPED_TRACE(help);
    MakeRun r = run({"-k", help, "all"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    ASSERT_EQ(r.out.rfind(std::string(kUsage) + "Options:\n", 0), 0u) << r.out;
    // A line for every letter of the usage line, and for the long options.
    std::string letters = std::string(kUsage).substr(std::string(kUsage).find("[-") + 2);
    // Cutting at the first "]" leaves the letters of the first bracket only. Those with a bracket
    // of their own are added by hand, so a new option of that kind must be added here as well.
    letters = letters.substr(0, letters.find(']')) + "kSjcCDf";
    for (char letter : letters) {
      EXPECT_NE(r.out.find(std::string("\n  -") + letter), std::string::npos) << letter;
    }
    for (const char* long_option : {"--version", "--help", "--print-directory", "--no-print-directory"})
      EXPECT_NE(r.out.find(long_option), std::string::npos) << long_option;
  }
}

// makefile, else Makefile (the start-up file names it); with -r only the
// built-in makefile is looked for.
TEST_F(MakeCommandTest, MakefileOrMakefileWithACapital) {
  use_shipped_startup();
  write("Makefile", "all :\n\t@echo from Makefile\n");
  MakeRun capital = run({});
  EXPECT_EQ(capital.out, "from Makefile\n");
  EXPECT_EQ(capital.status, 0) << capital.err;

  MakeRun without_startup = run({"-r"});
  EXPECT_EQ(without_startup.err, "make: Error -- No `makefile' present\n");
  EXPECT_EQ(without_startup.status, 255);

  // The capitalised file is still there, so this run shows which name wins when both exist.
  write("makefile", "all :\n\t@echo from makefile\n");
  EXPECT_EQ(run({}).out, "from makefile\n");
}

TEST_F(MakeCommandTest, MakefileOptions) {
  write("one.mk", "A = 1\nall :\n\t@echo $(A) $(B)\n");
  // B is set only in the second file, after the rule that uses it has been read. Printing "1 2"
  // therefore needs both files read before the recipe is expanded.
  write("two.mk", "B = 2\n");
  MakeRun both = run({"-f", "one.mk", "-ftwo.mk"});
  EXPECT_EQ(both.out, "1 2\n");
  EXPECT_EQ(both.status, 0);

  // No file of these names was written, yet the error is about their number: the count is checked
  // before a file is opened.
  MakeRun seventh = run({"-fa", "-fb", "-fc", "-fd", "-fe", "-ff", "-fg"});
  EXPECT_EQ(seventh.err, "make: Error -- Too many makefiles specified.\n");
  EXPECT_EQ(seventh.status, 255);

  MakeRun empty = run({"-f", ""});
  EXPECT_EQ(empty.err, "make: Error -- Openfile: bad name\n");
  EXPECT_EQ(empty.status, 255);

  MakeRun missing = run({"-f", "none.mk"});
  EXPECT_EQ(missing.err, "make: Error -- file \"none.mk\": no such file or directory\n");
  EXPECT_EQ(missing.status, 255);

  MakeRun from_stdin = run({"-f", "-"}, "all :\n\t@echo from $(INCDEPTH) stdin\n");
  EXPECT_EQ(from_stdin.out, "from 0 stdin\n");
  EXPECT_EQ(from_stdin.status, 0);
}

TEST_F(MakeCommandTest, ChangeDirectoryOption) {
  // After -c, PWD names the new directory, while MAKEDIR still names the one make was started in.
  write("sub/makefile", "all :\n\t@echo in $(PWD:f) $(MAKEDIR:f)\n");
  MakeRun r = run({"-c", "sub"});
  EXPECT_EQ(r.out, "in sub " + dir.filename().string() + "\n");
  EXPECT_EQ(r.status, 0);

  // A caller's PWD in the environment does not win over the new directory,
  // neither in make nor in its children.
  write("sub/makefile", "all :\n\t@echo in $(PWD:f)\n\t@printenv PWD\n");
  env["PWD"] = dir.string();
  MakeRun with_pwd = run({"-c", "sub"});
  EXPECT_EQ(with_pwd.out, "in sub\n<dir>/sub\n");
  env.erase("PWD");

  // The argument is present but unusable, so this is an ordinary error with 255, not a usage error
  // with 2.
  MakeRun bad = run({"-cnowhere"});
  EXPECT_EQ(bad.err,
            "make: Error -- Option -c failed to change directory to \"nowhere\": no such file or directory\n");
  EXPECT_EQ(bad.status, 255);
}

}  // namespace
}  // namespace mk

/*
 * Runs real children, mostly short /bin/sh scripts, and checks how the runtime starts them, finds
 * them and reports their end. The fixture's runner starts a child, waits for it and keeps a status
 * word, which exit_code_of and termination_of then decode; a start that fails returns -1 and
 * leaves the reason in errno. The path search, the drive letters and the choice of environment are
 * told apart by giving each candidate script its own exit code. The last test takes the other
 * route, where a spawn call hands back a process id and the caller does the waiting.
 */
#include "runtime/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "runtime/error_text.h"
#include "runtime/signals.h"
#include "testsupport/test_support.h"

namespace {

namespace fs = std::filesystem;
// Mode 0750: the owner may read, write and execute, the group may read and execute. Files written
// without it serve as the ones that may not be executed.
constexpr std::filesystem::perms kExecutable = std::filesystem::perms::owner_all |
                                              std::filesystem::perms::group_read |
                                              std::filesystem::perms::group_exec;

// Control-C at the default action for the test, whatever the test runner set.
class ChildProcess : public testing::Test {
 protected:
  // Signal 2 is SIGINT. An ignored signal stays ignored across exec, so if the runner of the tests
  // ignored it, the "kill -INT $$" row would end normally instead of by interrupt. The earlier
  // handler is kept so that TearDown can put it back.
  void SetUp() override { previous_ = rt::set_signal(2, rt::signal_default()); }
  void TearDown() override { rt::set_signal(2, previous_); }
  rt::SignalHandler previous_ = nullptr;
  rt::ChildRunner runner;
};

// The same status word is decoded twice, once for the code and once for the kind of end. After a
// signal the code is the signal's number, so "kill -KILL $$" gives 9 with kEndedBySignal, and only
// the kind separates that from a plain "exit 9". An interrupt has a kind of its own.
TEST_F(ChildProcess, StatusWord) {
  struct Row {
    const char* script;
    int exit_code;
    int termination;
  };
  const Row rows[] = {
      {"exit 0", 0, rt::kNormalEnd},
      {"exit 7", 7, rt::kNormalEnd},
      {"exit 255", 255, rt::kNormalEnd},
      {"kill -INT $$", SIGINT, rt::kEndedByInterrupt},
      {"kill -KILL $$", SIGKILL, rt::kEndedBySignal},
      {"kill -TERM $$", SIGTERM, rt::kEndedBySignal},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.script);
    ASSERT_EQ(runner.start_child("/bin/sh", {"sh", "-c", row.script}), 0);
    EXPECT_EQ(rt::exit_code_of(runner.child_status()), row.exit_code);
    EXPECT_EQ(rt::termination_of(runner.child_status()), row.termination);
  }
}

TEST_F(ChildProcess, ArgumentsArriveWhole) {
  test_support::ScratchDir dir;
  std::string out = dir / "out";
  // With "sh -c script", the first word after the script becomes $0 and the rest become "$@". The
  // output path therefore travels as $0 and stays out of the counted arguments. printf repeats its
  // format for each argument, so the count and every argument end in a bar.
  std::vector<std::string> argv = {"sh", "-c", "printf '%s|' \"$#\" \"$@\" > \"$0\"", out};
  std::string expected = "";
  // The awkward words are an empty one, a space, a quote, a backslash, a glob, a variable and a
  // dash. Any joining into one command line on the way would split, drop or expand some of them.
  // With the 200 added below there are 207, so the file begins "207||two words|".
  std::vector<std::string> extra = {"", "two words", "quote\"d", "back\\slash", "*", "$HOME", "-"};
  for (int i = 0; i < 200; ++i) extra.push_back("argument-" + std::to_string(i));
  for (const auto& a : extra) expected += a + "|";
  argv.insert(argv.end(), extra.begin(), extra.end());
  ASSERT_EQ(runner.start_child("/bin/sh", argv), 0);
  EXPECT_EQ(test_support::read_file(out), std::to_string(extra.size()) + "|" + expected);
}

TEST_F(ChildProcess, EnvironmentGivenOrOwn) {
  test_support::ScopedEnv mark("RT_CHILD_MARK", "own");
  ASSERT_EQ(runner.start_child("/bin/sh", {"sh", "-c", "[ \"$RT_CHILD_MARK\" = own ]"}), 0);
  EXPECT_EQ(runner.child_status(), 0);

  // A given list replaces the environment instead of adding to it: HOME is not in the list, so the
  // child must see it as empty.
  std::vector<std::string> env = {"RT_CHILD_MARK=given", "OTHER=1"};
  ASSERT_EQ(runner.start_child("/bin/sh",
                               {"sh", "-c", "[ \"$RT_CHILD_MARK\" = given ] && [ -z \"$HOME\" ]"}, &env),
            0);
  EXPECT_EQ(runner.child_status(), 0);
}

TEST_F(ChildProcess, StartFailures) {
  test_support::ScratchDir dir;
  std::string plain = dir.write("plain", "#!/bin/sh\nexit 0\n");
  // The file may be executed but has neither a program header nor a "#!" line, so exec refuses it
  // with ENOEXEC. The runner must pass that on and not hand the file to a shell.
  std::string no_magic = dir.write("junk", "\x01\x02\x03\x04 not a program\n", kExecutable);
  struct Row {
    std::string program;
    int error;
  };
  const Row rows[] = {
      {dir / "missing", ENOENT},
      {dir / "missing/deeper", ENOENT},
      {plain + "/x", ENOTDIR},
      {plain, EACCES},
      {dir.str(), EACCES},
      {no_magic, ENOEXEC},
      {"/" + std::string(PATH_MAX + 1, 'x'), ENAMETOOLONG},
  };
  // Leaves a known status of 3 behind, which the failing starts below must not overwrite.
  ASSERT_EQ(runner.start_child("/bin/sh", {"sh", "-c", "exit 3"}), 0);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.program.substr(0, 80));
    // Cleared for each row, so that a value left by the row before cannot satisfy the check.
    errno = 0;
    EXPECT_EQ(runner.start_child(row.program, {"x"}), -1);
    EXPECT_EQ(errno, row.error);
  }
  EXPECT_EQ(rt::exit_code_of(runner.child_status()), 3) << "a failed start keeps the last status";
}

TEST_F(ChildProcess, ProgramOnADrive) {
  test_support::ScratchDir dir;
  dir.write("bin/tool", "#!/bin/sh\nexit 12\n", kExecutable);
  // The variable DRIVE_T gives the directory behind the letter t, so "t:\\bin\\tool" runs bin/tool
  // in the scratch directory. The search variant must resolve the drive as well and not look for
  // the name along PATH.
  test_support::ScopedEnv t("DRIVE_T", dir.str());
  ASSERT_EQ(runner.start_child("t:\\bin\\tool", {"tool"}), 0);
  EXPECT_EQ(rt::exit_code_of(runner.child_status()), 12);
  ASSERT_EQ(runner.start_child_on_path("t:/bin/tool", {"tool"}), 0);
  EXPECT_EQ(rt::exit_code_of(runner.child_status()), 12);
  // With no variable for the letter the start fails before any program is looked at, and errno
  // translates to the invalid drive number.
  test_support::ScopedEnv u("DRIVE_U", std::nullopt);
  EXPECT_EQ(runner.start_child("u:/bin/tool", {"tool"}), -1);
  EXPECT_EQ(rt::dos_error_number(errno), rt::kInvalidDrive);
}

// A search directory layout: which file each directory holds under the name.
struct SearchCase {
  const char* name;
  const char* path;  // directories by letter, ":"-separated
  int exit_code;     // the code of the script that must run, or -1
  int error;         // errno when nothing starts
};

// Each case turns its letters into a PATH and runs "prog" through it. Most failures let the search
// go on, and the last one decides errno: "empty:a" ends in EACCES, "a:empty" in ENOENT. ENOEXEC is
// different, as it stops the search at once, so "e:c" never reaches the good script in c.
TEST_F(ChildProcess, SearchAlongPath) {
  test_support::ScratchDir dir;
  // a: not executable; b: a directory under the name; c: executable, exit 3;
  // d: executable, exit 4; e: executable but not a program; f: names a missing
  // interpreter.
  dir.write("a/prog", "#!/bin/sh\nexit 1\n");
  // Directories normally carry execute permission too, so a search that looked at the permission
  // bits alone would settle on this one.
  fs::create_directories(dir / "b/prog");
  dir.write("c/prog", "#!/bin/sh\nexit 3\n", kExecutable);
  dir.write("d/prog", "#!/bin/sh\nexit 4\n", kExecutable);
  dir.write("e/prog", "\x01\x02 junk\n", kExecutable);
  // Exec reports a missing interpreter as ENOENT, just like a missing file, and so the search
  // moves on to the next directory.
  dir.write("f/prog", "#!/nonexistent/interpreter\n", kExecutable);
  fs::create_directories(dir / "empty");
  const SearchCase cases[] = {
      {"first executable wins", "c:d", 3, 0},
      {"non-executable passed over", "a:d", 4, 0},
      {"directory passed over", "b:c", 3, 0},
      {"missing directories passed over", "x:y:d", 4, 0},
      {"missing interpreter goes on", "f:c", 3, 0},
      {"a program that cannot run ends the search", "e:c", -1, ENOEXEC},
      {"nothing found", "x:empty", -1, ENOENT},
      {"last failure: not executable", "empty:a", -1, EACCES},
      {"last failure: not found", "a:empty", -1, ENOENT},
  };
  for (const SearchCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path;
    std::string_view letters(c.path);
    // Rebuilds the list with full paths: "x:y:d" becomes the scratch directory's x, y and d,
    // joined by colons. Entries that were never created stay in, as they are the missing
    // directories of the test.
    for (std::size_t i = 0; i < letters.size();) {
      auto colon = letters.find(':', i);
      std::string entry(letters.substr(i, colon == std::string_view::npos ? colon : colon - i));
      if (!path.empty()) path += ':';
      path += dir / entry;
      // Needed to end the loop: npos + 1 wraps round to 0, and the scan would start again from the
      // first letter.
      if (colon == std::string_view::npos) break;
      i = colon + 1;
    }
    test_support::ScopedEnv env("PATH", path);
    errno = 0;
    int rc = runner.start_child_on_path("prog", {"prog"});
    if (c.exit_code >= 0) {
      ASSERT_EQ(rc, 0);
      EXPECT_EQ(rt::exit_code_of(runner.child_status()), c.exit_code);
    } else {
      EXPECT_EQ(rc, -1);
      EXPECT_EQ(errno, c.error);
    }
  }
}

// The exit code tells which list was used: 5 for the PATH of this process, 6 for the PATH inside a
// given environment, 7 for the current directory.
TEST_F(ChildProcess, SearchListSources) {
  test_support::ScratchDir dir;
  dir.write("own/prog", "#!/bin/sh\nexit 5\n", kExecutable);
  dir.write("given/prog", "#!/bin/sh\nexit 6\n", kExecutable);
  dir.write("cwd/prog", "#!/bin/sh\nexit 7\n", kExecutable);
  test_support::ScopedCwd in(dir / "cwd");
  {
    test_support::ScopedEnv env("PATH", dir / "own");
    ASSERT_EQ(runner.start_child_on_path("prog", {"prog"}), 0);
    EXPECT_EQ(rt::exit_code_of(runner.child_status()), 5);
    std::vector<std::string> given = {"PATH=" + (dir / "given")};
    ASSERT_EQ(runner.start_child_on_path("prog", {"prog"}, &given), 0);
    EXPECT_EQ(rt::exit_code_of(runner.child_status()), 6);
    // The current directory is not searched unless the list says so.
    errno = 0;
    EXPECT_EQ(runner.start_child_on_path("prog", {"prog"}, nullptr), 0);
    EXPECT_EQ(rt::exit_code_of(runner.child_status()), 5);
  }
  {
    // The two trailing colons leave empty entries in the list, and an empty entry stands for the
    // current directory, so the script in cwd runs after the missing directory is passed over.
    test_support::ScopedEnv env("PATH", dir / "missing" + "::");
    ASSERT_EQ(runner.start_child_on_path("prog", {"prog"}), 0);
    EXPECT_EQ(rt::exit_code_of(runner.child_status()), 7);
  }
  {
    // Unset: the default list, which has the shell.
    test_support::ScopedEnv env("PATH", std::nullopt);
    ASSERT_EQ(runner.start_child_on_path("sh", {"sh", "-c", "exit 8"}), 0);
    EXPECT_EQ(rt::exit_code_of(runner.child_status()), 8);
    errno = 0;
    EXPECT_EQ(runner.start_child_on_path("prog", {"prog"}), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_STREQ(rt::error_text(rt::dos_error_number(errno)), "no such file or directory");
  }
  // A name with a slash is used as it stands.
  test_support::ScopedEnv env("PATH", dir / "own");
  // PATH points at the script that exits with 5, so a result of 7 proves that the slash bypassed
  // the search.
  ASSERT_EQ(runner.start_child_on_path("./prog", {"prog"}), 0);
  EXPECT_EQ(rt::exit_code_of(runner.child_status()), 7);
  EXPECT_EQ(runner.start_child_on_path("", {""}), -1);
  EXPECT_EQ(runner.start_child_on_path(std::string(PATH_MAX + 5, 'p'), {"p"}), -1);
}

// Global because a signal handler receives nothing but the signal number, and atomic because it is
// changed from inside the handler.
std::atomic<int> g_interrupts{0};
void count_interrupt(int) { ++g_interrupts; }

TEST_F(ChildProcess, ControlCBelongsToTheChild) {
  // The child interrupts its parent and itself, as a terminal's Control-C
  // does: the child ends, the parent's handler is not called.
  g_interrupts = 0;
  rt::set_signal(2, count_interrupt);
  // $PPID is this test process, so the first kill reaches the parent while it is still waiting
  // inside start_child. Its handler must not count that one.
  ASSERT_EQ(runner.start_child("/bin/sh", {"sh", "-c", "kill -INT $PPID; kill -INT $$; exit 0"}), 0);
  EXPECT_EQ(rt::termination_of(runner.child_status()), rt::kEndedByInterrupt);
  EXPECT_EQ(g_interrupts, 0);
  // The handler is still in place afterwards.
  ::kill(::getpid(), SIGINT);
  // A signal that a process sends to itself is delivered before kill returns when it is not
  // blocked, so the count can be read at once.
  EXPECT_EQ(g_interrupts, 1);

  // While this program ignores Control-C, so does the child.
  rt::set_signal(2, rt::signal_ignore());
  // The child inherits the ignored signal through exec, so its own kill has no effect and the
  // script goes on to exit 9.
  ASSERT_EQ(runner.start_child("/bin/sh", {"sh", "-c", "kill -INT $$; exit 9"}), 0);
  EXPECT_EQ(rt::exit_code_of(runner.child_status()), 9);
  EXPECT_EQ(rt::termination_of(runner.child_status()), rt::kNormalEnd);
}

// While SIGCHLD is ignored the system discards the status of ended children and a wait finds
// nothing to collect. start_child has to obtain the status of 6 in spite of that setting, and the
// old action is put back at the end.
TEST_F(ChildProcess, IgnoredChildSignalDoesNotLoseTheStatus) {
  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGCHLD, &ignore, &old);
  ASSERT_EQ(runner.start_child("/bin/sh", {"sh", "-c", "exit 6"}), 0);
  EXPECT_EQ(rt::exit_code_of(runner.child_status()), 6);
  sigaction(SIGCHLD, &old, nullptr);
}

}  // namespace

namespace {

TEST(SpawnChild, StartsInItsDirectoryWithItsStreamsAndIsWaitedForByTheCaller) {
  test_support::ScratchDir dir;
  fs::create_directories(dir / "sub");
  std::string out_name = dir / "out", err_name = dir / "err";
  int out = ::open(out_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int err = ::open(err_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> env = {"PATH=/usr/bin:/bin", "MARK=given"};
  rt::SpawnOptions options;
  // The options hold a pointer to the list, not a copy, so env must outlive every spawn that uses
  // them.
  options.env = &env;
  options.directory = dir / "sub";
  options.stdout_fd = out;
  options.stderr_fd = err;
  pid_t pid = rt::spawn_child_on_path("sh", {"sh", "-c", "pwd; echo $MARK >&2; exit 4"}, options);
  ASSERT_GT(pid, 0);
  int status = 0;
  // The spawn does not wait, so the child has to be collected here; only after that are both
  // output files sure to be complete.
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ::close(out);
  ::close(err);
  // waitpid yields the host's status format, which status_word converts into the form that
  // exit_code_of expects.
  EXPECT_EQ(rt::exit_code_of(rt::status_word(status)), 4);
  // The shell prints the directory with symbolic links resolved, as its environment has no PWD to
  // go by, so the expected path is made canonical too.
  EXPECT_EQ(test_support::read_file(out_name), fs::canonical(dir / "sub").string() + "\n");
  EXPECT_EQ(test_support::read_file(err_name), "given\n");

  errno = 0;
  EXPECT_EQ(rt::spawn_child_on_path("no-such-program-here", {"x"}, options), -1);
  EXPECT_EQ(errno, ENOENT);
}

}  // namespace

/*
 * Exercises the library against real shells, child processes and temporary directories. The
 * RunProgram tests check what a finished run reports: both streams, exit status, signal, time-out
 * and failure to start. The Files tests cover scratch directories, scoped changes to the working
 * directory and environment, shell quoting and the copying of a git-tracked tree, with run_shell
 * preparing the repository.
 */
#include "testsupport/test_support.h"

#include <gtest/gtest.h>
#include <signal.h>

namespace test_support {
namespace {

TEST(RunProgram, CapturesBothStreamsStatusAndInput) {
  ScratchDir dir;
  RunOptions options;
  options.directory = dir.path();
  options.input = "typed\n";
  options.environment = std::map<std::string, std::string>{{"WHO", "me"}};
  // cat returns only at end of input, so reaching the echoes also shows that standard input gets
  // closed.
  RunResult run = run_shell("cat; echo \"$WHO $PWD\"; echo oops >&2; exit 3", options);
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.out, "typed\nme " + dir.str() + "\n");
  EXPECT_EQ(run.err, "oops\n");
}

TEST(RunProgram, OutputLargerThanAPipeDoesNotBlock) {
  // Each stream exceeds a usual pipe's capacity, so a parent reading one to its end before the
  // other would deadlock with the child.
  RunResult run = run_shell("head -c 1000000 /dev/zero; head -c 300000 /dev/zero >&2");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out.size(), 1000000u);
  EXPECT_EQ(run.err.size(), 300000u);
}

TEST(RunProgram, InputLargerThanAPipeToAFilterDoesNotBlock) {
  std::string input(1000000, 'x');
  RunOptions options;
  options.input = input;
  options.timeout_seconds = 20;
  // cat writes while it is still being fed; a parent that sent all its input before reading would
  // leave both sides blocked on full pipes.
  RunResult run = run_shell("cat", options);
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.out == input);
}

TEST(RunProgram, FailuresToStartAreStatus127WithTheReason) {
  RunResult missing = run_program({"/nonexistent/program"});
  EXPECT_EQ(missing.status, 127);
  EXPECT_NE(missing.err.find("exec /nonexistent/program:"), std::string::npos) << missing.err;

  RunOptions options;
  options.directory = "/nonexistent/dir";
  RunResult bad_dir = run_program({"true"}, options);
  EXPECT_EQ(bad_dir.status, 127);
  EXPECT_NE(bad_dir.err.find("chdir /nonexistent/dir:"), std::string::npos) << bad_dir.err;
}

TEST(RunProgram, SignalsAndTimeOutsAreNotSuccess) {
  // $$ is the shell's own process id, so the shell itself dies by the signal.
  RunResult killed = run_shell("kill -TERM $$");
  EXPECT_EQ(killed.status, -1);
  EXPECT_EQ(killed.signal, SIGTERM);

  RunOptions options;
  options.timeout_seconds = 1;
  // The background sleep inherits the shell's output streams and could hold them open for 30
  // seconds if it outlived the shell.
  RunResult slow = run_shell("sleep 30 & wait", options);
  EXPECT_TRUE(slow.timed_out);
  EXPECT_EQ(slow.status, -1);
}

TEST(Files, ScratchWritesNestedFilesAndScopesRestore) {
  std::string inside;
  {
    ScratchDir dir("files");
    // The explicit length keeps the NUL and the y; built from the bare literal, the string would
    // end at "x".
    std::string name = dir.write("a/b/c.txt", std::string("x\0y", 3));
    EXPECT_EQ(read_file(name), std::string("x\0y", 3));
    inside = dir.str();
    // Locals are destroyed in reverse order, so the old working directory is back before `dir` is
    // removed.
    ScopedCwd cwd(dir.path());
    ScopedEnv env("TEST_SUPPORT_VAR", "set");
    EXPECT_EQ(std::filesystem::current_path(), dir.path());
    EXPECT_STREQ(::getenv("TEST_SUPPORT_VAR"), "set");
  }
  EXPECT_EQ(::getenv("TEST_SUPPORT_VAR"), nullptr);
  EXPECT_FALSE(std::filesystem::exists(inside));
  EXPECT_NE(std::filesystem::current_path(), inside);
  EXPECT_TRUE(have_tool("sh"));
  EXPECT_FALSE(have_tool("no-such-tool-here"));
  EXPECT_EQ(shell_quote("it's"), "'it'\\''s'");
}

TEST(Files, CopyTrackedTreeLeavesUntrackedFilesBehind) {
  if (!have_tool("git")) GTEST_SKIP() << "git is not installed";
  ScratchDir source("tracked");
  source.write("sub/kept.c", "kept\n");
  source.write("top.h", "top\n");
  RunOptions in_source;
  in_source.directory = source.path();
  ASSERT_EQ(run_shell("git init -q . && git add sub/kept.c top.h", in_source).status, 0);
  // Written after git add, so this file stays out of the index; being in the index is enough here,
  // without a commit.
  source.write("sub/built.o", "object\n");
  ScratchDir copy("copy");
  copy_tracked_tree(source.path() / "sub", copy.path() / "out");
  EXPECT_EQ(read_file(copy.path() / "out" / "kept.c"), "kept\n");
  EXPECT_FALSE(std::filesystem::exists(copy.path() / "out" / "built.o"));
  EXPECT_FALSE(std::filesystem::exists(copy.path() / "out" / "top.h"));
}

}  // namespace
}  // namespace test_support

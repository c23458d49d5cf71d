// The program as a user runs it: listings, edit scripts, options, messages
// and exit statuses.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "random_edits.h"
#include "testsupport/test_support.h"

namespace {

using chgscan_test::random_bytes;
using test_support::RunResult;
using test_support::ScratchDir;


const std::string kUsage = "Usage: chgscan [-n] [-c[n]] [-C n] infile1 infile2\n";

// Runs a program in `dir`; `shell_prefix`, when given, is a shell command
// run first in the same shell (e.g. "ulimit -v 6000").
RunResult run_in(const ScratchDir& dir, const std::vector<std::string>& args, const std::string& shell_prefix = {}) {
  test_support::RunOptions options;
  options.directory = dir.path();
  if (shell_prefix.empty()) return test_support::run_program(args, options);
  std::string line = shell_prefix + "; exec";
  for (const std::string& word : args) line += " " + test_support::shell_quote(word);
  return test_support::run_shell(line, options);
}

// Runs chgscan in `dir` on the files "a" and "b" holding the given bytes.
RunResult compare(const ScratchDir& dir, const std::string& a, const std::string& b,
                  std::vector<std::string> options = {}) {
  dir.write("a", a);
  dir.write("b", b);
  options.insert(options.begin(), TOOL_PATH);
  options.push_back("a");
  options.push_back("b");
  return run_in(dir, options);
}

std::string with_byte(std::string text, std::size_t position, char byte) {
  text.at(position - 1) = byte;
  return text;
}

TEST(ChgscanCommand, EqualInputsWriteNothing) {
  ScratchDir dir;
  std::string text = random_bytes(5000, 1);
  struct Row {
    std::string a;
    std::vector<std::string> options;
  };
  const Row rows[] = {{"", {}}, {"", {"-n"}}, {"", {"-c"}}, {text, {}}, {text, {"-n"}}, {text, {"-C", "9"}}};
  for (const Row& row : rows) {
    RunResult r = compare(dir, row.a, row.a, row.options);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
  }
}

// Files long enough that the equal stretches are compared by two threads at
// once: every change is still found, in order, at its place.
TEST(ChgscanCommand, ChangesFarApartInLargeFiles) {
  ScratchDir dir;
  const std::size_t size = 24 << 20;
  const std::string a = random_bytes(size, 5);
  struct Row {
    std::vector<std::size_t> positions;  // 1-based
    std::string headers;
  } rows[] = {
      {{}, ""},
      {{20000000}, "20000000c20000000\n"},
      {{3000000, 9000000, 23000000}, "3000000c3000000\n9000000c9000000\n23000000c23000000\n"},
      {{size}, std::to_string(size) + "c" + std::to_string(size) + "\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.headers);
    std::string b = a;
    for (std::size_t p : row.positions) b[p - 1] = static_cast<char>(b[p - 1] ^ 0x41);
    RunResult r = compare(dir, a, b);
    std::string headers;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);)
      if (!line.empty() && line[0] >= '0' && line[0] <= '9') headers += line + "\n";
    EXPECT_EQ(headers, row.headers);
    EXPECT_EQ(r.status, row.positions.empty() ? 0 : 1);
    EXPECT_EQ(r.err, "");
  }
}

TEST(ChgscanCommand, ChangesAtTheEndOfTheFiles) {
  ScratchDir dir;
  struct Row {
    std::string a, b;
    std::vector<std::string> options;
    std::string out;
  };
  const Row rows[] = {
      {"", "xyz", {}, "1a1,3\n> xyz\n"},
      {"", "xyz", {"-n"}, "a0 3\nxyz\n"},
      {"abc", "abcdef", {}, "4a4,6\n> def\n"},  // a prefix of the second file
      {"abc", "abcdef", {"-n"}, "a3 3\ndef\n"},
      {"abcdef", "abc", {}, "4,6d4\n< def\n"},
      {"abcdef", "abc", {"-n"}, "d4 3\n"},
      {"abc", "abcd", {}, "4a4\n> d\n"},
      {"abcd", "abc", {}, "4d4\n< d\n"},
      {"ab", "aXY", {}, "2c2,3\n< b\n---\n> XY\n"},
      {"ab", "aXY", {"-n"}, "d2 1\na2 2\nXY\n"},
      {"x", "xa\nb", {}, "2a2,4\n> a\n> b\n"},   // a newline byte starts a new line
      {"x", "xa\n", {}, "2a2,3\n> a\n"},         // ... and ends the run without another
      {"x", "xa\n", {"-n"}, "a1 2\na\n\n"},
      {"\r", "\xC8", {}, "1c1\n< \\015\n---\n> \\310\n"},
      {std::string("\0\x7f", 2), "\x1f\xff", {}, "1,2c1,2\n< \\000\\177\n---\n> \\037\\377\n"},
      {"\r", "\xC8", {"-n"}, "d1 1\na1 1\n\xC8\n"},
      // With context an insertion at the end is listed as a change.
      {"abc", "abcdef", {"-c"}, "1,3c1,6\n< abc\n---\n> abcdef\n"},
      {"abc", "abc", {"-c"}, ""},
  };
  for (const Row& row : rows) {
    RunResult r = compare(dir, row.a, row.b, row.options);
    EXPECT_EQ(r.out, row.out) << row.a << " / " << row.b;
    EXPECT_EQ(r.status, row.out.empty() ? 0 : 1);
    EXPECT_EQ(r.err, "");
  }
}

TEST(ChgscanCommand, ChangesInTheMiddle) {
  ScratchDir dir;
  std::string a = random_bytes(2000, 2, true);
  auto b_changed_at = [&](std::size_t position) { return with_byte(a, position, '#'); };
  std::string inserted = a.substr(0, 1000) + "0123456789abcde" + a.substr(1000);
  std::string deleted = a.substr(0, 1000) + a.substr(1100);
  struct Row {
    std::string b;
    std::vector<std::string> options;
    std::string out;
  };
  const Row rows[] = {
      {b_changed_at(500), {}, "500c500\n< " + a.substr(499, 1) + "\n---\n> #\n"},
      {b_changed_at(500), {"-n"}, "d500 1\na500 1\n#\n"},
      {inserted, {}, "1001a1001,1015\n> 0123456789abcde\n"},
      {inserted, {"-n"}, "a1000 15\n0123456789abcde\n"},
      {deleted, {}, "1001,1100d1001\n< " + a.substr(1000, 100) + "\n"},
      {deleted, {"-n"}, "d1001 100\n"},
      // Fewer than 326 bytes after the mismatch: everything from there on
      // is one change.
      {b_changed_at(1900), {}, "1900,2000c1900,2000\n< " + a.substr(1899) + "\n---\n> #" + a.substr(1900) + "\n"},
  };
  for (std::size_t n = 0; n < std::size(rows); ++n) {
    const Row& row = rows[n];
    RunResult r = compare(dir, a, row.b, row.options);
    EXPECT_EQ(r.out, row.out) << "row " << n;
    EXPECT_EQ(r.status, 1);
  }

  // Escapes inside a change found by the windows.
  RunResult r = compare(dir, with_byte(a, 500, '\r'), with_byte(a, 500, '\xC8'));
  EXPECT_EQ(r.out, "500c500\n< \\015\n---\n> \\310\n");
}

TEST(ChgscanCommand, Context) {
  ScratchDir dir;
  std::string a = random_bytes(2000, 3, true);
  std::string at100 = with_byte(a, 100, '#');
  std::string at2 = with_byte(a, 2, '#');
  auto listing = [](const std::string& header, const std::string& x, const std::string& y) {
    return header + "\n< " + x + "\n---\n> " + y + "\n";
  };
  std::string change100 = listing("97,103c97,103", a.substr(96, 7), at100.substr(96, 7));
  struct Row {
    std::string b;
    std::vector<std::string> options;
    std::string out;
  };
  const Row rows[] = {
      {at100, {"-c3"}, change100},
      {at100, {"-c"}, change100},
      {at100, {"-C", "3"}, change100},
      {at100, {"-C", "0"}, listing("100c100", a.substr(99, 1), "#")},
      {at100, {"-c3", "-C", "0"}, listing("100c100", a.substr(99, 1), "#")},
      {at100, {"-nc2"}, "d98 5\na102 5\n" + at100.substr(97, 5) + "\n"},
      {at2, {"-c3"}, listing("1,3c1,3", a.substr(0, 3), at2.substr(0, 3))},
      // Changes closer than twice the width are reported separately, overlapping.
      {with_byte(at100, 106, '#'), {"-c3"},
       change100 + listing("103,109c103,109", a.substr(102, 7), with_byte(at100, 106, '#').substr(102, 7))},
      // At the start there is no context to give: a bare insertion or deletion.
      {"#" + a, {"-C", "40"}, "1a1\n> #\n"},
      {a.substr(1), {"-c3"}, "1d1\n< " + a.substr(0, 1) + "\n"},
      // A width beyond the end of the files stops at the end.
      {with_byte(a, 1500, '#'), {"-C", "1000"},
       listing("500,2000c500,2000", a.substr(499), with_byte(a, 1500, '#').substr(499))},
  };
  for (std::size_t n = 0; n < std::size(rows); ++n) {
    RunResult r = compare(dir, a, rows[n].b, rows[n].options);
    EXPECT_EQ(r.out, rows[n].out) << "row " << n;
    EXPECT_EQ(r.status, 1);
  }
}

TEST(ChgscanCommand, InsertionLongerThanTheSecondWindowGrowsToTheEnd) {
  ScratchDir dir;
  std::string a = random_bytes(2000, 4, true);
  std::string b = a.substr(0, 1000) + std::string(30, '#') + a.substr(1000);
  RunResult r = compare(dir, a, b);
  EXPECT_EQ(r.out, "1001,2000c1001,2030\n< " + a.substr(1000) + "\n---\n> " + b.substr(1000) + "\n");
  EXPECT_EQ(r.status, 1);
}

TEST(ChgscanCommand, LongListingLinesAreBroken) {
  ScratchDir dir;
  std::string escaped;
  for (int n = 0; n < 511; ++n) escaped += "\\001";
  std::string rest;
  for (int n = 0; n < 89; ++n) rest += "\\001";
  RunResult r = compare(dir, "x", "x" + std::string(600, '\1'));
  EXPECT_EQ(r.out, "2a2,601\n> " + escaped + "\n" + rest + "\n");

  r = compare(dir, "x", "x" + std::string(3000, 'a'));
  EXPECT_EQ(r.out, "2a2,3001\n> " + std::string(2042, 'a') + "\n" + std::string(958, 'a') + "\n");

  // The script carries the bytes unbroken.
  r = compare(dir, "x", "x" + std::string(3000, 'a'), {"-n"});
  EXPECT_EQ(r.out, "a1 3000\n" + std::string(3000, 'a') + "\n");
}

TEST(ChgscanCommand, OperandsThatLookLikeOptions) {
  ScratchDir dir;
  dir.write("-", "abc");
  dir.write("-n", "abd");
  RunResult r = run_in(dir, {TOOL_PATH, "-", "-n"});
  EXPECT_EQ(r.out, "3c3\n< c\n---\n> d\n");
  EXPECT_EQ(r.status, 1);
  r = run_in(dir, {TOOL_PATH, "--", "-n", "-"});
  EXPECT_EQ(r.out, "3c3\n< d\n---\n> c\n");
  EXPECT_EQ(r.status, 1);
}

TEST(ChgscanCommand, UsageErrors) {
  ScratchDir dir;
  dir.write("a", "x");
  struct Row {
    std::vector<std::string> args;
    std::string err;
  };
  const Row rows[] = {
      {{"-x", "a", "a"}, "chgscan: option -x unknown\n"},
      {{"-C", "a", "a"}, "chgscan: missing number after -C\n"},
      {{"-C"}, "chgscan: missing number after -C\n"},
      {{"a"}, "chgscan: wrong number of arguments\n"},
      {{"a", "a", "a"}, "chgscan: wrong number of arguments\n"},
  };
  for (const Row& row : rows) {
    auto args = row.args;
    args.insert(args.begin(), TOOL_PATH);
    RunResult r = run_in(dir, args);
    EXPECT_EQ(r.err, row.err + kUsage);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 2);
  }

  // Messages carry the invoked name: base name, lower case, no extension;
  // the usage line keeps the program's own name.
  std::filesystem::create_symlink(TOOL_PATH, dir.path() / "Tools.CHGSCAN.EXE");
  RunResult r = run_in(dir, {(dir.path() / "Tools.CHGSCAN.EXE").string(), "a"});
  EXPECT_EQ(r.err, "tools.chgscan: wrong number of arguments\n" + kUsage);
  EXPECT_EQ(r.status, 2);
}

TEST(ChgscanCommand, InputsThatCannotBeRead) {
  ScratchDir dir;
  dir.write("a", "some bytes");
  std::filesystem::create_directory(dir.path() / "dir");
  ASSERT_EQ(mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
  struct Row {
    std::string first, second, err;
  };
  std::vector<Row> rows = {
      {"nope", "a", "chgscan: input file \"nope\": no such file or directory\n"},
      {"nope", "gone", "chgscan: input file \"nope\": no such file or directory\n"},
      {"a", "gone", "chgscan: input file \"gone\": no such file or directory\n"},
      {"a/x", "a", "chgscan: input file \"a/x\": not a directory or path not found\n"},
      {"dir", "a", "chgscan: input file \"dir\": access denied\n"},
      {"a", "dir", "chgscan: input file \"dir\": access denied\n"},
      {"fifo", "a", "chgscan: input file \"fifo\": Illegal seek\n"},
      {"q:/a", "a", "chgscan: input file \"q:/a\": invalid drive specified\n"},
      // Opens, but reading fails (the unmapped first page of the process).
      {"/proc/self/mem", "a", "chgscan: input file \"/proc/self/mem\": general failure\n"},
  };
  // Permissions do not stop root, so this row runs only for other users.
  if (geteuid() != 0) {
    std::string locked = dir.write("locked", "x");
    chmod(locked.c_str(), 0);
    rows.push_back({"locked", "a", "chgscan: input file \"locked\": access denied\n"});
  }
  for (const Row& row : rows) {
    RunResult r = run_in(dir, {TOOL_PATH, row.first, row.second});
    EXPECT_EQ(r.err, row.err);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 2);
  }
}

TEST(ChgscanCommand, FailingOutputIsReported) {
  ScratchDir dir;
  dir.write("a", "abc");
  dir.write("b", "abd");
  RunResult r = run_in(dir, {TOOL_PATH, "a", "b"}, "exec >/dev/full");
  EXPECT_EQ(r.err, "chgscan: standard output: no space left on device\n");
  EXPECT_EQ(r.status, 2);
}

// Output far larger than the pipe it goes to: a reader that stops early
// ends the program by the signal, or, with the signal ignored, by the
// error report; a full device fails the first write. What the reader took
// is the start of the listing.
TEST(ChgscanCommand, LargeOutputThatCannotBeWritten) {
  ScratchDir dir;
  dir.write("a", random_bytes(2 << 20, 23));
  dir.write("b", random_bytes(2 << 20, 24));
  const std::string tool = test_support::shell_quote(TOOL_PATH);
  test_support::RunOptions options;
  options.directory = dir.path();
  RunResult whole = run_in(dir, {TOOL_PATH, "a", "b"});
  ASSERT_EQ(whole.status, 1);
  ASSERT_GT(whole.out.size(), std::size_t{8} << 20);

  struct Row {
    std::string before;  // shell commands run first
    std::size_t read;    // bytes the reader takes before it ends
    std::string status, err;
  } rows[] = {
      {"", 1000, "141", ""},
      {"", 3 << 20, "141", ""},  // after the pipe was widened
      {"trap '' PIPE", 1000, "2", "chgscan: standard output: Broken pipe\n"},
      {"trap '' PIPE", 3 << 20, "2", "chgscan: standard output: Broken pipe\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.before + " " + std::to_string(row.read));
    RunResult r = test_support::run_shell(
        (row.before.empty() ? "" : row.before + "; ") + "{ " + tool + " a b; echo $? >status; } | head -c " +
            std::to_string(row.read),
        options);
    EXPECT_EQ(r.out, whole.out.substr(0, row.read));
    EXPECT_EQ(r.err, row.err);
    EXPECT_EQ(test_support::read_file(dir / "status"), row.status + "\n");
  }

  RunResult r = run_in(dir, {TOOL_PATH, "a", "b"}, "exec >/dev/full");
  EXPECT_EQ(r.err, "chgscan: standard output: no space left on device\n");
  EXPECT_EQ(r.status, 2);
}

// Files whose reported size is not their length are listed as they read:
// the kernel's files report 0 bytes (proc) or a page (sys), whatever they
// hold.
TEST(ChgscanCommand, FilesWhoseSizeIsNotTheirLength) {
  ScratchDir dir;
  dir.write("empty", "");
  for (const char* name : {"/proc/version", "/sys/devices/system/cpu/online"}) {
    SCOPED_TRACE(name);
    if (!std::filesystem::exists(name)) continue;  // no sysfs in this container
    const std::string text = test_support::read_file(name);
    ASSERT_FALSE(text.empty());
    ASSERT_NE(std::filesystem::file_size(name), text.size());
    ASSERT_EQ(text.find('\n'), text.size() - 1);
    const std::string range = text.size() == 1 ? "1" : "1," + std::to_string(text.size());
    RunResult r = run_in(dir, {TOOL_PATH, name, "empty"});
    EXPECT_EQ(r.out, range + "d1\n< " + text);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 1);
    r = run_in(dir, {TOOL_PATH, "-C", "5", "empty", name});
    EXPECT_EQ(r.out, "1a" + range + "\n> " + text);
    EXPECT_EQ(r.status, 1);
  }
}

TEST(ChgscanCommand, FileThatShrinksWhileBeingRead) {
  ScratchDir dir;
  // Inputs that never agree: everything is one change whose bytes are read
  // back from the start of both files, a buffer at a time. The program is
  // held by the full pipe while the first file is cut short.
  std::string a = dir.write("a", random_bytes(6 << 20, 21));
  std::string b = dir.write("b", random_bytes(6 << 20, 22));
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  std::string err_name = (dir.path() / "err").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addopen(&actions, 2, err_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::string tool = TOOL_PATH;
  std::vector<char*> argv = {tool.data(), a.data(), b.data(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);

  char chunk[65536];
  std::string head;
  while (head.size() < 4096) {
    ssize_t got = read(out[0], chunk, sizeof chunk);
    ASSERT_GT(got, 0);
    head.append(chunk, static_cast<std::size_t>(got));
  }
  std::filesystem::resize_file(a, 1000);
  while (read(out[0], chunk, sizeof chunk) > 0) {
  }
  close(out[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_EQ(head.substr(0, 22), "1,6291456c1,6291456\n< ");
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_EQ(test_support::read_file(err_name), "chgscan: input file \"" + a + "\": file shrank while being read\n");
}

TEST(ChgscanCommand, NoMemoryForTheBuffers) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizer's own reservations do not run under an address-space limit";
#else
  ScratchDir dir;
  dir.write("a", "x");
  // Address-space limits from too small to start at all to enough: somewhere
  // between, the program starts but its buffers cannot be had. A program
  // linked whole needs far less to start than one that maps shared libraries.
  int refused = 0;
  for (int limit = 500; limit <= 16000; limit += 100) {
    RunResult r = run_in(dir, {TOOL_PATH, "a", "a"}, "ulimit -v " + std::to_string(limit));
    if (r.status == 127 && r.err.find("error while loading shared libraries") != std::string::npos) continue;
    if (r.status == -1 && r.err.empty()) continue;  // killed while it was being set up
    if (r.status == 0 && r.err.empty()) continue;
    EXPECT_EQ(r.err, "chgscan: Insufficient memory for operation\nchgscan aborted\n") << limit;
    EXPECT_EQ(r.status, 1) << limit;
    ++refused;
  }
  EXPECT_GT(refused, 0);
#endif
}

}  // namespace

namespace {

// Scattered single-byte changes that are far enough apart to be found one by
// one must be exactly the bytes that cmp -l lists.
TEST(ChgscanCommand, AgreesWithCmpOnScatteredByteChanges) {
  ScratchDir dir;
  std::string a = random_bytes(100000, 31);
  std::string b = a;
  std::mt19937 generator(32);
  for (std::size_t at = 1 + generator() % 50; at < a.size() - 400; at += 8 + generator() % 300)
    b[at] = static_cast<char>(b[at] ^ (1 + generator() % 255));
  dir.write("a", a);
  dir.write("b", b);

  RunResult ours = run_in(dir, {TOOL_PATH, "-n", "a", "b"});
  ASSERT_EQ(ours.status, 1);
  std::ostringstream expected_lines;
  std::istringstream script(ours.out);
  std::string deletion, addition;
  while (std::getline(script, deletion) && std::getline(script, addition)) {
    std::size_t position = 0, count = 0, after = 0, added = 0;
    ASSERT_EQ(std::sscanf(deletion.c_str(), "d%zu %zu", &position, &count), 2) << deletion;
    ASSERT_EQ(std::sscanf(addition.c_str(), "a%zu %zu", &after, &added), 2) << addition;
    ASSERT_EQ(count, 1u);
    ASSERT_EQ(added, 1u);
    ASSERT_EQ(after, position);
    char bytes[2];
    ASSERT_TRUE(script.read(bytes, 2));
    expected_lines << position << " " << std::oct << (a[position - 1] & 0xFF) << " "
                   << (bytes[0] & 0xFF) << std::dec << "\n";
  }

  RunResult theirs = run_in(dir, {"/usr/bin/cmp", "-l", "a", "b"});
  ASSERT_EQ(theirs.status, 1);
  // cmp pads its columns; compare the fields.
  std::istringstream cmp_out(theirs.out);
  std::ostringstream cmp_lines;
  std::string offset, old_byte, new_byte;
  while (cmp_out >> offset >> old_byte >> new_byte) cmp_lines << offset << " " << old_byte << " " << new_byte << "\n";
  EXPECT_EQ(expected_lines.str(), cmp_lines.str());
}

}  // namespace

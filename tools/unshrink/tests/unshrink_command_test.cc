// The built program, run as a user would run it, on files made by the
// system's own compressors.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/test_support.h"

namespace {

namespace fs = std::filesystem;

using test_support::read_file;
using test_support::RunResult;
using test_support::write_file;

// The generator's seed is fixed, so a given size yields the same bytes in each run, and a shorter
// text is a prefix of a longer one. Tests can thus call it twice and compare.
std::string text(std::size_t size) {
  std::mt19937 gen(11);
  static const char* words[] = {"alpha", "beta", "gamma", "delta", "\n", "epsilon"};
  std::string s;
  while (s.size() < size) s += std::string(words[gen() % 6]) + " ";
  // The loop stops at or past the size, usually in the middle of a word, so the surplus is cut to
  // hit the length exactly.
  s.resize(size);
  return s;
}

class UnshrinkCommand : public ::testing::Test {
 protected:
  fs::path path(const std::string& name) const { return dir_.path() / name; }

  // Commands start in the scratch directory, which lets the tests pass bare file names and match
  // messages that quote them.
  test_support::RunOptions here() const {
    test_support::RunOptions options;
    options.directory = dir_.path();
    return options;
  }

  // For preparation steps that have to succeed. ASSERT_EQ needs a void function and leaves just
  // this helper, so the calling test carries on after a failure.
  void shell(const std::string& command) {
    RunResult r = test_support::run_shell(command, here());
    ASSERT_EQ(r.status, 0) << command << ": " << r.err;
  }

  // Runs `program args` in the scratch directory; `before` goes in front
  // (for ulimit), `input` names a file for standard input.
  RunResult run(const std::string& args, const std::string& input = "/dev/null",
                const std::string& program = UNSHRINK_PATH, const std::string& before = "") {
    // Only the program path is quoted: args is split by the shell, input must be a plain name, and
    // before has to bring its own separator, as in "ulimit -f 1000; ".
    return test_support::run_shell(before + test_support::shell_quote(program) + " " + args + " < " + input, here());
  }

  // Names of temporary files left in the directory.
  std::vector<std::string> leftovers() const {
    std::vector<std::string> names;
    // rfind with position 0 is a starts-with test. The prefix repeats Expander::kTempPrefix and
    // must change with it, or the checks for leftovers would pass without seeing anything.
    for (const auto& e : fs::directory_iterator(dir_.path()))
      if (e.path().filename().string().rfind("cm$", 0) == 0) names.push_back(e.path().filename().string());
    return names;
  }

  // GoogleTest constructs the fixture anew for each test, so no two tests share this object.
  test_support::ScratchDir dir_{"unshrink-test"};
};

TEST_F(UnshrinkCommand, ExpandsInPlaceKeepingModeAndTimes) {
  std::string data = text(300000);
  write_file(path("plain"), data);
  // The two modes differ from each other and from the usual 0600 and 0644 of new files, so a mode
  // that was not carried over shows up.
  shell("gzip -9 -c plain > doc && compress -f -c -b 16 plain > lzw && chmod 604 doc && chmod 640 lzw");
  // Comes after the files are written, since writing would set the time again. Both get the same
  // stamp, which is why a stat of doc alone serves for the comparison with either file.
  shell("touch -d '2021-03-04 05:06:07.123456789' doc lzw");
  struct stat before {};
  ASSERT_EQ(stat(path("doc").c_str(), &before), 0);

  RunResult r = run("-v doc lzw");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "uncompressed doc ...\nuncompressed lzw ...\n");
  EXPECT_EQ(r.out, "");
  for (const char* name : {"doc", "lzw"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(read_file(path(name)) == data);
    struct stat after {};
    ASSERT_EQ(stat(path(name).c_str(), &after), 0);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  }
  struct stat doc {}, lzw {};
  stat(path("doc").c_str(), &doc);
  stat(path("lzw").c_str(), &lzw);
  EXPECT_EQ(doc.st_mode & 0777, 0604u);
  EXPECT_EQ(lzw.st_mode & 0777, 0640u);
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(UnshrinkCommand, StandardOutputModesLeaveTheFileAlone) {
  write_file(path("plain"), "to standard output\n");
  // UNSHRINK_PATH is a string literal joined at compile time. The link has capitals and an
  // extension to exercise how the invoked name selects standard output.
  shell("gzip -c plain > f.gz && ln -s '" UNSHRINK_PATH "' Unshrinkout.exe");
  std::string compressed = read_file(path("f.gz"));
  struct Row {
    const char* name;
    std::string program, args, input;
  } rows[] = {{"-c", UNSHRINK_PATH, "-c f.gz", "/dev/null"},
              {"unshrinkout", fs::path(UNSHRINK_PATH).parent_path() / "unshrinkout", "f.gz", "/dev/null"},
              {"name lower-cased, extension dropped", "./Unshrinkout.exe", "f.gz", "/dev/null"},
              {"filter", UNSHRINK_PATH, "", "f.gz"},
              {"operand -", UNSHRINK_PATH, "-d -", "f.gz"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RunResult r = run(row.args, row.input, row.program);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "to standard output\n");
    EXPECT_EQ(r.err, "");
    // The rows share f.gz, so a run that replaced it would also spoil the rows after it.
    EXPECT_TRUE(read_file(path("f.gz")) == compressed);
  }
}

// Many members are decoded ahead on other threads when they come from a
// file; the output is that of the members one after the other however the
// file is named.
TEST_F(UnshrinkCommand, ManyMembersExpandInOrder) {
  write_file(path("page"), text(3000));
  // The pages are identical, so the "member N" line in front of each is what reveals a swapped
  // order. Levels cycle through 1 to 9, and gzip's own output is the reference. The copy is needed
  // because the last run overwrites its operand.
  shell("for i in $(seq 1 400); do echo \"member $i\" | cat - page | gzip -$((i % 9 + 1)); done > many.gz"
        " && gzip -dc many.gz > expected && cp many.gz in-place.gz");
  std::string expected = read_file(path("expected"));
  // 400 pages of 3000 bytes plus their number lines make 1204292 bytes. A smaller result means the
  // preparation went wrong, and comparing against it would prove little.
  ASSERT_GT(expected.size(), 1000000u);
  for (auto [args, input] : {std::pair<std::string, std::string>{"-c many.gz", "/dev/null"}, {"", "many.gz"}}) {
    SCOPED_TRACE(args + " < " + input);
    RunResult r = run(args, input);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(r.out == expected);
  }
  EXPECT_EQ(run("in-place.gz").status, 0);
  EXPECT_TRUE(read_file(path("in-place.gz")) == expected);
}

// From a pipe the members are expanded as they arrive: the output of those
// already written comes out (in the program's 128 KB writes) while the
// writer still holds the pipe open.
TEST_F(UnshrinkCommand, MembersFromAPipeAreNotHeldBackForMore) {
  write_file(path("page"), text(150000));
  shell("for i in 1 2 3; do gzip -c page; done > three.gz && cat page page page > expected");
  // The group keeps the pipe open after cat ends, because read waits until something is written to
  // go. The loop polls for up to about 30 seconds until 262144 bytes, two full 131072-byte writes
  // out of 450000, have arrived. The size is taken before go is released; only then can the
  // program see the end of its input, and wait return.
  RunResult r = test_support::run_shell(
      "mkfifo in go || exit 2; { cat three.gz; read x < go; } > in & " + test_support::shell_quote(UNSHRINK_PATH) +
          " < in > out & n=0; size() { stat -c %s out 2>/dev/null || echo 0; };"
          " while [ $n -lt 600 ] && [ $(size) -lt 262144 ]; do sleep 0.05; n=$((n + 1)); done;"
          " early=$(size); echo > go; wait; [ $early -ge 262144 ] && cmp -s out expected",
      here());
  EXPECT_EQ(r.status, 0) << "the output did not come while the pipe was open";
}

TEST_F(UnshrinkCommand, FilesThatAreNotHandledAndTheProgramGoesOn) {
  write_file(path("plain"), "not compressed\n");
  write_file(path("ok"), "fine\n");
  // The file linked has three names, hence "2 other links". Nothing writes to pipe, so an ordinary
  // blocking open for reading would hang the run.
  shell("gzip ok && mkdir dir && cp plain linked && ln linked l2 && ln linked l3 && mkfifo pipe");
  // The good file stands last: its expansion shows that the earlier failures did not stop the
  // program, while the exit status still reports them.
  RunResult r = run("plain dir linked missing pipe ok.gz");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "unshrink: plain: not in compressed format\n"
            "unshrink: dir not a regular file: unchanged\n"
            "unshrink: linked has 2 other links: unchanged\n"
            "unshrink: missing: no such file or directory\n"
            "unshrink: pipe not a regular file: unchanged\n");
  EXPECT_EQ(read_file(path("plain")), "not compressed\n");
  EXPECT_EQ(read_file(path("ok.gz")), "fine\n");
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(UnshrinkCommand, DecompressionErrorsEndTheProgramAndKeepTheOriginal) {
  write_file(path("plain"), text(100000));
  // The text must compress to more than 5000 bytes, because truncate would pad a shorter file with
  // zeros instead of cutting it.
  shell("gzip -c plain > crc.gz && gzip -c plain > cut.gz && truncate -s 5000 cut.gz && gzip -c plain > next.gz");
  std::string crc = read_file(path("crc.gz"));
  // A gzip trailer is four bytes of CRC and four of length, so the sixth byte from the end lies in
  // the CRC. The exclusive or is certain to change it, and the compressed data stays intact.
  crc[crc.size() - 6] ^= 0x40;
  write_file(path("crc.gz"), crc);
  // LZW with a code (300) above the next free code (258).
  write_file(path("bad.Z"), std::string("\x1f\x9d\x90\x61\x82\x95\x04", 7));
  // The low five bits of the third byte give the largest code width: 0x91 & 0x1F is 17. The
  // explicit length keeps the zero byte, where a C string would end.
  write_file(path("wide.Z"), std::string("\x1f\x9d\x91\x61\x00", 5));
  std::string next = read_file(path("next.gz"));
  struct Row {
    const char* file;
    const char* message;
  } rows[] = {{"crc.gz", "unshrink: crc.gz: compressed file is corrupt\n"},
              {"cut.gz", "unshrink: cut.gz: unexpected end of file\n"},
              {"bad.Z", "unshrink: bad.Z: compressed file is corrupt\n"},
              {"wide.Z", "unshrink: wide.Z: compressed with 17 bits, can only handle 16 bits\n"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    std::string original = read_file(path(row.file));
    RunResult r = run(std::string(row.file) + " next.gz");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, row.message);
    EXPECT_TRUE(read_file(path(row.file)) == original);
    EXPECT_TRUE(read_file(path("next.gz")) == next);  // not reached
    EXPECT_TRUE(leftovers().empty());
  }
}

TEST_F(UnshrinkCommand, Options) {
  write_file(path("empty"), "");
  shell("gzip empty");
  // Standard input is an empty file's gzip member, so the run also covers expanding to nothing.
  // The version is expected once although the option is given twice.
  RunResult twice = run("-V -V", "empty.gz");
  EXPECT_EQ(twice.err, "unshrink version 2.4\n");
  EXPECT_EQ(twice.status, 0);
  RunResult bad = run("-x f");
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err, std::string(UNSHRINK_PATH) + ": Unknown option -x\nUsage: unshrink [-cfvDV] [file]\n");
  write_file(path("plain"), "forced\n");
  shell("gzip plain");
  RunResult forced = run("-f -d plain.gz");
  EXPECT_EQ(forced.status, 0);
  EXPECT_EQ(read_file(path("plain.gz")), "forced\n");
}

TEST_F(UnshrinkCommand, LineListMode) {
  // The second record takes 2 characters of "apple" and adds "ricot", giving "apricot". The third
  // would give "aprly" but has no newline, so it is missing from the expected output.
  write_file(path("list"), std::string("\0apple\n\2ricot\n\3ly", 17));
  // The first record asks for one character of a previous line when there is none, which makes the
  // count invalid.
  write_file(path("bad"), std::string("\1apple\n", 7));
  shell("gzip list && gzip bad");
  RunResult r = run("-D -c list.gz");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "apple\napricot\n");
  RunResult in_place = run("-D list.gz");
  EXPECT_EQ(in_place.status, 0);
  EXPECT_EQ(read_file(path("list.gz")), "apple\napricot\n");
  std::string original = read_file(path("bad.gz"));
  RunResult refused = run("-D bad.gz");
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "unshrink: file \"bad.gz\": Incorrect format for -D option\n");
  EXPECT_TRUE(read_file(path("bad.gz")) == original);
  EXPECT_TRUE(leftovers().empty());
}

// A write that fails half-way (here at the file-size limit) leaves the
// compressed file as it was and no temporary file.
TEST_F(UnshrinkCommand, WriteFailureKeepsTheOriginal) {
  write_file(path("plain"), text(2000000));
  shell("gzip -c plain > big.gz");
  std::string original = read_file(path("big.gz"));
  // The shell counts the limit in blocks of 512 or 1024 bytes, so it falls at 512000 or 1024000
  // bytes, below the 2000000 to be written either way. The program inherits it from the shell.
  RunResult r = run("big.gz", "/dev/null", UNSHRINK_PATH, "ulimit -f 1000; ");
  EXPECT_EQ(r.status, 1);
  // Just the start is compared, since the rest of the temporary name varies.
  EXPECT_EQ(r.err.rfind("unshrink: output file \"./cm$", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("File too large"), std::string::npos) << r.err;
  EXPECT_TRUE(read_file(path("big.gz")) == original);
  EXPECT_TRUE(leftovers().empty());
}

// A gzip member that expands to `size` bytes of 'a': one fixed-code block of
// a literal and matches of 258 at distance 1. Its trailer is left wrong:
// the test stops the program long before the end.
std::string long_member(std::uint64_t size) {
  std::string out = std::string("\x1f\x8b\x08\0\0\0\0\0\0\3", 10);
  std::uint64_t acc = 0;
  unsigned count = 0;
  // Deflate fills each byte from its least significant bit. At most 7 bits wait between calls, so
  // the accumulator has ample room.
  auto put = [&](std::uint32_t value, unsigned bits) {
    acc |= static_cast<std::uint64_t>(value) << count;
    count += bits;
    while (count >= 8) {
      out += static_cast<char>(acc & 0xFF);
      acc >>= 8;
      count -= 8;
    }
  };
  // Huffman codewords go in from their most significant bit, the reverse of other fields, so they
  // are fed bit by bit.
  auto put_code = [&](std::uint32_t code, unsigned length) {
    for (unsigned i = length; i-- > 0;) put((code >> i) & 1, 1);
  };
  put(1, 1);  // final
  put(1, 2);  // fixed code
  put_code(0x30 + 'a', 8);
  // Length symbol 285 (258 bytes, codeword 11000101) and distance code 0,
  // put least significant bit first in one go.
  const std::uint32_t match = 0xA3;
  // Whole matches only, so the output can end up to 257 bytes short: a size of 600 gives 1 + 2 *
  // 258 = 517 bytes.
  for (std::uint64_t done = 1; done + 258 <= size; done += 258) put(match, 13);
  put_code(0, 7);  // end of block
  // Seven more zero bits push out a partly filled last byte. If none was pending they stay in the
  // accumulator and are dropped.
  put(0, 7);
  out += std::string(8, '\0');
  return out;
}

TEST_F(UnshrinkCommand, InterruptRemovesTheTemporaryFile) {
  // About 6.8 MB of input expands to 1 GiB, which keeps the program busy long enough for the
  // signal to reach it.
  write_file(path("huge.gz"), long_member(std::uint64_t{1} << 30));
  std::string original = read_file(path("huge.gz"));
  RunResult r;
  std::thread child([&] {
    // exec keeps the process number, so .pid names the program itself and not a shell around it.
    // It is written first and therefore exists before the temporary file does.
    r = test_support::run_shell("echo $$ > .pid; exec " + test_support::shell_quote(UNSHRINK_PATH) + " huge.gz", here());
  });
  // Wait until the temporary file exists, then press Control-C.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (leftovers().empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  bool started = !leftovers().empty();
  if (started) {
    EXPECT_EQ(test_support::run_shell("kill -INT $(cat .pid)", here()).status, 0);
  }
  // Joined before the assertion, because returning with a joinable std::thread would terminate the
  // test program. It also makes r readable here without a race.
  child.join();
  ASSERT_TRUE(started);
  // An exit status of 1 with no message: the program is to end by itself after cleaning up, not
  // die from the signal.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(read_file(path("huge.gz")) == original);
  EXPECT_TRUE(leftovers().empty());
}

}  // namespace

// The two-thread comparison of long equal runs must find exactly the end the
// byte-by-byte walk would: wherever it lies among the stretches the threads
// take and the pieces they read, and at any offsets into the two files.
#include "equal_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "input_error.h"
#include "random_edits.h"
#include "testsupport/test_support.h"

namespace chgscan {
namespace {

using chgscan_test::random_bytes;
using test_support::ScratchDir;

constexpr std::int64_t kSize = 3 << 20;  // three stretches of a megabyte, four pieces each

struct Opened {
  explicit Opened(const std::string& name) : fd(::open(name.c_str(), O_RDONLY)) {}
  ~Opened() { ::close(fd); }
  int fd;
};

TEST(EqualRun, FindsWhereTheRunEnds) {
  ScratchDir dir;
  const std::string base = random_bytes(kSize, 11);
  const std::string first = dir.write("first", base);
  struct Row {
    const char* name;
    std::vector<std::int64_t> changed;  // positions changed in the second file
    std::int64_t second_length;         // of the second file, before its prefix
    std::int64_t expected;
  } rows[] = {
      {"equal", {}, kSize, kSize},
      {"first byte", {0}, kSize, 0},
      {"first stretch", {700000}, kSize, 700000},
      {"last byte of the first stretch", {(1 << 20) - 1}, kSize, (1 << 20) - 1},
      {"first byte of the second stretch", {1 << 20}, kSize, 1 << 20},
      {"third stretch", {2900000}, kSize, 2900000},
      {"two stretches: the earlier counts", {2000000, 300000}, kSize, 300000},
      {"two in one piece", {1500000, 1500100}, kSize, 1500000},
      {"second file shorter", {}, 2500000, 2500000},
      {"last byte", {kSize - 1}, kSize, kSize - 1},
  };
  // The second file has bytes of its own before the run, so the offsets differ.
  const std::string prefix = "0123456789";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string changed = base.substr(0, static_cast<std::size_t>(row.second_length));
    for (std::int64_t at : row.changed) changed[static_cast<std::size_t>(at)] ^= 0x20;
    const std::string second = dir.write("second", prefix + changed);
    Opened a(first), b(second);
    EXPECT_EQ(equal_run({a.fd, 0, first}, {b.fd, static_cast<std::int64_t>(prefix.size()), second}, kSize),
              row.expected);
  }
}

// The first difference is found wherever it lies: among the words looked at
// before the block compare, inside or after the blocks, in the bytes after
// the last whole word; and not at all in equal runs.
TEST(EqualRun, FirstMismatchOfTwoRuns) {
  const std::string base = random_bytes(12000, 13);
  const std::size_t lengths[] = {0, 1, 7, 8, 9, 127, 128, 129, 135, 4095, 4096, 4224, 4231, 12000};
  for (std::size_t n : lengths) {
    const auto* a = reinterpret_cast<const unsigned char*>(base.data());
    EXPECT_EQ(first_mismatch(a, a, n), n) << n;
    for (std::size_t at : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{8}, std::size_t{100},
                           std::size_t{127}, std::size_t{128}, std::size_t{136}, std::size_t{4095},
                           std::size_t{4096}, std::size_t{4223}, std::size_t{4224}, std::size_t{4230}, n - 1}) {
      if (at >= n) continue;
      for (unsigned char flip : {0x01, 0x80}) {
        std::string other = base;
        other[at] = static_cast<char>(other[at] ^ flip);
        // A second difference later must not hide the first.
        if (at + 3 < n) other[at + 3] = static_cast<char>(other[at + 3] ^ 0x10);
        const auto* b = reinterpret_cast<const unsigned char*>(other.data());
        EXPECT_EQ(first_mismatch(a, b, n), at) << "length " << n << ", difference at " << at;
      }
    }
  }
}

TEST(EqualRun, AFailedReadIsAnInputErrorOfItsFile) {
  ScratchDir dir;
  const std::string file = dir.write("file", random_bytes(kSize, 12));
  const std::string directory = dir.path().string();
  Opened a(file), b(directory);
  try {
    equal_run({a.fd, 0, file}, {b.fd, 0, directory}, kSize);
    FAIL() << "no error";
  } catch (const InputError& error) {
    EXPECT_EQ(error.name, directory);
    EXPECT_EQ(error.error_number, EISDIR);
    EXPECT_FALSE(error.shrank);
  }
}

}  // namespace
}  // namespace chgscan

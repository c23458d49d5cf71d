// File time stamps at the host's resolution.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>

#include "make/tests/make_command_fixture.h"

namespace mk::testing {
namespace {

class TimeStampsCommandTest : public MakeCommandTest {};

// Both files get this same second, so the nanoseconds alone decide which one is newer.
constexpr long kBase = 1700000000;

TEST_F(TimeStampsCommandTest, FractionsOfASecondDecide) {
  write("makefile", "target : source\n\t@echo remade\n");
  write("target", "");
  write("source", "");
  struct Row {
    const char* what;
    long target_ns;
    long source_ns;
    const char* out;
  };
  const Row rows[] = {
      {"source 0.4 s newer within the second", 100'000'000, 500'000'000, "remade\n"},
      {"target 0.4 s newer within the second", 500'000'000, 100'000'000, "`target' is up to date\n"},
      {"same instant", 300'000'000, 300'000'000, "`target' is up to date\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Both times are set afresh for the row. The recipe just echoes and never writes target, so
    // its output shows the decision; equal times count as up to date.
    set_file_time("target", kBase, row.target_ns);
    set_file_time("source", kBase, row.source_ns);
    MakeRun r = run({});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, row.out);
  }
}

TEST_F(TimeStampsCommandTest, TouchWritesTheTimeAtFullResolution) {
  write("makefile", "target : source\n\t@echo remade\n");
  write("target", "");
  write("source", "");
  set_file_time("target", kBase, 0);
  set_file_time("source", kBase, 0);
  // The two files carry the same time, so target would be up to date and stay untouched without
  // -u.
  MakeRun touched = run({"-t", "-u"});
  EXPECT_EQ(touched.status, 0) << touched.err;
  struct stat facts{};
  ASSERT_EQ(::stat((dir / "target").c_str(), &facts), 0);
  EXPECT_GT(facts.st_mtim.tv_sec, kBase);
  // A source dated a nanosecond after the touch is newer.
  long long next = facts.st_mtim.tv_sec * 1'000'000'000LL + facts.st_mtim.tv_nsec + 1;
  // Splitting the sum handles the carry: 5 s and 999,999,999 ns plus 1 gives 6,000,000,000, thus 6
  // s and 0 ns. A make that compared times more coarsely would miss the single nanosecond and
  // report target as up to date.
  set_file_time("source", static_cast<long>(next / 1'000'000'000), static_cast<long>(next % 1'000'000'000));
  EXPECT_EQ(run({}).out, "remade\n");
}

}  // namespace
}  // namespace mk::testing

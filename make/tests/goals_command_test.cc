// What a run says about goals for which nothing was done: "`%S' is up to
// date" for a goal with a recipe, also under -s, never under -q; a goal
// without a recipe counts as made (it is the line-target of a rule with
// nothing to run) and says nothing, except under .POSIX.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "make/tests/make_command_fixture.h"

namespace mk::testing {
namespace {

TEST_F(MakeCommandTest, TheUpToDateLineOfANoOpRun) {
  const std::string rules = "all : hello\nhello : hello.c\n\t@echo linking\n";
  write("hello.c", "");
  write("hello", "");
  set_file_time("hello.c", 1000);
  set_file_time("hello", 2000);
  struct Case {
    std::string prefix;  // lines before the rules
    std::vector<std::string> words;
    std::string out;
  } cases[] = {
      {"", {"hello"}, "`hello' is up to date\n"},
      {"", {"-s", "hello"}, "`hello' is up to date\n"},
      {"", {"-q", "hello"}, ""},
      {"", {}, ""},
      {"", {"all", "hello"}, "`hello' is up to date\n"},
      {".POSIX :\n", {}, "`all' is up to date\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix + (c.words.empty() ? "" : c.words.front()));
    write("makefile", c.prefix + rules);
    MakeRun r = run(c.words);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
  }
}

}  // namespace
}  // namespace mk::testing

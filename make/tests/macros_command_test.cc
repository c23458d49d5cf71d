// Command-line assignments reach the programs make starts, with the value
// the macro ends up with.
#include <gtest/gtest.h>

#include "make_command_fixture.h"

namespace mk {
namespace {

class MacrosCommandTest : public testing::MakeCommandTest {};

TEST_F(MacrosCommandTest, CommandLineAssignmentsReachTheChildren) {
  struct Case {
    const char* name;
    std::vector<std::string> words;
    const char* out;
  } cases[] = {
      {"word after the options", {"-r", "V=word"}, "word\nword\n"},
      // -D is exported when it is read; the makefile then wins inside make,
      // while the environment keeps the -D value.
      {"-D", {"-r", "-DV=dee"}, "m\ndee\n"},
      // The makefile's V = m is replaced by the later command-line word, and
      // the append sees the command-line value before it.
      {"append", {"-r", "V=a", "V+=b"}, "a b\na b\n"},
      {"expand", {"-r", "W=w", "V:=$(W)$(W)"}, "ww\nww\n"},
  };
  write("makefile", "V = m\nall :\n\t@echo $(V)\n\t@printenv V\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::MakeRun r = run(c.words);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.status, 0);
  }
}

}  // namespace
}  // namespace mk

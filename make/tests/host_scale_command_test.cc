// Projects at the host's scale: object lists of thousands of names on one
// line, recipes over all of them, and commands past the host's ARG_MAX.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "make/tests/make_command_fixture.h"

namespace mk::testing {
namespace {

class HostScaleCommandTest : public MakeCommandTest {};

TEST_F(HostScaleCommandTest, OneLineObjectListIsBuiltThenUpToDate) {
  std::string objects;
  for (int i = 0; i < 5000; ++i) {
    std::string name = "obj" + std::to_string(i) + ".o";
    write(name, "");
    objects += (i ? " " : "") + name;
  }
  // $^ and $? carry every name; the recipe runs through the shell.
  use_shipped_startup();
  write("makefile", "OBJS = " + objects + "\napp : $(OBJS)\n\t@echo $^ > $@; echo $? | wc -w\n");
  MakeRun built = run({});
  ASSERT_EQ(built.status, 0) << built.err;
  EXPECT_EQ(built.err, "");
  EXPECT_EQ(built.out, "5000\n") << built.out.substr(0, 200);
  EXPECT_TRUE(read_text(dir / "app") == objects + "\n") << read_text(dir / "app").substr(0, 200);

  MakeRun again = run({});
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.out, "`app' is up to date\n") << again.out.substr(0, 200);
}

// With a large project the file times are read ahead at once; a file a
// recipe changes is still seen with its new time.
TEST_F(HostScaleCommandTest, TimesReadAheadGiveWayToWhatRecipesChange) {
  std::string many = "MANY =";
  for (int i = 0; i < 2000; ++i) {
    write("f" + std::to_string(i), "");
    many += " f" + std::to_string(i);
  }
  write("in.src", "");
  write("in", "");
  write("out", "");
  write("makefile", many + "\nall : in out $(MANY)\nin : in.src\n\t@touch in\nout : in\n\t@echo remade out\n");
  for (const char* jobs : {"-j1", "-j4"}) {
    SCOPED_TRACE(jobs);
    set_file_time("in", 1000);
    set_file_time("out", 2000);
    MakeRun r = run({jobs});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "remade out\n");
  }
}

// A command past ARG_MAX is not started: the error names its program, the
// run stops, and nothing after it runs.
TEST_F(HostScaleCommandTest, CommandPastArgMaxFailsNamingItsProgram) {
  long arg_max = ::sysconf(_SC_ARG_MAX);
  if (arg_max <= 0 || arg_max > (64L << 20)) GTEST_SKIP() << "ARG_MAX is " << arg_max;
  std::string words;
  const std::string word = "word_of_16_bytes";
  for (long bytes = 0; bytes <= arg_max; bytes += static_cast<long>(word.size()) + 1) words += word + " ";
  write("makefile",
        "HUGE = " + words + "\n"
        "all : first second\n"
        "first :\n\tar rc lib.a $(HUGE)\n\ttouch after\n"
        "second :\n\ttouch second\n");
  MakeRun r = run({});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.err.rfind("make: Error -- ar: argument list too long (", 0), 0u) << r.err.substr(0, 200);
  EXPECT_NE(r.err.find("make: Error code -1"), std::string::npos) << r.err.substr(0, 200);
  EXPECT_FALSE(std::filesystem::exists(dir / "after"));
  EXPECT_FALSE(std::filesystem::exists(dir / "second"));
  EXPECT_FALSE(std::filesystem::exists(dir / "lib.a"));
}

}  // namespace
}  // namespace mk::testing

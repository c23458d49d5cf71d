// The bundled example project, copied as git tracks it (never with what an
// earlier build left in the source tree) and built with the shipped
// start-up file.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "make/tests/make_command_fixture.h"

namespace mk::testing {
namespace {

namespace fs = std::filesystem;

class ExampleProjectTest : public MakeCommandTest {
 protected:
  void copy_example() {
    use_shipped_startup();
    test_support::copy_tracked_tree(source_root() / "examples" / "hello", dir / "hello");
  }
};

TEST_F(ExampleProjectTest, SecondRunIsANoOpAndAnEditRebuildsThroughTheLibrary) {
  copy_example();
  MakeRun first = run({"-c", "hello"});
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_NE(first.out.find("ar rcsU libgreet.a greet.o format.o\n"), std::string::npos) << first.out;
  EXPECT_EQ(first.err, "");

  MakeRun second = run({"-c", "hello"});
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(second.out, "`hello' is up to date\n");
  EXPECT_EQ(second.err, "");

  // An edit right after the build, most often within the same second: the
  // object, its copy in the library and the program are all remade.
  write("hello/lib/greet.c", test_support::read_file(dir / "hello" / "lib" / "greet.c") + "\n");
  MakeRun edited = run({"-c", "hello"});
  ASSERT_EQ(edited.status, 0) << edited.err;
  EXPECT_NE(edited.out.find("-c -o greet.o lib/greet.c\nar rcsU libgreet.a greet.o\n"), std::string::npos)
      << edited.out;
  EXPECT_NE(edited.out.find("built hello (release)\n"), std::string::npos) << edited.out;
  EXPECT_EQ(run({"-c", "hello"}).out, "`hello' is up to date\n");
}

// A TMPDIR with a blank: the response file's name reaches the link command
// quoted, and the program is built.
TEST_F(ExampleProjectTest, ATemporaryDirectoryWithABlankInItsName) {
  copy_example();
  fs::create_directories(dir / "my tmp");
  env["TMPDIR"] = (dir / "my tmp").string();
  MakeRun r = run({"-c", "hello"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("gcc @'<dir>/my tmp/mk"), std::string::npos) << r.out;
  EXPECT_EQ(test_support::run_program({(dir / "hello" / "hello").string()}).out,
            "Hello, world! (hello 1.0-release)\n");
}

// The example project without its explicit object rules: make -n prints
// what it prints for the project as shipped.
TEST_F(ExampleProjectTest, BuildsByInferenceAlone) {
  copy_example();
  const std::string shipped = read_text(dir / "hello" / "makefile");
  const std::string inferred =
      std::regex_replace(shipped, std::regex(R"((^|\n)(\w+)\.o : \2\.c\n\t\$\(CC\)[^\n]*\n)"), "$1");
  ASSERT_EQ(inferred.find("-c -o $@ $<"), std::string::npos) << inferred;
  write("hello/inferred.mk", inferred);
  MakeRun explicit_run = run({"-n", "-c", "hello"});
  MakeRun inferred_run = run({"-n", "-c", "hello", "-f", "inferred.mk"});
  ASSERT_EQ(explicit_run.status, 0) << explicit_run.err;
  ASSERT_EQ(inferred_run.status, 0) << inferred_run.err;
  // Temporary file names differ from run to run.
  const std::regex temp_name("/tmp/mk[0-9A-Fa-f]+\\.[a-z]+");
  EXPECT_EQ(std::regex_replace(inferred_run.out, temp_name, "<temp>"),
            std::regex_replace(explicit_run.out, temp_name, "<temp>"));
  EXPECT_NE(inferred_run.out.find("-c -o main.o src/main.c\n"), std::string::npos) << inferred_run.out;
}

}  // namespace
}  // namespace mk::testing

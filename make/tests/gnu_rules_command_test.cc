// Order-only prerequisites, .PHONY, -include and sinclude, and compilers'
// dependency files, as makefiles written for GNU make use them.
#include <gtest/gtest.h>

#include "make_command_fixture.h"

namespace mk {
namespace {

class GnuRulesCommandTest : public testing::MakeCommandTest {};

TEST_F(GnuRulesCommandTest, OrderOnlyDirectoryDoesNotRemakeObjects) {
  write("a.c", "");
  write("b.c", "");
  write("makefile",
        "all : obj/a.o obj/b.o\n"
        "obj/a.o obj/b.o : $$(@:b).c | obj\n"
        "\t@echo $@ from [$&] [$^] [$?]\n\t@touch $@\n"
        "obj :\n\tmkdir obj\n");
  testing::MakeRun r = run({});
  EXPECT_EQ(r.out, "mkdir obj\nobj/a.o from [a.c] [a.c] [a.c]\nobj/b.o from [b.c] [b.c] [b.c]\n");
  EXPECT_EQ(r.status, 0) << r.err;

  // A new file in the directory makes it newer than the objects: they stay.
  set_file_time("obj/a.o", 1000);
  set_file_time("obj/b.o", 1000);
  set_file_time("a.c", 900);
  set_file_time("b.c", 900);
  set_file_time("obj", 2000);
  r = run({});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.status, 0) << r.err;

  // An ordinary prerequisite still does.
  set_file_time("b.c", 3000);
  r = run({});
  EXPECT_EQ(r.out, "obj/b.o from [b.c] [b.c] [b.c]\n");

  r = run({"-p", "-n"});
  EXPECT_NE(r.out.find("obj/a.o : $(@:b).c | obj \n"), std::string::npos) << targets_part(r.out);
}

TEST_F(GnuRulesCommandTest, OrderOnlyAndOrdinaryTogether) {
  struct Case {
    const char* name;
    const char* makefile;
    const char* out;
    const char* err = "";
  } cases[] = {
      // A name named twice on a line is the dialect's duplicate, and stays
      // an ordinary prerequisite.
      {"given both ways on one line", "t : a | a b\n\t@echo [$&]\na b :\n", "[a]\n",
       "make: makefile: line 1:  Warning -- Duplicate entry [a] in prerequisite list\n"},
      {"ordinary on a later line", "t : | a\nt : a\n\t@echo [$&]\na :\n", "[a]\n"},
      {"a lone bar only", "t : |\n\t@echo [$&]\n", "[]\n"},
      {"a % rule's plain prerequisite", "t : x.o\n\t@echo [$&]\n%.o : %.c | dir\n\t@echo $@ [$&] [$<]\ndir :\n\t@echo dir\n",
       "dir\nx.o [x.c] [x.c]\n[x.o]\n"},
      // :| is still the dialect's operator (read as :).
      {"the :| operator", "t :| a\n\t@echo [$&]\na :\n", "[a]\n"},
  };
  write("x.c", "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write("makefile", c.makefile);
    testing::MakeRun r = run({});
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, 0);
  }
}

TEST_F(GnuRulesCommandTest, PhonyTargetsAreNoFiles) {
  write("clean", "");
  write("sub/install", "");
  write("makefile",
        ".SOURCE : sub\n"
        ".PHONY : clean install all\n"
        "all : prog\n"
        "prog : stamp\n\t@echo link\n\t@touch prog\n"
        "stamp :\n\t@touch stamp\n"
        "clean :\n\t@echo cleaning\n"
        "install : prog\n\t@echo installing [$&]\n"
        "plain :\n\t@echo plain\n");
  testing::MakeRun r = run({});
  EXPECT_EQ(r.out, "link\n");
  r = run({});
  EXPECT_EQ(r.out, "") << "a phony goal is not reported as an up-to-date file";
  EXPECT_EQ(r.status, 0) << r.err;

  struct Case {
    std::vector<std::string> words;
    const char* out;
  } cases[] = {
      // A file of the same name is there: the recipe runs all the same.
      {{"clean"}, "cleaning\n"},
      {{"clean"}, "cleaning\n"},
      // Not found through .SOURCE either.
      {{"install"}, "installing [prog]\n"},
      {{"-t", "clean"}, ""},
      {{"-n", "clean"}, "echo cleaning\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words.back());
    r = run(c.words);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.status, 0) << r.err;
  }
  write("plain", "");
  EXPECT_EQ(run({"plain"}).out, "`plain' is up to date\n");
  EXPECT_NE(targets_part(run({"-p", "-n", "plain"}).out).find(".PHONY : clean install all \n"), std::string::npos);
}

TEST_F(GnuRulesCommandTest, IncludeForms) {
  write("a.mk", "A = a\n");
  write("b.mk", "B = b\n");
  struct Case {
    const char* name;
    const char* include;
    const char* out;
    const char* err;
    int status;
  } cases[] = {
      {"several files", "include a.mk b.mk\n", "[a] [b]\n", "", 0},
      {"-include skips a missing file", "-include a.mk missing.mk b.mk\n", "[a] [b]\n", "", 0},
      {"sinclude as -include", "sinclude missing.mk b.mk\n", "[] [b]\n", "", 0},
      {"-include of no names", "-include $(wildcard *.none)\n", "[] []\n", "", 0},
      {"include of no names", "include $(wildcard *.none)\n", "",
       "make: makefile: line 1:  Error -- No .INCLUDE file(s) specified\n", 255},
      {"include needs every file", "include a.mk missing.mk b.mk\n", "",
       "make: makefile: line 1:  Error -- Include file missing.mk, not found\n", 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write("makefile", std::string(c.include) + "show :\n\t@echo [$(A)] [$(B)]\n");
    testing::MakeRun r = run({});
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.status);
  }
}

// A missing -include file that a rule makes is not made for the run that
// skipped it: it is made when a goal asks for it and read by the next run.
TEST_F(GnuRulesCommandTest, MissingIncludeMadeByARule) {
  write("makefile",
        "show : gen.mk\n\t@echo [$(X)]\n"
        "gen.mk :\n\t@echo making gen.mk\n\t@cp gen.in gen.mk\n"
        "-include gen.mk\n");
  write("gen.in", "X = generated\n");
  testing::MakeRun r = run({});
  EXPECT_EQ(r.out, "making gen.mk\n[]\n");
  EXPECT_EQ(r.status, 0) << r.err;
  r = run({});
  EXPECT_EQ(r.out, "[generated]\n");
}

// gcc -MMD -MP names a header twice when two paths reach it; read with
// -include or .INCLUDE .IGNORE that is no warning, while the same repeat in
// the makefile itself still is.
TEST_F(GnuRulesCommandTest, CompilerDependencyFilesGiveNoWarning) {
  if (!test_support::have_tool("gcc")) GTEST_SKIP() << "needs gcc";
  write("inc/h.h", "int y;\n");
  write("inc/t.h", "#include \"h.h\"\n");
  write("inc/sub/s.h", "#include \"../h.h\"\n");
  write("n.c", "#include \"sub/s.h\"\n#include \"t.h\"\n#include \"h.h\"\nint main(void) { return y; }\n");
  test_support::RunOptions options;
  options.directory = dir;
  test_support::RunResult cc =
      test_support::run_program({"gcc", "-Iinc", "-MMD", "-MP", "-c", "n.c", "-o", "n.o"}, options);
  ASSERT_EQ(cc.status, 0) << cc.err;
  std::string deps = testing::read_text(dir / "n.d");
  ASSERT_NE(deps.find("inc/h.h inc/h.h"), std::string::npos) << "gcc no longer repeats the header:\n" << deps;

  for (const char* include : {"-include n.d\n", ".INCLUDE .IGNORE : n.d\n"}) {
    SCOPED_TRACE(include);
    write("makefile", std::string("n.o :\n\t@echo compile\n") + include);
    set_file_time("n.o", 2000);
    for (const char* source : {"n.c", "inc/h.h", "inc/t.h", "inc/sub/s.h"}) set_file_time(source, 1000);
    testing::MakeRun r = run({});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "`n.o' is up to date\n");
    EXPECT_EQ(r.status, 0);
    set_file_time("inc/h.h", 3000);
    EXPECT_EQ(run({}).out, "compile\n") << "the header named in n.d makes n.o out of date";
  }
  write("makefile", "all : n.o n.o\n");
  EXPECT_EQ(run({}).err, "make: makefile: line 1:  Warning -- Duplicate entry [n.o] in prerequisite list\n");
}

}  // namespace
}  // namespace mk

// The -p dump and the -V banner, compared whole.
#include <gtest/gtest.h>

#include "make/dump.h"
#include "make/hash_tables.h"
#include "make/line_reader.h"
#include "make/makefile_reader.h"
#include "make/targets.h"
#include "make/tests/core_fixture.h"
#include "make/tests/make_command_fixture.h"

namespace mk {
namespace {

using testing::MakeRun;
// Gives the tests that run the make command a suite name of their own. The two plain TEST cases
// below call the dump functions directly on a CoreFixture instead, with no command line involved.
class DumpTest : public testing::MakeCommandTest {};

TEST_F(DumpTest, WholeDumpOfMacrosTargetsAndPatterns) {
  // Brings together forms that the dump prints differently from how they were written. For all,
  // lib((sym)) and lib(m.o) shrink to a single prerequisite lib, while sym and m.o turn up as
  // prerequisites of lib, which gains .LIBRARY. The second %.o rule has no recipe, and its
  // config.h comes out on a separate "%.o: config.h" line.
  write("makefile",
        "A = $(B)\nB := x\nall : lib((sym)) lib(m.o)\n\techo a \\\n\tb\nlib((sym)) :\n"
        "g :\n[@-\n\techo g\n]\n%.o : %.c\n\tcc $<\n%.o : config.h\n");
  MakeRun r = run({"-E", "-r", "-p", "-q"});
  // Order and spacing count too, so walking the macro table in another order breaks this test even
  // when the definitions are right. <dir> replaces the run's own directory, which keeps the text
  // the same wherever the test runs. Recipe output such as "echo a" being run would also show up
  // here as a difference.
  EXPECT_EQ(r.out,
      "# Defined macros:\n"
      "<B = $(<:b)\n"
      "<D = $(<:d)\n"
      "<F = $(<:f)\n"
      "GROUPSUFFIX := \t# String Variable\n"
      "%B = $(%:b)\n"
      "%D = $(%:d)\n"
      "MAKESTARTUP := /etc/startup.mk\n"
      "%F = $(%:f)\n"
      "PWD := <dir>\t# String Variable\n"
      ".SETDIR := \t# String Variable\n"
      "MAKEDIR := <dir>\t# PRECIOUS String Variable\n"
      "A = $(B)\n"
      "B := x\n"
      "OS := DOS\n"
      ".PROLOG := \t# Attribute setting\n"
      "SWITCHAR := -\n"
      "*B = $(*:b)\n"
      "*D = $(*:d)\n"
      ".PRECIOUS := \t# Attribute setting\n"
      "*F = $(*:f)\n"
      "OSRELEASE := 0\n"
      ".EPILOG := \t# Attribute setting\n"
      "SHELLFLAGS := -c\t# String Variable\n"
      "SHELLMETAS := \t# String Variable\n"
      ".SILENT := \t# Attribute setting\n"
      "MAKECMD := make\t# PRECIOUS \n"
      ".IGNORE := \t# Attribute setting\n"
      "@B = $(@:b)\n"
      "@D = $(@:d)\n"
      "INCDEPTH := 0\n"
      "@F = $(@:f)\n"
      "GROUPFLAGS := \t# String Variable\n"
      "OSVERSION := 5\n"
      "MFLAGS := -Erq\n"
      "MAKEFLAGS := Erq\n"
      "NULL := \t# PRECIOUS \n"
      "GROUPSHELL := /bin/sh\t# String Variable\n"
      "DIRSEPSTR := /\\:\t# String Variable\n"
      "?B = $(?:b)\n"
      "?D = $(?:d)\n"
      "SHELL := /bin/sh\t# String Variable\n"
      "?F = $(?:f)\n"
      "#----------------------------------------\n"
      "# Dump of targets:\n"
      "\n"
      "# *** FIRST TARGET ***\n"
      "all : lib \n"
      "\techo a \\\n"
      "\tb\n"
      "\n"
      "lib .LIBRARY : sym m.o \n"
      "\n"
      ".MAKEFILES : makefile \n"
      "\n"
      "lib((sym)) : \n"
      "\n"
      "g : \n"
      "[@-\n"
      "\t\techo g\n"
      "]\n"
      "\n"
      ".SOURCE : .NULL \n"
      "\n"
      "#----------------------------------------\n"
      "# Dump of suffix rules\n"
      "\n"
      "#----------------------------------------\n"
      "# Dump of inference graph\n"
      "\n"
      "%.o : %.c \n"
      "\tcc $<\n"
      "\n"
      "%.o : \n"
      "\n"
      "%.o: config.h \n"
      "\n");
}

TEST_F(DumpTest, DumpComesBeforeTheNoTargetError) {
  write("makefile", "A = 1\n");
  MakeRun r = run({"-E", "-r", "-p"});
  EXPECT_EQ(r.err, "make: Error -- No target\n");
  EXPECT_EQ(r.status, 255);
  // A is defined with = but printed with :=. Its value holds no macro reference, whereas A = $(B)
  // in the whole dump keeps its plain =.
  EXPECT_EQ(macro_lines(r.out, {"A"}), "A := 1\n");
  // With no target to mark, the section goes straight from its heading to .MAKEFILES, without a
  // FIRST TARGET line.
  EXPECT_NE(r.out.find("# Dump of targets:\n\n.MAKEFILES"), std::string::npos) << r.out;
}

TEST_F(DumpTest, DoubleColonChainsPrintLastFirst) {
  write("makefile", "d :: e\n\techo 1\nd :: f\n\techo 2\n");
  MakeRun r = run({"-E", "-r", "-p", "-q"});
  // The rule for f is read last and printed first. The FIRST TARGET mark belongs to the target, so
  // it stands above the rule that is printed first, not above the one that was read first.
  EXPECT_NE(targets_part(r.out).find("# *** FIRST TARGET ***\nd :: f \n\techo 2\n\nd :: e \n\techo 1\n\n"),
            std::string::npos)
      << r.out;
}

// A dump of several pieces is written out as it is built: what reaches
// the output is the whole text, each rule once, in order.
TEST(DumpPieces, LargeDumpWrittenInPiecesIsTheWholeText) {
  testing::CoreFixture f;
  std::string makefile;
  for (int i = 0; i < 5000; ++i) {
    std::string n = std::to_string(i);
    makefile += "M" + n + " = value" + n + "\nt" + n + ".o : s" + n + ".c\n\tcc -c s" + n + ".c\n";
  }
  open_text(f.s(), "big.mk", std::move(makefile));
  parse_makefile(f.s(), true);
  std::string whole = dump_text(f.s());
  // The bound is 196608 bytes. A smaller text would say little about writing in pieces, so the
  // test stops here if it is not reached.
  ASSERT_GT(whole.size(), 3 * 64 * 1024u);
  dump_all(f.s());
  // Comparing inside EXPECT_TRUE makes a failure report the two sizes; EXPECT_EQ would print both
  // of these very long texts.
  EXPECT_TRUE(f.out.str() == whole) << "written " << f.out.str().size() << " of " << whole.size();
}

// Each newline of a recipe text is printed after a backslash, one that has
// a backslash already keeps just that.
TEST(DumpRecipeText, NewlinesGetOneBackslash) {
  // The tab comes once, before the first line of the text, and not after inner newlines. A newline
  // at the very end of the text gets its backslash as well, and the newline that closes the recipe
  // line then follows it, as in the third row.
  struct Case {
    const char* text;
    const char* printed;
  } cases[] = {
      {"one", "\tone\n"},
      {"one\ntwo", "\tone\\\ntwo\n"},
      {"one\\\ntwo\n", "\tone\\\ntwo\\\n\n"},
      {"\n\nx", "\t\\\n\\\nx\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    testing::CoreFixture f;
    target_cell& cell = *cell_lookup(f.s(), "t", kCreate);
    rule_block& rule = *rule_of(f.s(), cell);
    // The recipe is attached by hand, so the text reaches dump_rule exactly as the table has it.
    // With flags 0, no prefix character is expected before it.
    rule.recipe = recipe_line_new(f.s(), c.text, nullptr, 0);
    std::string out;
    dump_rule(f.s(), out, cell, rule);
    EXPECT_EQ(out, std::string("t : \n") + c.printed + "\n");
  }
}

TEST_F(DumpTest, VersionBanner) {
  // The macro given by -D must already be set when the banner is built: SHELLMETAS shows ";" here
  // but is empty in the whole dump. No makefile is written, yet nothing may appear on err.
  MakeRun r = run({"-DSHELLMETAS=;", "-V", "-k"});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "make - maketools make for DOS and Linux, Version 4.2\n\n"
            "Built-in Rules (cannot be changed):\n"
            "\tOS:=DOS\n"
            "\t.IMPORT .IGNORE : ROOTDIR\n"
            "\t.MAKEFILES:makefile\n"
            "\t.SOURCE : .NULL\n"
            "\t@B = $(@:b)\n\t@D = $(@:d)\n\t@F = $(@:f)\n"
            "\t%B = $(%:b)\n\t%D = $(%:d)\n\t%F = $(%:f)\n"
            "\t*B = $(*:b)\n\t*D = $(*:d)\n\t*F = $(*:f)\n"
            "\t<B = $(<:b)\n\t<D = $(<:d)\n\t<F = $(<:f)\n"
            "\t?B = $(?:b)\n\t?F = $(?:f)\n\t?D = $(?:d)\n"
            "System Configuration:\n"
            "\tSWITCHAR = -\n"
            "\tOSVERSION = 5\n"
            "\tOSRELEASE = 0\n"
            "\tDIRSEPSTR = /\\:\n"
            "\tSHELL = /bin/sh\n"
            "\tSHELLFLAGS = -c\n"
            "\tSHELLMETAS = ;\n"
            "\tGROUPSHELL = /bin/sh\n"
            "\tGROUPFLAGS = \n"
            "\tGROUPSUFFIX = \n"
            "\tMAKEDIR = <dir>\n"
            "\tMAKESTARTUP = /etc/startup.mk\n"
            "\tPWD = <dir>\n");
}

}  // namespace
}  // namespace mk

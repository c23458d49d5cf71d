// The $(name args) call form, ?= and !=: each case's expected output is
// what GNU make 4.3 prints for the same makefile.
#include <gtest/gtest.h>

#include "make_command_fixture.h"

namespace mk {
namespace {

// Runs make on small makefiles and compares its output, error text and exit status with fixed
// strings. Every test but the last goes through run_lines, which puts a silent rule behind the
// lines under test and hands back what the run printed. Where a test has a table, each row brings
// its own expectation and SCOPED_TRACE names the row in a failure. Nearly all the results come out
// while the makefile is being read, through $(info), so errors there carry a makefile line number.
class FunctionsCommandTest : public testing::MakeCommandTest {
 protected:
  // The lines must end in a newline, or the added rule would run on from the last of them. That
  // rule gives make a goal whose recipe prints nothing, so the output is that of the lines alone.
  // The makefile stays in place afterwards, and a later run() can read it again.
  testing::MakeRun run_lines(const std::string& lines, const std::vector<std::string>& words = {}) {
    write("makefile", lines + "all :\n\t@true\n");
    return run(words);
  }
};

TEST_F(FunctionsCommandTest, FunctionsGiveGnuMakesResults) {
  struct Case {
    const char* name;
    // In "conditional assignment" the empty C ?= already defines C, so C ?= 4 is passed over,
    // while D keeps the reference $(A) and shows the later 9. In "commas in parentheses" braces do
    // not shield a comma inside $( ): subst gets {a and b} and the text x,{a,b}c, which gives
    // x,b},b}c.
    const char* makefile;
    // The brackets make empty results and outer blanks visible. $(subst  a, b ,a a) drops the
    // blanks before its first argument but keeps those around b, so each a becomes a b with a
    // blank on either side, and three blanks stand between the two.
    const char* out;
  } cases[] = {
      {"subst",
       "$(info [$(subst a,b,banana)] [$(subst ,x,abc)] [$(subst :, ,a:b:c)] [$(subst  a, b ,a a)])\n",
       "[bbnbnb] [abcx] [a b c] [ b   b ]\n"},
      {"patsubst",
       "$(info [$(patsubst %.c,%.o,a.c  b.c x.h)] [$(patsubst a,b,a aa)] [$(patsubst a%b,%,aXb ab b)] [$(patsubst %,p/%.o,x y)])\n",
       "[a.o b.o x.h] [b aa] [X  b] [p/x.o p/y.o]\n"},
      {"strip findstring",
       "$(info [$(strip   a   b  )] [$(findstring an,banana)] [$(findstring x,banana)])\n",
       "[a b] [an] []\n"},
      {"filter filter-out",
       "$(info [$(filter %.c %.h,a.c b.h c.o a.c)] [$(filter-out %.c,a.c b.h)] [$(filter b,a b c)])\n",
       "[a.c b.h a.c] [b.h] [b]\n"},
      {"sort",
       "$(info [$(sort c a b a)] [$(sort )])\n",
       "[a b c] []\n"},
      {"word wordlist words",
       "$(info [$(word 2,a b c)] [$(word 5,a b)] [$(wordlist 2,3,a b c d)] [$(wordlist 3,2,a b c)] [$(wordlist 2,9,a b c)] [$(words a  b c)] [$(words )])\n",
       "[b] [] [b c] [] [b c] [3] [0]\n"},
      {"firstword lastword",
       "$(info [$(firstword a b)] [$(lastword a b c)] [$(firstword )])\n",
       "[a] [c] []\n"},
      {"dir notdir",
       "$(info [$(dir a/b c /x/y/)] [$(notdir a/b c /x/)])\n",
       "[a/ ./ /x/y/] [b c ]\n"},
      {"suffix basename",
       "$(info [$(suffix a.c b c.d/e f.x.y)] [$(basename a.c b/c.d/e f.x.y .z)])\n",
       "[.c .y] [a b/c.d/e f.x ]\n"},
      {"addsuffix addprefix join",
       "$(info [$(addsuffix .o,a b)] [$(addprefix p/,a b)] [$(join a b c,1 2)] [$(join a,1 2 3)])\n",
       "[a.o b.o] [p/a p/b] [a1 b2 c] [a1 2 3]\n"},
      {"if or and",
       "$(info [$(if ,a,b)] [$(if x,a,b)] [$(if ,a)] [$(if  x , a , b )] [$(or ,,c,d)] [$(or ,)] [$(and a,b,c)] [$(and a,,c)])\n",
       "[b] [a] [] [ a ] [c] [] [c] []\n"},
      {"foreach",
       "$(info [$(foreach x,a b c,<$(x)>)] [$(foreach x,,y)] [$(foreach x,a b,$(x)$(x))])\n",
       "[<a> <b> <c>] [] [aa bb]\n"},
      {"call",
       "f = $(0):$(1)-$(2)-$(3)\ng = $(call f,$(1),z)\n$(info [$(call f,a,b)] [$(call g,q,r,s)] [$(call f)])\n",
       "[f:a-b-] [f:q-z-] [f:--]\n"},
      {"foreach over call",
       "f = <$(1)>\n$(info [$(foreach x,a b,$(call f,$(x)))])\n",
       "[<a> <b>]\n"},
      {"call is recursive",
       "rev = $(if $(1),$(call rev,$(wordlist 2,$(words $(1)),$(1))) $(firstword $(1)))\n$(info [$(strip $(call rev,a b c))])\n",
       "[c b a]\n"},
      {"loop and argument macros are undefined afterwards",
       "f = $(1)\nX := $(foreach v,a,$(v))$(call f,b)\nv ?= set\n$(info [$(X)] [$(v)] [$(origin 1)] [$(origin v)])\n",
       "[ab] [set] [undefined] [file]\n"},
      {"call keeps dollars",
       "x = X\nf = [$(1)]\n$(info $(call f,$$x) $(foreach v,$$x,$(v)))\n",
       "[$x] $x\n"},
      {"value origin",
       "X = $(Y)\nY = y\n$(info [$(value X)] [$(value NOPE)] [$(origin X)] [$(origin NOPE)])\n",
       "[$(Y)] [] [file] [undefined]\n"},
      {"nested calls",
       "$(info [$(addprefix obj/,$(patsubst %.c,%.o,$(filter %.c,a.c b.h $(subst :, ,c.c:d.c))))])\n",
       "[obj/a.o obj/c.o obj/d.o]\n"},
      {"commas in parentheses",
       "$(info [$(subst (a,b),x,(a,b)c)] [$(subst {a,b},x,{a,b}c)] [$(if x,(1,2),no)])\n",
       "[xc] [x,b},b}c] [(1,2)]\n"},
      {"braces",
       "$(info [${subst a,b,aa}] [${patsubst %,{%},x}] [${if x,$(words a b),no}])\n",
       "[bb] [{x}] [2]\n"},
      {"commas in the last argument",
       "$(info [$(subst a,b,a,a)] [$(if ,x,y,z)] [$(words a,b c)])\n",
       "[b,b] [y,z] [2]\n"},
      {"unknown names expand to nothing",
       "$(info [$(nosuchfunction a,b)] [$(Upper x)])\n",
       "[] []\n"},
      {"shell",
       "$(info [$(shell printf 'a\\nb\\n\\n')] [$(shell printf 'x\\r\\ny')] [$(shell echo one; echo two >&2)] [$(shell exit 3)] [$(shell false)])\n",
       "[a b] [x y] [one] [] []\n"},
      {"shell assignment",
       "X = 5\nA != printf '%s\\n' one two '$$X'\nB != exit 1\n$(info [$(A)] [$(B)])\n",
       "[one two 5] []\n"},
      {"conditional assignment",
       "A = 1\nA ?= 2\nB ?= 3\nC ?=\nC ?= 4\nD ?= $(A)\nA = 9\n$(info [$(A)] [$(B)] [$(C)] [$(D)])\n",
       "[9] [3] [] [9]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::MakeRun r = run_lines(c.makefile);
    // EXPECT lets the loop go on, so one run reports every row that differs.
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.status, 0) << r.err;
  }
}

// The dialect's own reference forms read as before; a name that holds a
// blank but names no function still expands to nothing, and -v says so.
TEST_F(FunctionsCommandTest, MacroSyntaxKeepsItsMeaning) {
  testing::MakeRun r = run_lines(
      "X = a.c b.c\nV = X\nS = a:b\n"
      "$(info [$(X:.c=.o)] [$(X:s/c/o/)] [$(X:b)] [$($(V))] [$(S:s/:/ /)] [$(X:^\"p/\")])\n"
      "$(info [$(nosuch a,b)] [$(A B)] [$(info)])\n");
  // $($(V)) expands V to X first and then reads X. $(info) without a blank is read as a macro
  // name, not as a call, and is undefined here, hence the third empty pair.
  EXPECT_EQ(r.out, "[a.o b.o] [a.o b.o] [a b] [a.c b.c] [a b] [p/a.c p/b.c]\n[] [] []\n");
  EXPECT_EQ(r.status, 0) << r.err;

  // Reads the makefile that run_lines left behind.
  r = run({"-v"});
  EXPECT_NE(r.out.find(">>> makefile: line 5:  No function `nosuch': $(nosuch a,b) expands to nothing\n"),
            std::string::npos)
      << r.out;
}

TEST_F(FunctionsCommandTest, WildcardRealpathAbspath) {
  // Written with b.c before a.c, so the sorted result cannot come from the order of creation.
  for (const char* name : {"w/b.c", "w/a.c", "w/x.h", "w/sub/c.c"}) write(name, "");
  testing::MakeRun r = run_lines(
      "$(info [$(wildcard w/*.c)] [$(wildcard w/*.c w/*.h)] [$(wildcard nothing*)] "
      "[$(wildcard w/*/*.c w/nope)] [$(wildcard w/a.c w/a.c)])\n"
      "$(info [$(realpath w/sub/../a.c nope /)] [$(abspath /a/../b/./c//d/ x/y)] [$(abspath )])\n");
  // Matches are sorted within a pattern and names without a file drop out, but a name given twice
  // stays twice. realpath also drops the missing nope, while abspath works on the text alone: x/y
  // does not exist and still gets the directory in front.
  EXPECT_EQ(r.out,
            "[w/a.c w/b.c] [w/a.c w/b.c w/x.h] [] [w/sub/c.c] [w/a.c w/a.c]\n"
            "[<dir>/w/a.c /] [/b/c/d <dir>/x/y] []\n");
  EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(FunctionsCommandTest, MessagesAndFailures) {
  struct Case {
    const char* name;
    const char* makefile;
    // For the error row this is empty because make stops before the $(info) on the next line.
    const char* out;
    // An error met while reading names the makefile and line; one raised as a recipe is expanded,
    // as in "error in a recipe", has only the make: prefix.
    const char* err;
    int status;
    // Rows that leave this out get an empty string, which means no goal on the command line.
    const char* goal = "";
  } cases[] = {
      {"info", "$(info hello, $(words a b))\n", "hello, 2\n", "", 0},
      {"warning", "$(warning careful $(words a b))\n", "", "make: makefile: line 1:  Warning -- careful 2\n", 0},
      {"error", "$(error bad $(words a b))\n$(info not reached)\n", "",
       "make: makefile: line 1:  Error -- bad 2\n", 255},
      {"error in a recipe", "x :\n\t@echo $(error stop here)\n", "", "make: Error -- stop here\n", 255, "x"},
      {"word 0", "X := $(word 0,a b)\n", "",
       "make: makefile: line 1:  Error -- First argument to `word' function must be greater than 0\n", 255},
      {"word x", "X := $(word x,a b)\n", "",
       "make: makefile: line 1:  Error -- Non-numeric first argument to `word' function: 'x'\n", 255},
      {"wordlist 0", "X := $(wordlist 0,1,a)\n", "",
       "make: makefile: line 1:  Error -- Invalid first argument to `wordlist' function: '0'\n", 255},
      {"wordlist -1", "X := $(wordlist 1,-1,a)\n", "",
       "make: makefile: line 1:  Error -- Non-numeric second argument to `wordlist' function: '-1'\n", 255},
      {"precious loop variable", "X := $(foreach MAKEDIR,a,x)\n", "",
       "make: makefile: line 1:  Error -- Macro `MAKEDIR' cannot be redefined\n", 255},
      {"no shell", "SHELL :=\nX := $(shell true)\n", "", "make: makefile: line 2:  Error -- SHELL macro not defined\n",
       255},
      {"too few", "X := $(word 1)\n", "",
       "make: makefile: line 1:  Error -- Insufficient number of arguments (1) to function `word'\n", 255},
      {"endless call", "f = $(call f)\nX := $(call f)\n", "",
       "make: makefile: line 2:  Error -- Recursive call of `f' nested 1000 deep: no end\n", 255},
      // An empty line that calls nothing is still not a rule.
      {"empty reference alone", "$(EMPTY)\n", "",
       "make: makefile: line 1:  Error -- Expecting macro or rule defn, found neither\n", 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The empty goal becomes an empty word list, since a list holding "" would pass make an empty
    // argument.
    testing::MakeRun r = run_lines(c.makefile, c.goal[0] ? std::vector<std::string>{c.goal} : std::vector<std::string>{});
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.status);
  }
}

// $(shell) and != run $(SHELL) $(SHELLFLAGS), expanded when they are
// still references while the makefile is read.
// Calls nested deeper than the stack holds stop make with an error, never
// with a crash: here each of the 1000 calls allowed nests 60 more.
TEST_F(FunctionsCommandTest, CallsNestedPastTheStackAreAnError) {
  // The innermost call leads back to f, so the expansion has no end of its own.
  std::string body = "$(call f)";
  // Each pass wraps the body once more, and the condition a is not empty, so the branch is always
  // expanded. With 60 wraps, one round through f nests 61 function calls.
  for (int i = 0; i < 60; ++i) body = "$(if a," + body + ")";
  testing::MakeRun r = run_lines("f = " + body + "\nX := $(call f)\n");
  // The message names `if' and not the limit of 1000 calls: the check on nesting depth has to stop
  // the run before the call count does.
  EXPECT_EQ(r.err, "make: makefile: line 2:  Error -- Function calls nested too deep in `if'\n");
  EXPECT_EQ(r.status, 255);
}

TEST_F(FunctionsCommandTest, ShellIsTheShellMacro) {
  // The script prints its second argument, since the first is the shell's flag word and the
  // command follows it. The word one is therefore shown, not run.
  write("sh-logger", "#!/bin/sh\necho \"via logger: $2\"\n");
  ASSERT_EQ(::chmod((dir / "sh-logger").c_str(), 0755), 0);
  // HERE has to be set while SHELL still has its default, or pwd would go to the logger. SHELL
  // reaches the script through two references, MYSH and then HERE, so the test fails if it is used
  // unexpanded.
  testing::MakeRun r = run_lines("HERE != pwd\nMYSH = $(HERE)/sh-logger\nSHELL = $(MYSH)\n$(info $(shell one))\n");
  EXPECT_EQ(r.out, "via logger: one\n");
  EXPECT_EQ(r.status, 0) << r.err;

  r = run_lines("SHELL := /nonexistent/sh\nX := $(shell true)\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "make: makefile: line 2:  Error -- Cannot run /nonexistent/sh: no such file or directory\n");
  EXPECT_EQ(r.status, 255);
}

// ?= gives way to the environment and the command line as GNU make's does;
// NAME?= (no blank) is still the design's macro "NAME?", and a ?= line
// that holds a colon is an assignment, not a rule.
TEST_F(FunctionsCommandTest, ConditionalAssignmentAgainstEnvironmentAndCommandLine) {
  // Y?= q sets the macro "Y?", so $(Y?) shows q and $(Y) stays empty. The two lines printed for S
  // are joined by a blank.
  write("makefile",
        "X ?= file\nY?= q\nZ ?= a:b\nS != printf 'one\\ntwo\\n'\n"
        "show :\n\t@echo [$(X)] [$(Y?)] [$(Y)] [$(Z)] [$(S)]\n");
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    std::vector<std::string> words;
    const char* out;
  } cases[] = {
      {"makefile", {}, {}, "[file] [q] [] [a:b] [one two]\n"},
      {"environment", {{"X", "env"}}, {}, "[env] [q] [] [a:b] [one two]\n"},
      {"command line", {{"X", "env"}}, {"X=cmd"}, "[cmd] [q] [] [a:b] [one two]\n"},
      {"-e", {{"X", "env"}}, {"-e"}, "[env] [q] [] [a:b] [one two]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Nothing takes these settings out again, so they carry over to the rows after. The row
    // without an environment has to come first.
    for (const auto& [name, value] : c.env) env[name] = value;
    testing::MakeRun r = run(c.words);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
  }
}

}  // namespace
}  // namespace mk

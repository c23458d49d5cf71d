/*
 * Checks how macros are defined, flagged and passed on, calling the macro functions directly on a
 * MakeState. Definitions come from four sources: makefile lines, command-line words, the
 * environment and the start-up facts. They all end in one macro table, where a later definition
 * replaces an earlier one unless the macro is precious. Some definitions also change program
 * variables, the global attributes or the children's environment, so the order of calls within a
 * test matters. Tests build their own CoreFixture and compare its collected messages as a whole.
 */
#include "make/macros.h"

#include <gtest/gtest.h>

#include "core_fixture.h"
#include "make/expander.h"
#include "make/hash_tables.h"

namespace mk {
namespace {

using testing::CoreFixture;

// Returns a copy, so a result stays valid when the macro is redefined later in the test.
std::string value_of(MakeState& s, std::string_view name) { return std::string(macro_value(s, name)); }

TEST(MacroLine, AssignmentForms) {
  struct Case {
    // Applied in order to one state; the last line also names the case in a failure.
    std::vector<std::string> lines;
    const char* name;
    const char* value;
    // Whether the value is marked as having nothing left to expand. A $ or a brace prevents that,
    // but := expands first: with W = w, $(W) $$x becomes w $x, and the remaining $ is plain text.
    bool literal;
  } cases[] = {
      {{"A=1", "A+=2"}, "A", "1 2", true},
      {{"A=$(B)", "A+=2"}, "A", "$(B) 2", false},
      {{"B+=x"}, "B", "x", true},
      {{"A=+x"}, "A", "+x", true},
      {{"A +=+x"}, "A", "+x", true},
      {{"V = $(W)", "W = w"}, "V", "$(W)", false},
      {{"W = w", "V := $(W) $$x"}, "V", "w $x", true},
      {{"X = a \\\n  b  "}, "X", "a   b", true},
      {{"  T\t=\t  spaced out\t "}, "T", "spaced out", true},
      {{"E ="}, "E", "", true},
      {{"P = {x}"}, "P", "{x}", false},
      {{"\"Q\" = q"}, "Q", "q", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines.back());
    // A new state for each case, since several define A and an append must not see a value from an
    // earlier one.
    CoreFixture f;
    for (const std::string& line : c.lines) EXPECT_TRUE(macro_line(f.s(), line));
    macro_entry* entry = macro_lookup(f.s(), c.name);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(macro_value(f.s(), *entry), c.value);
    EXPECT_EQ((entry->flags & kMacroLiteral) != 0, c.literal);
    EXPECT_EQ(f.err.str(), "");
  }
}

TEST(MacroLine, LinesThatAreNotAssignments) {
  for (const char* line : {"a : b", "a b = c", "all:", ".SETDIR=dir", ".SETDIR = x", "x ::= y",
                           "a:b=c", "", "   ", ".IF $(X)"}) {
    SCOPED_TRACE(line);
    CoreFixture f;
    // False means that the line was not taken as an assignment, and nothing is reported. Several
    // words before the = sign, a colon ahead of it, or the name .SETDIR are enough for that.
    EXPECT_FALSE(macro_line(f.s(), line));
    EXPECT_EQ(f.err.str(), "");
  }
  // A long target name on a rule line is not a macro name.
  CoreFixture f;
  EXPECT_FALSE(macro_line(f.s(), std::string(70, 't') + " : dep"));
  EXPECT_EQ(f.err.str(), "");
}

TEST(MacroLine, NoMacroNameIsAnError) {
  CoreFixture f;
  EXPECT_EQ(f.exit_status([&] { macro_line(f.s(), "= value"); }), 255);
  EXPECT_EQ(f.err.str(), "make: Error -- No macro name\n");
  CoreFixture k;
  k.s().keep_going = true;
  // With keep_going the call returns true: the line counts as handled although it defined nothing.
  EXPECT_TRUE(macro_line(k.s(), "+= value"));
  EXPECT_EQ(k.err.str(), "make: Error -- No macro name\n");
}

// Names are never cut: two that share their first 60 characters stay apart.
TEST(MacroLine, LongNamesStayWhole) {
  CoreFixture f;
  const std::string stem(60, 'N');
  EXPECT_TRUE(macro_line(f.s(), stem + "A = first"));
  EXPECT_TRUE(macro_line(f.s(), stem + "B = second"));
  EXPECT_EQ(value_of(f.s(), stem + "A"), "first");
  EXPECT_EQ(value_of(f.s(), stem + "B"), "second");
  // The shared 60 characters alone must not exist as a name, which they would if either definition
  // had been cut to that length.
  EXPECT_EQ(macro_lookup(f.s(), stem), nullptr);
  EXPECT_EQ(f.err.str(), "");
}

TEST(MacroDefine, PreciousMacrosCannotBeRedefined) {
  CoreFixture f;
  // The result is true although the change is refused: the line was an assignment, and a warning
  // takes the place of the new value.
  EXPECT_TRUE(macro_line(f.s(), "MAKEDIR = x"));
  EXPECT_TRUE(macro_line(f.s(), "NULL = y"));
  EXPECT_EQ(value_of(f.s(), "MAKEDIR"), "/work/dir");
  EXPECT_EQ(value_of(f.s(), "NULL"), "");
  EXPECT_EQ(f.err.str(),
            "make: Warning -- Macro `MAKEDIR' cannot be redefined\n"
            "make: Warning -- Macro `NULL' cannot be redefined\n");
}

TEST(MacroDefine, AttributeMacrosDriveTheGlobalAttributes) {
  CoreFixture f;
  MakeState& s = f.s();
  EXPECT_TRUE(macro_line(s, ".SILENT = yes"));
  EXPECT_TRUE(s.global_attributes & kAttrSilent);
  // The assigned text is not kept: yes reads back as 1, and an empty value as nothing.
  EXPECT_EQ(text_expand(s, "[$(.SILENT)]"), "[1]");
  EXPECT_TRUE(macro_line(s, ".IGNORE = 1"));
  EXPECT_TRUE(macro_line(s, ".SILENT ="));
  // An exact comparison, showing that clearing .SILENT removes its own bit and leaves .IGNORE set.
  EXPECT_EQ(s.global_attributes, kAttrIgnore);
  EXPECT_EQ(text_expand(s, "[$(.SILENT)]"), "[]");
  macro_entry* silent = macro_lookup(s, ".SILENT");
  EXPECT_TRUE(silent->flags & kMacroAttribute);
}

TEST(MacroDefine, StringVariablesSetTheProgramVariable) {
  CoreFixture f;
  MakeState& s = f.s();
  EXPECT_TRUE(macro_line(s, "SHELL = /bin/ksh"));
  EXPECT_EQ(s.shell, "/bin/ksh");
  EXPECT_TRUE(macro_line(s, "DIRSEPSTR = /"));
  EXPECT_EQ(s.dirsepstr, "/");
  EXPECT_TRUE(macro_lookup(s, "SHELL")->flags & kMacroStringVar);
  // An empty value is stored like any other, so a string variable can be cleared.
  EXPECT_TRUE(macro_line(s, "SHELLMETAS ="));
  EXPECT_EQ(s.shell_metas, "");
}

TEST(MacroDefine, RedefinitionAfterUseIsTracedUnlessDefault) {
  CoreFixture f;
  MakeState& s = f.s();
  s.verbose = true;
  macro_line(s, "A = 1");
  // Expanding the macro is what counts as use; without this step the second assignment would be
  // traced with no warning.
  text_expand(s, "$(A)");
  macro_line(s, "A = 2");
  // D is also used and then redefined, but its default flag suppresses the warning. The
  // redefinition drops that flag, so D is an ordinary macro afterwards.
  macro_define(s, "D", "1", kMacroDefault);
  text_expand(s, "$(D)");
  macro_line(s, "D = 2");
  EXPECT_EQ(f.out.str(),
            ">>> Defined macro A=1\n"
            ">>> Defined macro A=2\n"
            ">>> WARNING: Macro `A' redefined after use\n"
            ">>> Defined macro D=1\n"
            ">>> Defined macro D=2\n");
  EXPECT_FALSE(macro_lookup(s, "D")->flags & kMacroDefault);
}

TEST(CmdlineMacro, FormsAndExport) {
  CoreFixture f;
  MakeState& s = f.s();
  cmdline_macro(s, "CC=gcc");
  cmdline_macro(s, "  FLAGS = -O2 ");
  cmdline_macro(s, "FLAGS+=-g");
  cmdline_macro(s, "Y=y");
  cmdline_macro(s, "X:=$(Y)$$");
  // A word without a name is passed over here, whereas macro_line treats it as an error that can
  // end make.
  cmdline_macro(s, "=ignored");
  cmdline_macro(s, "no-assignment");
  EXPECT_EQ(value_of(s, "CC"), "gcc");
  EXPECT_EQ(value_of(s, "FLAGS"), "-O2 -g");
  EXPECT_EQ(value_of(s, "X"), "y$");
  // Expanding X yields y$ again: the $ left by $$ is not expanded a second time.
  EXPECT_EQ(text_expand(s, "$(X)"), "y$");
  EXPECT_TRUE(macro_lookup(s, "CC")->flags & kMacroImported);
  EXPECT_EQ(s.environment.get("CC"), "gcc");
  // The environment holds the joined value, so an append is exported as a whole and not just as
  // the added part.
  EXPECT_EQ(s.environment.get("FLAGS"), "-O2 -g");
  EXPECT_EQ(s.environment.get("X"), "y$");
  EXPECT_EQ(macro_lookup(s, ""), nullptr);
}

TEST(Precedence, LaterAssignmentsWin) {
  // -D before the makefile loses to it; a command-line word after it wins.
  CoreFixture f;
  MakeState& s = f.s();
  cmdline_macro(s, "CC=a");
  macro_line(s, "CC = b");
  EXPECT_EQ(value_of(s, "CC"), "b");
  cmdline_macro(s, "CC=c");
  EXPECT_EQ(value_of(s, "CC"), "c");
}

TEST(EnvImport, ImportsAllButShellUnlessEverything) {
  // BARE has no = and becomes a macro with an empty value. EQ is split at its first =, so the
  // rest, a=b, is the value.
  CoreFixture f({"HOME=/home/u", "SHELL=/bin/bash", "BARE", "MAKEDIR=/elsewhere", "EQ=a=b"});
  MakeState& s = f.s();
  env_import(s, false);
  EXPECT_EQ(value_of(s, "HOME"), "/home/u");
  EXPECT_EQ(value_of(s, "EQ"), "a=b");
  ASSERT_NE(macro_lookup(s, "BARE"), nullptr);
  EXPECT_EQ(value_of(s, "BARE"), "");
  EXPECT_EQ(s.shell, "/root/bin/sh");        // SHELL skipped
  EXPECT_EQ(value_of(s, "MAKEDIR"), "/work/dir");  // precious, and no warning
  EXPECT_EQ(f.err.str(), "");
  EXPECT_FALSE(s.global_attributes & kAttrSilent);
  EXPECT_TRUE(macro_lookup(s, "HOME")->flags & kMacroImported);
  // The second argument lifts the exception for SHELL. It also makes the precious MAKEDIR give a
  // warning, which the first import did not.
  env_import(s, true);
  EXPECT_EQ(s.shell, "/bin/bash");
  EXPECT_EQ(f.err.str(), "make: Warning -- Macro `MAKEDIR' cannot be redefined\n");
}

TEST(EnvImport, ModesDecideWhenTheEnvironmentIsRead) {
  struct Case {
    EnvironmentMode mode;
    // The makefile line sits between the two import calls, so the value of CC tells which of them
    // read the environment.
    const char* result;  // CC after env-before, makefile, env-after
  } cases[] = {
      {EnvironmentMode::kDefault, "make"},
      {EnvironmentMode::kLate, "env"},
      {EnvironmentMode::kNone, "make"},
  };
  for (const Case& c : cases) {
    CoreFixture f({"CC=env", "ONLY=env"});
    MakeState& s = f.s();
    s.environment_mode = c.mode;
    import_environment_before_makefiles(s);
    macro_line(s, "CC = make");
    import_environment_after_makefiles(s);
    EXPECT_EQ(value_of(s, "CC"), c.result);
    // ONLY is set nowhere but in the environment. It separates the default mode from none, as CC
    // ends up as make in both.
    EXPECT_EQ(macro_lookup(s, "ONLY") != nullptr, c.mode != EnvironmentMode::kNone);
  }
}

TEST(Export, ChangesTheChildrensEnvironment) {
  CoreFixture f({"KEEP=1", "CC=old"});
  MakeState& s = f.s();
  macro_line(s, "CC = gcc");
  macro_line(s, "EXTRA = $(CC) -O");
  macro_export(s, "CC", "gcc");
  std::vector<std::string> env = s.environment.as_vector();
  // EXTRA is missing, since a makefile assignment alone does not reach the environment. CC changed
  // only through macro_export.
  EXPECT_EQ(env, std::vector<std::string>({"KEEP=1", "CC=gcc"}));
  // Neither an empty name nor one containing = can name an environment variable; both calls warn
  // and go on.
  macro_export(s, "", "x");
  macro_export(s, "A=B", "x");
  EXPECT_EQ(f.err.str(),
            "make: Warning -- Could not export environment variable \n"
            "make: Warning -- Could not export environment variable A=B\n");

  export_all_macros(s);
  EXPECT_EQ(s.environment.get("EXTRA"), "$(CC) -O");  // the macro's value, unexpanded
  EXPECT_EQ(s.environment.get("SHELL"), "/root/bin/sh");
  EXPECT_EQ(s.environment.get("MAKEDIR"), std::nullopt);  // no-export
  EXPECT_EQ(s.environment.get("PWD"), std::nullopt);
  EXPECT_EQ(s.environment.get("NULL"), std::nullopt);
}

TEST(SpecialMacros, StartUpValues) {
  CoreFixture f;
  MakeState& s = f.s();
  struct Case {
    const char* name;
    const char* value;
  } cases[] = {
      {"SWITCHAR", "-"},           {"OSVERSION", "5"},        {"OSRELEASE", "10"},
      {"SHELL", "/root/bin/sh"},   {"GROUPSHELL", "/root/bin/sh"},
      {"SHELLFLAGS", "-c"},        {"DIRSEPSTR", "/\\:"},     {"SHELLMETAS", ""},
      {"GROUPFLAGS", ""},          {"GROUPSUFFIX", ""},       {".SETDIR", ""},
      {"MAKEDIR", "/work/dir"},    {"PWD", "/work/dir"},
      {"MAKESTARTUP", "/root/etc/startup.mk"},                {"NULL", ""},
      {".SILENT", ""},             {".PROLOG", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(macro_lookup(s, c.name), nullptr);
    EXPECT_EQ(value_of(s, c.name), c.value);
  }
  // Compared with the full mask because a test for non-zero would already pass with one of the
  // three flags set.
  EXPECT_EQ(macro_lookup(s, "MAKEDIR")->flags & (kMacroPrecious | kMacroNoExport | kMacroStringVar),
            kMacroPrecious | kMacroNoExport | kMacroStringVar);
  // Defining .SILENT with an empty value at start-up must not switch the attribute on.
  EXPECT_EQ(s.global_attributes, 0);
  EXPECT_EQ(f.err.str(), "");
}

TEST(SpecialMacros, UnknownDirectoryAndVersionZero) {
  testing::CoreFixture f;
  StartupFacts facts = testing::test_facts();
  facts.current_directory.reset();
  facts.os_major = 0;
  // A second state is needed because the fixture's own was already set up with a known directory.
  MakeState s2(std::vector<std::string>{});
  // Sends this state's messages to the fixture's stream, where the warning is checked.
  s2.err = &f.err;
  init_special_macros(s2, facts);
  EXPECT_EQ(value_of(s2, "MAKEDIR"), "*unknown");
  EXPECT_EQ(value_of(s2, "PWD"), "*unknown");
  // A major version of 0 is reported as 1.
  EXPECT_EQ(value_of(s2, "OSVERSION"), "1");
  EXPECT_EQ(f.err.str(), "make: Warning -- Unable to determine current directory\n");
}

TEST(ShellVariables, ExpandedOnceUnlessLiteral) {
  CoreFixture f;
  MakeState& s = f.s();
  macro_line(s, "ROOT = /opt");
  macro_line(s, "SHELL = $(ROOT)/bin/sh");
  // The := form turns $$ into $ at once, leaving the text $(ROOT) marked as literal. The later
  // expansion skips it, while SHELL, defined with a plain =, still has its reference replaced by
  // /opt.
  macro_line(s, "GROUPSHELL := $$(ROOT)");
  expand_shell_variables(s);
  EXPECT_EQ(s.shell, "/opt/bin/sh");
  EXPECT_EQ(s.group_shell, "$(ROOT)");
  EXPECT_EQ(s.shell_flags, "-c");
}

}  // namespace
}  // namespace mk

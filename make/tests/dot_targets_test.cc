// What each special target does while the makefile is read.
#include <gtest/gtest.h>

#include "make/dot_targets.h"
#include "make/tests/make_command_fixture.h"

namespace mk {
namespace {

// .SOURCE and .SUFFIXES are recognized by how the word starts, so .SOURCE.c and .SUFFIXESX belong
// to them, and the leading dot is required. .SETDIR counts as an attribute only with its =value
// part. For attributes and operators 0 means no match, and an operator must match as a whole word.
TEST(SpecialTargetWords, ClassesAttributesAndOperators) {
  EXPECT_EQ(special_class(".SOURCE.c"), SpecialClass::kSource);
  EXPECT_EQ(special_class(".SUFFIXESX"), SpecialClass::kSuffixes);
  EXPECT_EQ(special_class(".INCLUDEX"), SpecialClass::kNone);  // exact names stay exact
  EXPECT_EQ(special_class("SOURCE"), SpecialClass::kNone);
  EXPECT_EQ(attribute_code(".SETDIR=/a/b"), 0x0040);
  EXPECT_EQ(attribute_code(".SETDIR"), 0);
  EXPECT_EQ(attribute_code(".PRECIOUSX"), 0);
  EXPECT_EQ(operator_code(":"), kOpColon);
  EXPECT_EQ(operator_code(":|"), kOpBar);
  EXPECT_EQ(operator_code(":::"), 0);
  EXPECT_EQ(operator_code(":x"), 0);
}

using testing::MakeRun;
class SpecialTargetsTest : public testing::MakeCommandTest {
 protected:
  MakeRun dump(const std::string& text) {
    write("makefile", text);
    return run({"-p", "-q", "-r"});
  }
};

TEST_F(SpecialTargetsTest, SourceAndSuffixLists) {
  // The dump shows .SOURCE with a alone, without the .NULL it holds by default. For .SOURCE.c the
  // :- operator replaces the earlier b c with d.
  MakeRun r = dump(".SOURCE :\n.SOURCE :: a\n.SOURCE.c : b c\n.SOURCE.c :- d\n.SUFFIXES : .c .o\nall :\n");
  EXPECT_EQ(r.err, "make: makefile: line 2:  Warning -- Operator after special target treated as `:'\n");
  EXPECT_NE(r.out.find("\n.SOURCE : a \n\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\n.SOURCE.c : d \n\n"), std::string::npos);
  EXPECT_NE(r.out.find("\n.SUFFIXES : .c .o \n\n"), std::string::npos);
}

TEST_F(SpecialTargetsTest, RecipeHoldingAndDefault) {
  // The prerequisite x of .DEFAULT does not reach the dump, and the second .ERROR recipe replaces
  // the first instead of extending it.
  MakeRun r = dump(".DEFAULT : x\n\techo default\n.ERROR :\n\techo one\n.ERROR :\n\techo two\nall :\n");
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("\n.DEFAULT : \n\techo default\n\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\n.ERROR : \n\techo two\n\n"), std::string::npos);
  // None of them becomes the first target.
  EXPECT_NE(r.out.find("# *** FIRST TARGET ***\nall : \n"), std::string::npos);

  MakeRun setdir = dump(".SETDIR=/ .DEFAULT :\n\techo d\nall :\n");
  EXPECT_EQ(setdir.err, "make: makefile: line 1:  Warning -- .SETDIR ignored on special target [.DEFAULT]\n");
}

TEST_F(SpecialTargetsTest, ExportPutsMacrosIntoTheChildrensEnvironment) {
  // B is exported as its unexpanded text, so the child sees $(A) two and not "one two". The
  // undefined name in the list does not stop the run.
  write("makefile", "A = one\nB = $(A) two\n.EXPORT : A B UNDEFINED\nall :\n\t@printenv A B\n");
  MakeRun r = run({"-r"});
  EXPECT_EQ(r.out, "one\n$(A) two\n");
  EXPECT_EQ(r.status, 0);
}

TEST_F(SpecialTargetsTest, ImportDefinesMacrosFromTheEnvironment) {
  env["HOME2"] = "h2";
  env["SHELL"] = "/bin/bash";
  // NOPE is absent from the environment, but the .IGNORE attribute on that line turns the error
  // into silence and no macro is defined. HOME2 arrives as a plain macro.
  MakeRun r = dump(".IMPORT : HOME2\n.IMPORT .IGNORE : NOPE\nall :\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(macro_lines(r.out, {"HOME2", "NOPE"}), "HOME2 := h2\n");
  // SHELL comes only with .EVERYTHING.
  EXPECT_EQ(macro_lines(r.out, {"SHELL"}), "SHELL := /bin/sh\t# String Variable\n");
  MakeRun everything = dump(".IMPORT : .EVERYTHING\nall :\n");
  EXPECT_NE(macro_lines(everything.out, {"SHELL"}).find("/bin/bash"), std::string::npos);

  MakeRun missing = dump("\n.IMPORT : NOPE\n");
  EXPECT_EQ(missing.err, "make: makefile: line 2:  Error -- Imported macro `NOPE' not found in environment\n");
  EXPECT_EQ(missing.status, 255);
  // .IGNORE as a target of its own has the same effect on later imports as the attribute.
  MakeRun global_ignore = dump(".IGNORE :\n.IMPORT : NOPE\nall :\n");
  EXPECT_EQ(global_ignore.err, "");
}

TEST_F(SpecialTargetsTest, AttributesOnSpecialTargetsDrawWarnings) {
  // .PRECIOUS gets the general warning, while .SETDIR gets its own, which names the target.
  // .SHELLPERLINE carries no attribute and draws none.
  MakeRun r = dump(".EXPORT .PRECIOUS : A\n.SETDIR=x .EXPORT : A\n.SHELLPERLINE :\nall :\n");
  EXPECT_EQ(r.err,
            "make: makefile: line 1:  Warning -- Attributes possibly ignored\n"
            "make: makefile: line 2:  Warning -- .SETDIR ignored on special target [.EXPORT]\n");
}

TEST_F(SpecialTargetsTest, ModeSwitches) {
  // Brace expansion multiplies words once switched on.
  MakeRun braces = dump("all : x{a b}y\n.BRACEEXPAND :\nnext : x{a b}y {{z}}\n");
  EXPECT_NE(braces.out.find("\nall : x{a b}y \n"), std::string::npos) << braces.out;
  EXPECT_NE(braces.out.find("\nnext : xay xby {z} \n"), std::string::npos) << braces.out;

  // A library member is a prerequisite of its library unless .NOAUTODEPEND.
  MakeRun members = dump("lib(m.o) : m.c\n.NOAUTODEPEND :\nother(n.o) : n.c\n");
  EXPECT_NE(members.out.find("\nlib .LIBRARY : m.o \n"), std::string::npos) << members.out;
  EXPECT_NE(members.out.find("\nlib(m.o) : m.c \n"), std::string::npos);
  EXPECT_EQ(members.out.find("\nother .LIBRARY : n.o"), std::string::npos);

  // Under .POSIX "[" and "]" lines are ordinary recipe lines.
  MakeRun posix = dump(".POSIX :\nall :\n\t[\n\t]\n");
  EXPECT_NE(posix.out.find("\nall : \n\t[\n\t]\n\n"), std::string::npos) << posix.out;
}

}  // namespace
}  // namespace mk

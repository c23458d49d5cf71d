// expand_text (text blocks and operands) and expand_value (template codes).
#include <gtest/gtest.h>

#include "install/template_expand.h"
#include "install/text_expand.h"
#include "install/tests/install_fixture.h"

namespace install {
namespace {

using testing::InstallFixture;

struct Case {
  const char* text;
  const char* expected;
};

// The state is filled in by hand so that no name has to open a box. A name matches whole and in
// its own case: $ro stands for the root, while $rootdir and $Root stay as written. A carriage
// return is dropped at the very end of the text but kept before a newline.
TEST(ExpandText, EscapesAndBuiltInNames) {
  InstallFixture fixture;
  Session& session = fixture.start();
  session.state.root = "c:";
  session.state.home = "c:/";
  session.state.temp = "c:/tmp";
  session.state.install_drive = "a";
  session.state.boot = "d:";
  session.state.boot_known = true;
  const Case cases[] = {
      {"$r/etc", "c:/etc"},
      {"$ro$root$h$home", "c:c:c:/c:/"},
      {"$temp/x $install $b $boot", "c:/tmp/x a d: d:"},
      {"[$product]", "[]"},
      {"$rootdir $x $Root", "$rootdir $x $Root"},
      {"\\$r and \\\\ and \\a", "$r and \\ and a"},
      {"cost $ 5 $", "cost $ 5 $"},
      {"keep \\\nnext", "keep \\\nnext"},
      {"end\\", "end\\"},
      {"line\r", "line"},
      {"line\r\n", "line\r\n"},
      {"$i$t", "ac:/tmp"},
  };
  for (const Case& c : cases) EXPECT_EQ(expand_text(session, c.text), c.expected) << c.text;
  EXPECT_TRUE(fixture.ui().calls.empty());
}

// The backslash after $boot escapes the "a" and disappears, so the result is e:autoexec.bat with
// no separator.
TEST(ExpandText, BootNameWorksTheDriveOutOnFirstUse) {
  InstallFixture fixture;
  test_support::ScopedEnv boot("BOOTDRIVE", "e");
  Session& session = fixture.start();
  EXPECT_EQ(expand_text(session, "$boot\\autoexec.bat"), "e:autoexec.bat");
  EXPECT_TRUE(session.state.boot_known);
}

// The five answers are shared by the whole table, so the order of the rows matters. "1" and "0"
// pick the first and second $Y alternatives, "typed" fills the input box, "2" takes the text after
// the tab in the second form line, and "0" yields nothing.
TEST(ExpandValue, TemplateCodes) {
  InstallFixture fixture;
  Session& session = fixture.start({"1", "0", "typed", "2", "0"});
  session.state.root = "c:";
  const Case cases[] = {
      {"$r/bin;$t/x", "c:/bin;c:/prod/tmp/x"},
      {"$$ $v1$v9 $q $", "$ 19 q "},
      {"a${shown}b", "ab"},
      {"[$Y{yes\nno\nAsk?}][$Y{yes\nno\nAsk?}]", "[yes][no]"},
      {"<$?{preset\nName?}>", "<typed>"},
      {"=$c{~<A~>\tfirst\n~<B~>\tsecond}=", "=second="},
      {"=$c{x\tonly}=", "=="},
      {"$Yno brace", "no brace"},
      {"${ unclosed", " unclosed"},
  };
  for (const Case& c : cases) EXPECT_EQ(expand_value(session, c.text), c.expected) << c.text;
  // The rows without a closed brace add no call here, so they must not open a box.
  const std::vector<std::string> expected_calls = {
      "alert 0: shown",
      "yesno 1: Ask?",
      "yesno 1: Ask?",
      "question [preset]: Name?",
      "form 1: ~<A~>\tfirst\n~<B~>\tsecond",
      "form 1: x\tonly",
  };
  EXPECT_EQ(fixture.ui().calls, expected_calls);
}

// A value that already ends in a separator swallows the one after it: "c:/" before "/bin" gives
// c:/bin, while the last $r keeps its slash.
TEST(ExpandValue, RootWithTrailingSeparatorSkipsTheNextOne) {
  InstallFixture fixture;
  Session& session = fixture.start();
  session.state.root = "c:/";
  session.state.temp = "c:\\t\\";
  EXPECT_EQ(expand_value(session, "$r/bin $t\\x $r"), "c:/bin c:\\t\\x c:/");
}

// The directory exists beforehand, so no question about creating it comes up; the single answer
// would not cover one.
TEST(ExpandValue, AsksForTheRootOnFirstUse) {
  InstallFixture fixture;
  Session& session = fixture.start({"c:\\prod\\"}, false);
  std::filesystem::create_directories(fixture.target("prod"));
  EXPECT_EQ(expand_value(session, "$r/bin"), "c:\\prod/bin");
  EXPECT_TRUE(session.state.root_chosen);
}

}  // namespace
}  // namespace install

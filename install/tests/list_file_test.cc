// The list file, its sets and the two selection forms over a fake screen.
#include "install/list_file.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "install/file_list.h"
#include "install/interpreter.h"
#include "install/script.h"
#include "install/selection_forms.h"
#include "install/termination.h"
#include "install/tests/install_fixture.h"

namespace install {
namespace {

using testing::InstallFixture;

// Starts an entry with its working sets equal to its default sets, as if no choice had been made
// yet.
ListEntry entry(std::string sets, std::string path, std::int64_t allocated = 0) {
  ListEntry e;
  e.default_sets = sets;
  e.working_sets = sets;
  e.path = std::move(path);
  e.allocated = allocated;
  return e;
}

// The count of 3 covers entries only, so comments do not use it up and the last line is left
// unread. Fields may be parted by any mix of blanks and tabs, and a carriage return at the end is
// not part of the text.
TEST(ListParse, FieldsCommentsAndSizes) {
  ParsedList parsed = parse_list(
      "3\r\n"
      "# comment lines are not counted\n"
      "1 1 aB\tsrc/ls.exe=bin/ls.exe\tList files\r\n"
      "#another\n"
      "2\t0  c-   doc/readme\n"
      "1 4097 $a bin/z.gz\t\t  squeezed\n"
      "9 9 x not-read\n",
      2048);
  ASSERT_TRUE(parsed.malformed.empty()) << parsed.malformed;
  ASSERT_FALSE(parsed.premature_end);
  ASSERT_EQ(parsed.entries.size(), 3u);
  const ListEntry& ls = parsed.entries[0];
  EXPECT_EQ(ls.diskette, 1);
  EXPECT_EQ(ls.size, 1);
  // Sizes are rounded up to whole clusters of 2048 bytes: 1 byte takes one cluster, 0 bytes take
  // none, and 4097 bytes take three, which is 6144.
  EXPECT_EQ(ls.allocated, 2048);
  EXPECT_EQ(ls.default_sets, "aB");
  EXPECT_EQ(ls.path, "src/ls.exe=bin/ls.exe");
  EXPECT_EQ(ls.brief, "List files");
  EXPECT_EQ(parsed.entries[1].diskette, 2);
  EXPECT_EQ(parsed.entries[1].allocated, 0);
  EXPECT_EQ(parsed.entries[1].path, "doc/readme");
  EXPECT_EQ(parsed.entries[1].brief, "");
  EXPECT_EQ(parsed.entries[2].allocated, 3 * 2048);
  EXPECT_EQ(parsed.entries[2].brief, "squeezed");
  // The codes share a field with the set letters: "$a" is set a with the code $, and "c-" is set c
  // with the code -.
  EXPECT_EQ(compression_mode(parsed.entries[2]), '$');
  EXPECT_TRUE(has_code(parsed.entries[1], '-'));
}

TEST(ListParse, BrokenFiles) {
  struct Case {
    const char* text;
    bool premature_end;
    const char* malformed;
  } cases[] = {
      {"2\n1 10 a one\n", true, ""},
      {"1\n# only a comment\n", true, ""},
      {"", false, "the first line is not a count of entries"},
      {"three\n", false, "the first line is not a count of entries"},
      {"-1\n", false, "the first line is not a count of entries"},
      {"2 entries\n", false, "the first line is not a count of entries"},
      {"1\n1 ten a x\n", false, "line 2 is not a list entry"},
      {"1\n1 10\n", false, "line 2 is not a list entry"},
      {"2\n1 10 a x\n1 10 a\n", false, "line 3 is not a list entry"},
      {"1\n\n", false, "line 2 is not a list entry"},
      {"1\n-3 10 a x\n", false, "line 2 is not a list entry"},
      {"1\n1 99999999999999999999 a x\n", false, "line 2 is not a list entry"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ParsedList parsed = parse_list(c.text, 512);
    EXPECT_EQ(parsed.premature_end, c.premature_end);
    EXPECT_EQ(parsed.malformed, c.malformed);
  }
}

// A lower-case letter means the entry is in the set and selected, an upper-case one that it is in
// the set but not selected. in_set() accepts both; selected_in() wants the lower-case letter in
// the entry, whatever the case of its argument, so asking for 'B' on "aB" is false.
TEST(ListSets, MembershipAndTheSetStatements) {
  FileList list;
  list.entries = {entry("aB", "bin/ls"), entry("A", "bin/cat"), entry("Ab", "bin/catalog"),
                  entry("b", "doc/cat.txt")};
  EXPECT_TRUE(selected_in(list.entries[0], 'a'));
  EXPECT_TRUE(in_set(list.entries[0], 'b'));
  EXPECT_FALSE(selected_in(list.entries[0], 'B'));
  EXPECT_FALSE(in_set(list.entries[3], 'a'));

  // Every entry of a and not of c moves into c with its own case.
  add_set(list, 'a', 'c');
  EXPECT_EQ(list.entries[0].working_sets, "cB");
  EXPECT_EQ(list.entries[1].working_sets, "C");
  // The defaults move along with the working sets, or restoring them would bring back the old
  // letter.
  EXPECT_EQ(list.entries[1].default_sets, "C");
  EXPECT_EQ(list.entries[3].working_sets, "b");
  add_set(list, 'b', 'c');  // all of b is in c already, except doc/cat.txt
  EXPECT_EQ(list.entries[0].working_sets, "cB");
  EXPECT_EQ(list.entries[3].working_sets, "c");

  // The first c entry holding "cat" takes the place in B of the first B
  // entry holding "cat", with that entry's case.
  replace_entry(list, 'c', "cat", 'b');
  // Before the call, bin/cat holds "C" and bin/catalog "Cb". bin/cat loses its C and receives the
  // lower-case b, while in bin/catalog a blank takes the place of the b, giving "C ".
  EXPECT_EQ(list.entries[1].working_sets, "b");
  EXPECT_EQ(list.entries[2].working_sets, "C ");
  // No path holds "nothing", so the list stays as it is.
  replace_entry(list, 'c', "nothing", 'b');
  EXPECT_EQ(list.entries[1].working_sets, "b");

  // bin/ls now holds "cB": selected in c, but only a member of b, which is not enough to be
  // copied.
  EXPECT_TRUE(copyable(list, 'c', "ls"));
  EXPECT_FALSE(copyable(list, 'b', "ls"));
  EXPECT_TRUE(copyable(list, 'b', "cat"));  // the first path holding "cat"
  EXPECT_FALSE(copyable(list, 'a', "missing"));
}

// The name is what follows the last of the separators =, ;, ! and /. A path that ends in a slash
// therefore has an empty name.
TEST(ListSets, DisplayNames) {
  struct Case {
    const char* path;
    const char* name;
  } cases[] = {{"src/ls.exe=bin/ls.exe", "ls.exe"}, {"a=b", "b"}, {"x;y", "y"},
               {"!doc/words", "words"}, {"!plain", "plain"}, {"dir/", ""}};
  for (const Case& c : cases) EXPECT_EQ(display_name(c.path), c.name) << c.path;
}

class ListTest : public ::testing::Test {
 protected:
  InstallFixture fixture;

  int run(const std::string& text, std::vector<std::string> answers = {}) {
    return fixture.run_script(text, std::move(answers));
  }
  const std::vector<std::string>& calls() { return fixture.ui().calls; }
  std::vector<std::string> selection_calls() { return fixture.ui().calls_starting("selection"); }
  std::int16_t variable(char letter) { return fixture.session().variables[Variables::number_of(letter)]; }
  // The required figure of a space line, after checking that the remaining
  // figure is available less required.
  static long long required_in(const std::string& call) {
    long long required = 0, available = 0, remaining = 0;
    std::size_t at = call.find("Space  required:");
    EXPECT_NE(at, std::string::npos) << call;
    // EXPECT does not leave the function, so this return keeps the scan below from starting at an
    // invalid position.
    if (at == std::string::npos) return -1;
    // A blank in the format matches any run of blanks, so the padding of the columns does not
    // matter.
    EXPECT_EQ(std::sscanf(call.c_str() + at, "Space  required: %lld  available: %lld  remaining: %lld",
                          &required, &available, &remaining),
              3)
        << call;
    EXPECT_EQ(remaining, available - required) << call;
    return required;
  }
  // Set when a list is loaded, so it may be asked for only after a run. The tests state space in
  // multiples of it rather than in fixed numbers of bytes.
  std::int64_t cluster() { return fixture.session().list.cluster_size; }
};

// Declining to try again ends the installer, as does a list that opens but is wrong; the wrong
// ones are not offered for another try and need no answer.
TEST_F(ListTest, LoadingFailures) {
  struct Case {
    std::string list;  // absent file when empty
    std::vector<std::string> answers;
    std::string box;
  } cases[] = {
      {"", {"0"}, "alert 0: File \"a:/files.lst\":\nCannot open list file."},
      {"2\n1 10 a x\n", {},
       "alert 0: ERROR\nPremature end-of-file while reading \"a:/files.lst\".\n** INSTALLATION TERMINATED **"},
      {"1\n1 x a x\n", {},
       "alert 0: ERROR\nBad list file \"a:/files.lst\":\nline 2 is not a list entry.\n** INSTALLATION TERMINATED **"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    // The drives last for the whole test, so the file of the case before must go first.
    std::remove(fixture.diskette("files.lst").c_str());
    if (!c.list.empty()) test_support::write_file(fixture.diskette("files.lst"), c.list);
    EXPECT_EQ(run("list files.lst\n", c.answers), 1);
    EXPECT_EQ(fixture.ui().calls_starting("alert 0:"), std::vector<std::string>{c.box});
    EXPECT_EQ(calls().back(), "shutdown");
  }
  // The open is offered again until the file is there.
  std::remove(fixture.diskette("files.lst").c_str());
  fixture.start({"1"});
  // The file appears only while the question is on the screen, and the answer "1" then makes the
  // second attempt succeed. The hook is set after start(), which replaces the screen.
  fixture.ui().on_yesno = [this](const std::string&) {
    test_support::write_file(fixture.diskette("files.lst"), "1\n1 5 a x\n");
  };
  build_list(fixture.session(), "a:/files.lst");
  EXPECT_EQ(fixture.session().list.entries.size(), 1u);
}

// No drive q is set up, so the free space of the root cannot be found. The list itself is
// readable, which leaves the root as the only cause.
TEST_F(ListTest, RootDriveUnknown) {
  test_support::write_file(fixture.diskette("files.lst"), "0\n");
  fixture.start();
  fixture.session().state.root = "q:/prod";
  // EXPECT_THROW checks only the type. The inner handler looks at the status and throws again so
  // that the outer check still sees the exception.
  EXPECT_THROW(
      {
        try {
          build_list(fixture.session(), "a:/files.lst");
        } catch (const InstallExit& exit) {
          EXPECT_EQ(exit.status, 1);
          throw;
        }
      },
      InstallExit);
  EXPECT_EQ(fixture.ui().calls_starting("alert 0:"),
            std::vector<std::string>{"alert 0: ERROR\nBad ROOTDIR \"q:/prod\"."});
}

// A form yields one line with its starting figures, one per entry and one at the end. The numbers
// in an answer count entries in name order from 0, so "0 2" in set a means alpha and zed, not the
// first and third lines of the file.
TEST_F(ListTest, FileFormSortsChoosesAndKeepsTheChoices) {
  test_support::write_file(fixture.diskette("files.lst"),
                           "5\n"
                           "1 100 aB\tsrc/zed=bin/zed\tLast by name\n"
                           "2 3000 A bin/alpha\n"
                           "1 10 b bin/beta\tOnly in b\n"
                           "1 10 a-* !doc/gamma\n"
                           "1 10 c bin/delta\n");
  ASSERT_EQ(run("list files.lst\nselect A\nselect a\nselect b\ncopyable a zed Z\ncopyable a alpha Y\n",
                {"select:0 2", "select:", "select:none 1 default"}),
            -1);
  std::int64_t c = cluster();
  std::string big = std::to_string(allocated_size(3000, c));
  auto lines = selection_calls();
  // First form: alpha, gamma and zed in name order; alpha and zed toggled.
  ASSERT_EQ(lines.size(), 5u + 5u + 4u);
  // At first gamma and zed are selected, 10 and 100 bytes, one cluster each. alpha holds an
  // upper-case A and does not count yet.
  EXPECT_EQ(required_in(lines[0]), 2 * c);
  // The size is right-aligned in 6 columns. The name is padded to 12, followed by two blanks and a
  // description of 50, empty here.
  EXPECT_EQ(lines[1], "selection line:  \xFB  " + std::string(6 - big.size(), ' ') + big + "  alpha" +
                          std::string(7 + 2 + 50, ' '));
  // "selection line: " takes 16 characters, so these two are the columns of the mark.
  EXPECT_EQ(lines[2].substr(16, 2), " \xFB");
  EXPECT_NE(lines[2].find("gamma"), std::string::npos);
  EXPECT_EQ(lines[3].substr(16, 2), "  ");
  EXPECT_NE(lines[3].find("zed" + std::string(11, ' ') + "Last by name"), std::string::npos);
  // alpha is on and zed is off now, which leaves alpha and gamma.
  EXPECT_EQ(required_in(lines[4]), allocated_size(3000, c) + c);
  // The second form of the set starts from those choices.
  EXPECT_EQ(required_in(lines[5]), allocated_size(3000, c) + c);
  // Set b holds beta and zed; none, zed, then the defaults back: beta only.
  EXPECT_EQ(required_in(lines[10]), c);
  EXPECT_EQ(lines[13].substr(0, 15), "selection end: ");
  EXPECT_EQ(required_in(lines[13]), c);
  // "default" in the form of set b must not touch the choices in set a: zed stays off there and
  // alpha stays on.
  EXPECT_EQ(variable('Z'), 0);
  EXPECT_EQ(variable('Y'), 1);
  // The list stays in the forms' order.
  EXPECT_EQ(fixture.session().list.entries.front().path, "bin/alpha");
}

// The options stand for sets a, b and c, each on or off by its variable. Space is counted over
// entries, not sums of sets, and an entry counts only when it is selected in a set that is on.
TEST_F(ListTest, OptionFormCountsEachEntryOnce) {
  test_support::write_file(fixture.diskette("files.lst"),
                           "4\n1 10 ab one\n1 10 a two\n1 10 B three\n1 10 c four\n");
  ASSERT_EQ(run("list files.lst\nA = 1\nB = 0\nC = 1\n"
                "options\nA Base files\nB Extras\nC More\nend options\n"
                "options\nA Base files\nB Extras\nC More\nend options\n",
                {"select:2 1", "select:all none default"}),
            -1);
  std::int64_t c = cluster();
  std::string two = std::to_string(2 * c);
  auto lines = selection_calls();
  // Two forms of five lines each: the start, three options and the end.
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[0].substr(0, 25), "selection Select Options:");
  EXPECT_EQ(required_in(lines[0]), 3 * c);  // sets a and c
  // After C off and B on: the option text keeps the blank after its name.
  EXPECT_EQ(lines[1], "selection line:  \xFB  " + std::string(8 - two.size(), ' ') + two + "   Base files" +
                          std::string(39, ' '));
  EXPECT_EQ(lines[2].substr(16, 2), " \xFB");
  EXPECT_EQ(lines[3].substr(16, 2), "  ");
  // "three" is in b only as an upper-case B, so switching b on adds nothing for it.
  EXPECT_EQ(required_in(lines[4]), 2 * c);  // "one" counted once for a and b
  EXPECT_EQ(variable('A'), 1);
  EXPECT_EQ(variable('B'), 1);
  // The second form's defaults are what the first one left.
  EXPECT_EQ(variable('C'), 0);
  // "all" and "none" change the choices on the way, and "default" brings back A and B on and C
  // off.
  EXPECT_EQ(required_in(lines[5]), 2 * c);
  EXPECT_EQ(required_in(lines[9]), 2 * c);
}

// The two malformed set statements must have no effect, for the results below follow from the
// correct ones alone.
TEST_F(ListTest, SetStatementsOfAScript) {
  test_support::write_file(fixture.diskette("files.lst"), "3\n1 1 aB bin/ls\n1 1 A bin/cat\n1 1 b doc/cat\n");
  ASSERT_EQ(run("list files.lst\n"
                "add something else\nadd set a b\nreplace a cat b\n"  // not the statements' form: ignored
                "add set a to c\nreplace c cat in b\ncopyable c ls L\ncopyable b cat K\n"),
            -1);
  const auto& entries = fixture.session().list.entries;
  // Adding a to c turns "aB" into "cB" and "A" into "C". The replace then gives bin/cat the b of
  // doc/cat, whose only letter becomes a blank.
  EXPECT_EQ(entries[0].working_sets, "cB");
  EXPECT_EQ(entries[1].working_sets, "b");
  EXPECT_EQ(entries[2].working_sets, " ");
  EXPECT_EQ(variable('L'), 1);
  EXPECT_EQ(variable('K'), 1);
}

// Eleven options fit, twelve are a fatal error. No list is loaded, so the statement does not
// depend on one.
TEST_F(ListTest, OptionFormRoomOnTheScreen) {
  auto options = [](int count) {
    std::string block = "options\n";
    // Each option needs its own letter, and counting up from A gives twelve of them, A to L.
    for (int i = 0; i < count; ++i) block += std::string(1, static_cast<char>('A' + i)) + " option\n";
    return block + "end options\n";
  };
  EXPECT_EQ(run(options(11), {"select:"}), -1);
  ::testing::internal::CaptureStderr();
  // No answers are passed because the installer gives up before the form can ask.
  EXPECT_EQ(run(options(12)), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "\n\nFatal Internal Error in function: too many options (setup_options(2))\n");
}

}  // namespace
}  // namespace install

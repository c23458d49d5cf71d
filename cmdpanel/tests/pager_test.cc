// The pager of the wait scripts: its options, its pages, and the program.
#include "cmdpanel/pager.h"

#include <gtest/gtest.h>

#include <sstream>

#include "testsupport/test_support.h"

namespace cmdpanel {
namespace {

TEST(Pager, Options) {
  struct {
    std::vector<std::string> args;
    bool ok;
    const char* prompt;
    bool squeeze;
  } rows[] = {
      {{}, true, "--More--", false},
      {{"-P", "VLM Make"}, true, "VLM Make", false},
      {{"-PVLM"}, true, "VLM", false},
      {{"-A", "-s", "-P", "man page"}, true, "man page", true},
      {{"-AsP", "x"}, true, "x", true},
      {{"-P"}, false, "", false},
      {{"-q"}, false, "", false},
      {{"file"}, false, "", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.args));
    std::string error;
    auto options = parse_pager_arguments(row.args, error);
    ASSERT_EQ(options.has_value(), row.ok);
    if (!row.ok) {
      EXPECT_EQ(error, kPagerUsage);
      continue;
    }
    EXPECT_EQ(options->prompt, row.prompt);
    EXPECT_EQ(options->squeeze, row.squeeze);
  }
}

// Pages the text on a screen of four rows (three lines a page), answering
// each prompt from `answers`, and gives what was shown with each prompt
// as "<P>".
std::string paged(const std::string& text, std::vector<bool> answers, PagerOptions options = {}, int columns = 80) {
  options.prompt = "<P>";
  std::istringstream in(text);
  std::ostringstream out;
  std::size_t asked = 0;
  page(in, out, options, Screen{4, columns}, [&] { return asked < answers.size() ? answers[asked++] : true; });
  return out.str();
}

TEST(Pager, PagesOfOneScreenLessTheirPrompt) {
  EXPECT_EQ(paged("1\n2\n3\n4\n5\n", {}), "1\n2\n3\n<P>4\n5\n<P>");
  EXPECT_EQ(paged("1\n2\n3\n", {}), "1\n2\n3\n<P>");  // the last page waits too
  EXPECT_EQ(paged("", {}), "<P>");
  EXPECT_EQ(paged("1\n2\n3\n4\n5\n", {false}), "1\n2\n3\n<P>");  // q at the first prompt
  EXPECT_EQ(paged("no newline", {}), "no newline\n<P>");
}

TEST(Pager, LongLinesTakeTheirScreenLinesAndBlankRunsCanBeSqueezed) {
  EXPECT_EQ(paged(std::string(25, 'x') + "\n1\n2\n", {}, {}, 10), std::string(25, 'x') + "\n<P>1\n2\n<P>");
  PagerOptions squeeze;
  squeeze.squeeze = true;
  EXPECT_EQ(paged("a\n\n\n\nb\n", {}, squeeze), "a\n\nb\n<P>");
  EXPECT_EQ(paged("a\n\n\n\nb\n", {}), "a\n\n\n<P>\nb\n<P>");
}

TEST(Pager, ProgramPassesTextThroughWithoutATerminalAndRefusesBadOptions) {
  auto through = test_support::run_program({MORE_PATH, "-P", "VLM Make"}, {{}, {}, "one\ntwo\n", 10});
  EXPECT_EQ(through.status, 0);
  EXPECT_EQ(through.out, "one\ntwo\n");
  auto bad = test_support::run_program({MORE_PATH, "-z"}, {{}, {}, "", 10});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err, std::string(kPagerUsage) + "\n");
  EXPECT_EQ(bad.out, "");
}

}  // namespace
}  // namespace cmdpanel

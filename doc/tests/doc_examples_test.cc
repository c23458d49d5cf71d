// Every example of the manual pages and of the guide, run with the built
// programs; and the extractor that finds them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "doc_examples.h"
#include "example_runner.h"
#include "testsupport/test_support.h"

namespace doc_examples {
namespace {
namespace fs = std::filesystem;

// One test parameter. When error is set, example is empty, so the test must look at error first.
struct Documented {
  std::string test_name;
  Example example;
  std::string error;  // why the source's examples could not be read
};

// GoogleTest accepts letters, digits and underscores in a parameter's name, so make.1 with an
// example first-run becomes make_1_first_run. Names must stay distinct after that change, since
// duplicates are refused: a-b and a_b on one page would clash.
std::string test_name(const fs::path& file, const std::string& name) {
  std::string text = file.filename().string() + "_" + name;
  for (char& c : text)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  return text;
}

// Runs while the tests are registered, before any test body, and gives one entry for each example
// to be tested from man/ and the .md files beside it. A source that cannot be parsed gives a
// single entry with the message and none of its examples.
std::vector<Documented> all_examples() {
  std::vector<fs::path> sources;
  for (const auto& entry : fs::directory_iterator(fs::path(DOC_DIR) / "man")) sources.push_back(entry.path());
  for (const auto& entry : fs::directory_iterator(fs::path(DOC_DIR)))
    if (entry.path().extension() == ".md") sources.push_back(entry.path());
  // Directory order is unspecified; sorting keeps the order of the tests stable.
  std::sort(sources.begin(), sources.end());
  std::vector<Documented> list;
  for (const fs::path& source : sources) {
    std::string text = test_support::read_file(source);
    try {
      std::vector<Example> found = source.extension() == ".md" ? from_markdown(text, source.filename().string())
                                                                : from_roff(text, source.filename().string());
      for (Example& example : found) {
        // The installer's product is one diskette shown across three pages;
        // DocumentedProduct installs it whole.
        if (std::find(example.needs.begin(), example.needs.end(), "install-session") != example.needs.end())
          continue;
        list.push_back({test_name(source, example.name), example, ""});
      }
    } catch (const std::runtime_error& error) {
      // A broken marker fails a test of its own instead of the whole program.
      list.push_back({test_name(source, "markers"), Example{}, error.what()});
    }
  }
  return list;
}

// Built on first use and then shared by the tests of this program, so what one example changes
// under ROOTDIR is there for the next.
const ProductRoot& product_root() {
  static ProductRoot root(BIN_DIR, STARTUP_FILE);
  return root;
}

// Test names say which example failed; its bytes would not.
void PrintTo(const Documented& documented, std::ostream* out) { *out << documented.test_name; }

class DocumentedExample : public ::testing::TestWithParam<Documented> {};

TEST_P(DocumentedExample, PrintsWhatTheTextSays) {
  ASSERT_EQ("", GetParam().error);
  const Example& example = GetParam().example;
  // Asked before the run, since a missing tool would otherwise show up as a mismatch in the text.
  if (auto why = product_root().missing(example.needs)) GTEST_SKIP() << example.source << ": " << *why;
  std::vector<CommandResult> results = run_example(example, product_root());
  // An example of files and set-up alone would otherwise pass without comparing anything.
  ASSERT_FALSE(results.empty()) << example.source << ": the example has no transcript";
  for (const CommandResult& result : results)
    EXPECT_EQ(result.expected, result.actual) << example.source << ": $ " << result.line;
}

INSTANTIATE_TEST_SUITE_P(Docs, DocumentedExample, ::testing::ValuesIn(all_examples()),
                         [](const ::testing::TestParamInfo<Documented>& info) { return info.param.test_name; });

TEST(RoffText, ReadsTheEscapesOfAnExampleAsThePageShowsThem) {
  // C++ doubles the backslashes as well: the third source is a\e\\b in the page and reads a\\b
  // there.
  struct Case {
    const char* source;
    const char* shown;
  } cases[] = {
      {"\\&.IF $(X) == 1", ".IF $(X) == 1"},
      {"cc \\-c \\-o $@ $<", "cc -c -o $@ $<"},
      {"a\\e\\\\b", "a\\\\b"},
      {"echo \\(aqx\\(aq \\(dqy\\(dq \\(gaz\\(ga", "echo 'x' \"y\" `z`"},
      {"$(L:t\\(dq+\\(dq) \\(ti \\(ha", "$(L:t\"+\") ~ ^"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.shown, roff_text(c.source)) << c.source;
  // Font changes are not among the accepted escapes, and a lone final backslash has nothing to
  // escape.
  EXPECT_THROW(roff_text("\\fBbold\\fR"), std::runtime_error);
  EXPECT_THROW(roff_text("trailing \\"), std::runtime_error);
}

// Three markers with the name one must merge into one example whose steps keep the order of the
// markers, while the last block, having no marker, is ignored.
TEST(FromRoff, CollectsFilesSetupAndTranscriptsOfOneExampleInOrder) {
  std::vector<Example> found = from_roff(
      ".\\\" setup: one touch a.c\n"
      ".PP\ntext\n"
      ".\\\" example: one file=sub/makefile needs=jobs\n.EX\nall :\n\t@echo hi\n.EE\n"
      ".\\\" transcript: one\n.EX\n$ make \\-s\nhi\n$ echo $?\n0\n.EE\n"
      ".EX\nnot an example\n.EE\n",
      "page.1");
  ASSERT_EQ(1u, found.size());
  const Example& example = found[0];
  EXPECT_EQ("page.1:1", example.source);
  EXPECT_EQ(std::vector<std::string>{"jobs"}, example.needs);
  ASSERT_EQ(3u, example.steps.size());
  EXPECT_EQ("touch a.c", example.steps[0].setup);
  EXPECT_EQ("sub/makefile", example.steps[1].file.path);
  EXPECT_EQ("all :\n\t@echo hi\n", example.steps[1].file.text);
  ASSERT_EQ(2u, example.steps[2].commands.size());
  EXPECT_EQ("make -s", example.steps[2].commands[0].line);
  EXPECT_EQ("hi\n", example.steps[2].commands[0].expected);
  EXPECT_EQ("0\n", example.steps[2].commands[1].expected);
}

TEST(FromMarkdown, ReadsTheFencedBlockAfterEachMarker) {
  std::vector<Example> found = from_markdown(
      "<!-- example: two -->\n```make\nx :\n```\n<!-- transcript: two -->\n```\n$ make\n```\n", "guide.md");
  ASSERT_EQ(1u, found.size());
  ASSERT_EQ(2u, found[0].steps.size());
  EXPECT_EQ("x :\n", found[0].steps[0].file.text);
  // No output line follows "$ make", so nothing is expected, not even a newline.
  EXPECT_EQ("", found[0].steps[1].commands[0].expected);
}

TEST(Markers, ABrokenMarkerIsAnErrorNamingTheLine) {
  // Each text trips a different check: the end of the text in finish(), the missing .EE in
  // collect(), the unknown word in marker(), output before a command in parse_transcript(), and a
  // second marker while the first still waits.
  const char* broken[] = {
      ".\\\" example: a\ntext without a block\n",  // block never comes
      ".\\\" example: a\n.EX\nno end\n",             // block does not close
      ".\\\" example: a colour=red\n.EX\n.EE\n",     // unknown word
      ".\\\" transcript: a\n.EX\noutput first\n.EE\n",
      ".\\\" example: a\n.\\\" example: b\n.EX\n.EE\n",
  };
  for (const char* text : broken) EXPECT_THROW(from_roff(text, "p.1"), std::runtime_error) << text;
}

}  // namespace
}  // namespace doc_examples

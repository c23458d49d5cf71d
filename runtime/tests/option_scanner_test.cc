/*
 * Drives the command line scanner one call at a time and compares each result with a scripted list
 * of steps. A call returns the option letter, an error character or the end value, and leaves the
 * argument and the next word's index in the scanner's fields. The scanner also remembers its place
 * inside a word of several letters, so calls depend on the ones before and each case needs a fresh
 * scanner. Messages go to standard error, which the helper captures and returns for comparison.
 */
#include "runtime/option_scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One expected call: what scan_option returns and what option_argument holds right after it.
struct Step {
  int result;
  const char* argument;  // nullptr: no argument
};

struct Case {
  const char* name;
  const char* letters;
  std::vector<std::string> words;  // without argv[0]
  std::vector<Step> steps;         // up to and including the end (-1)
  int final_index;
  const char* messages;  // what standard error receives
};

// Runs the scanner over a case and returns what it wrote to standard error.
std::string run(const Case& c, rt::OptionScanner& scanner) {
  std::vector<std::string> storage = {"prog"};
  storage.insert(storage.end(), c.words.begin(), c.words.end());
  std::vector<char*> argv;
  // The pointers lead into the strings, so they are taken only once storage has stopped growing; a
  // later insert could move the strings and leave them dangling. The null added next closes the
  // array and is not counted in argc.
  for (auto& s : storage) argv.push_back(s.data());
  argv.push_back(nullptr);
  int argc = static_cast<int>(storage.size());

  // Capturing starts after argv is built and ends with the return below, so a case receives its
  // own messages and nothing from its neighbours.
  testing::internal::CaptureStderr();
  for (std::size_t i = 0; i < c.steps.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    int got = scanner.scan_option(argc, argv.data(), c.letters);
    EXPECT_EQ(got, c.steps[i].result);
    // A missing argument has to be null and not an empty string, hence the separate check.
    if (c.steps[i].argument == nullptr)
      EXPECT_EQ(scanner.option_argument, nullptr);
    else
      EXPECT_STREQ(scanner.option_argument, c.steps[i].argument);
  }
  EXPECT_EQ(scanner.option_index, c.final_index);
  return testing::internal::GetCapturedStderr();
}

TEST(OptionScanner, Cases) {
  const int kEnd = rt::OptionScanner::kEnd;
  // In the letters, ";" marks an optional argument, which must be attached, and ":" a required
  // one, which may also be the next word. A leading ":" silences messages and changes a missing
  // argument from '?' to ':', while an unknown letter remains '?'. The index counts argv[0]: for
  // "-C", "5", "x" it ends at 3, the word x. It moves on only when a word is used up.
  const Case cases[] = {
      {"optional argument attached", "c;C:", {"-c5", "x"}, {{'c', "5"}, {kEnd, nullptr}}, 2, ""},
      {"optional argument never takes the next word", "c;C:", {"-c", "5"},
       {{'c', nullptr}, {kEnd, nullptr}}, 2, ""},
      {"required argument as next word", "c;C:", {"-C", "5", "x"},
       {{'C', "5"}, {kEnd, nullptr}}, 3, ""},
      {"required argument attached", "c;C:", {"-C5"}, {{'C', "5"}, {kEnd, nullptr}}, 2, ""},
      {"required argument may look like an option", "c;C:", {"-C", "-c"},
       {{'C', "-c"}, {kEnd, nullptr}}, 3, ""},
      {"letters share a word", "avc;", {"-avc9"}, {{'a', nullptr}, {'v', nullptr}, {'c', "9"}, {kEnd, nullptr}},
       2, ""},
      {"required argument ends a shared word", "aC:", {"-aCfile"}, {{'a', nullptr}, {'C', "file"}, {kEnd, nullptr}},
       2, ""},
      {"missing argument at the end", "c;C:", {"-C"}, {{'?', nullptr}, {kEnd, nullptr}}, 2,
       "prog: Option -C argument missing\n"},
      {"missing argument, quiet", ":c;C:", {"-C"}, {{':', nullptr}, {kEnd, nullptr}}, 2, ""},
      {"unknown letter", "c;C:", {"-x", "-c"}, {{'?', nullptr}, {'c', nullptr}, {kEnd, nullptr}}, 3,
       "prog: Unknown option -x\n"},
      {"unknown letter inside a word", "ab", {"-azb"}, {{'a', nullptr}, {'?', nullptr}, {'b', nullptr}, {kEnd, nullptr}},
       2, "prog: Unknown option -z\n"},
      {"unknown letter, quiet", ":ab", {"-z"}, {{'?', nullptr}, {kEnd, nullptr}}, 2, ""},
      {"colon is never a letter", "a:", {"-:"}, {{'?', nullptr}, {kEnd, nullptr}}, 2,
       "prog: Unknown option -:\n"},
      {"double dash ends and is skipped", "a", {"-a", "--", "-a"}, {{'a', nullptr}, {kEnd, nullptr}}, 3, ""},
      {"lone dash ends without '-' in the letters", "a", {"-", "-a"}, {{kEnd, nullptr}}, 1, ""},
      {"lone dash is an option with '-' in the letters", "a-", {"-", "-a"},
       {{'-', nullptr}, {'a', nullptr}, {kEnd, nullptr}}, 3, ""},
      {"operand ends", "a", {"file", "-a"}, {{kEnd, nullptr}}, 1, ""},
      {"no arguments", "a", {}, {{kEnd, nullptr}, {kEnd, nullptr}}, 1, ""},
      {"end is stable", "a", {"-a"}, {{'a', nullptr}, {kEnd, nullptr}, {kEnd, nullptr}}, 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rt::OptionScanner scanner;
    EXPECT_EQ(run(c, scanner), c.messages);
  }
}

// Unlike a leading ":" in the letters, switching messages off changes no result: the missing
// argument of -C is still '?'. The final call, which finds the end, leaves option_letter at the
// last letter examined.
TEST(OptionScanner, MessagesOffStillReportsErrors) {
  Case c{"", "c;C:", {"-x", "-C"}, {{'?', nullptr}, {'?', nullptr}, {rt::OptionScanner::kEnd, nullptr}}, 3, ""};
  rt::OptionScanner scanner;
  scanner.option_messages = false;
  EXPECT_EQ(run(c, scanner), "");
  EXPECT_EQ(scanner.option_letter, 'C');
}

TEST(OptionScanner, OptionLetterFollowsTheScan) {
  Case c{"", "ab:", {"-ab", "v"}, {{'a', nullptr}, {'b', "v"}}, 3, ""};
  rt::OptionScanner scanner;
  run(c, scanner);
  EXPECT_EQ(scanner.option_letter, 'b');
}

TEST(OptionScanner, OddCallsDoNotCrash) {
  char prog[] = "prog";
  char word[] = "-ab";
  char* argv[] = {prog, word, nullptr};
  rt::OptionScanner scanner;
  // Stops after the first letter on purpose, so that the scanner still has "b" pending when the
  // index is changed.
  EXPECT_EQ(scanner.scan_option(2, argv, "ab"), 'a');
  // The caller moves the index past the end in the middle of a word.
  scanner.option_index = 5;
  // The index must be checked before the pending letter or argv[5] is touched, as the array has
  // just three entries.
  EXPECT_EQ(scanner.scan_option(2, argv, "ab"), rt::OptionScanner::kEnd);
  scanner.option_index = 1;
  // A null list of letters is treated as one that knows no options.
  EXPECT_EQ(scanner.scan_option(2, argv, nullptr), '?');
  char* no_name[] = {nullptr, word, nullptr};
  rt::OptionScanner other;
  testing::internal::CaptureStderr();
  // With a null program name the message begins with an empty name, directly at the colon.
  EXPECT_EQ(other.scan_option(2, no_name, "b"), '?');
  EXPECT_EQ(testing::internal::GetCapturedStderr(), ": Unknown option -a\n");
}

}  // namespace

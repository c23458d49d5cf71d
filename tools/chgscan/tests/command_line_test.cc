/*
 * Checks the command-line parser with tables of argument words, one table for accepted lines and
 * one for rejected lines. Each row goes through parse, which builds an argv like that of main, and
 * the returned variant must hold the expected alternative before its contents are compared.
 * Failure messages show the row's words, since all rows of a table share the same assertions.
 */
#include "command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/program_name.h"

namespace chgscan {
namespace {

// Takes the words by value because argv needs writable characters. The program name is inserted
// before the pointers are collected, as an insertion can move the strings and leave earlier
// pointers dangling.
std::variant<Options, UsageError> parse(std::vector<std::string> words) {
  rt::set_program_name("chgscan");
  words.insert(words.begin(), "chgscan");
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  // Ends the array as main's argv ends; the count passed on comes from words and so leaves this
  // null out.
  argv.push_back(nullptr);
  return parse_command_line(static_cast<int>(words.size()), argv.data());
}

TEST(CommandLine, OptionWords) {
  struct Row {
    std::vector<std::string> words;
    bool edit_script;
    std::int64_t context;
    std::string first, second;
  };
  // Later options win over earlier ones: "-c5 -C 0" ends with 0, and "-C 7 -c" with the default of
  // 3. In "-CC 4 9" the first C takes 4 and the second 9, so 9 remains. Digits after -C's number
  // end it, as "42x" gives 42, and a number too large for the type is held at kMaxContext.
  const Row rows[] = {
      {{"a", "b"}, false, 0, "a", "b"},
      {{"-n", "a", "b"}, true, 0, "a", "b"},
      {{"-c", "a", "b"}, false, 3, "a", "b"},
      {{"-c3", "a", "b"}, false, 3, "a", "b"},
      {{"-c12", "a", "b"}, false, 12, "a", "b"},
      {{"-c0", "a", "b"}, false, 0, "a", "b"},
      {{"-nc2", "a", "b"}, true, 2, "a", "b"},
      {{"-c2n", "a", "b"}, true, 2, "a", "b"},
      {{"-c", "-n", "a", "b"}, true, 3, "a", "b"},
      {{"-C", "0", "a", "b"}, false, 0, "a", "b"},
      {{"-c5", "-C", "0", "a", "b"}, false, 0, "a", "b"},
      {{"-C", "7", "-c", "a", "b"}, false, 3, "a", "b"},
      {{"-C", "42x", "a", "b"}, false, 42, "a", "b"},
      // The number is the next argument; the rest of the word is scanned on.
      {{"-Cn", "4", "a", "b"}, true, 4, "a", "b"},
      {{"-CC", "4", "9", "a", "b"}, false, 9, "a", "b"},
      {{"-C", "99999999999999999999999", "a", "b"}, false, kMaxContext, "a", "b"},
      {{"--", "-n", "b"}, false, 0, "-n", "b"},
      {{"-n", "--", "a", "b"}, true, 0, "a", "b"},
      {{"-", "b"}, false, 0, "-", "b"},
      {{"-n", "-", "-"}, true, 0, "-", "-"},
  };
  for (const Row& row : rows) {
    std::string shown;
    for (auto& w : row.words) shown += w + " ";
    auto result = parse(row.words);
    auto* options = std::get_if<Options>(&result);
    // The message is evaluated only when the assertion fails, and then the variant holds the
    // UsageError, so std::get does not throw.
    ASSERT_NE(options, nullptr) << shown << std::get<UsageError>(result).message;
    EXPECT_EQ(options->edit_script, row.edit_script) << shown;
    EXPECT_EQ(options->context, row.context) << shown;
    EXPECT_EQ(options->first, row.first) << shown;
    EXPECT_EQ(options->second, row.second) << shown;
  }
}

TEST(CommandLine, UsageErrors) {
  struct Row {
    std::vector<std::string> words;
    std::string message;
  };
  // Digits belong only to a c in the same word, so "-n5" and "-2" after "-c1" are unknown options.
  // "-C3" looks for its number in the next word and finds "a". Options end at the first operand,
  // so "a -n b" counts as three operands, while "-C 3" uses up its number and leaves none.
  const Row rows[] = {
      {{"-x", "a", "b"}, "chgscan: option -x unknown\n"},
      {{"-nx", "a", "b"}, "chgscan: option -x unknown\n"},
      {{"-n5", "a", "b"}, "chgscan: option -5 unknown\n"},
      {{"-c1", "-2", "a", "b"}, "chgscan: option -2 unknown\n"},
      {{"-c:", "a", "b"}, "chgscan: option -: unknown\n"},
      {{"-C"}, "chgscan: missing number after -C\n"},
      {{"-C", "x", "a", "b"}, "chgscan: missing number after -C\n"},
      {{"-C", "-1", "a", "b"}, "chgscan: missing number after -C\n"},
      {{"-C3", "a", "b"}, "chgscan: missing number after -C\n"},
      {{}, "chgscan: wrong number of arguments\n"},
      {{"a"}, "chgscan: wrong number of arguments\n"},
      {{"a", "b", "c"}, "chgscan: wrong number of arguments\n"},
      {{"a", "-n", "b"}, "chgscan: wrong number of arguments\n"},
      {{"-C", "3"}, "chgscan: wrong number of arguments\n"},
  };
  for (const Row& row : rows) {
    std::string shown;
    for (auto& w : row.words) shown += w + " ";
    auto result = parse(row.words);
    auto* error = std::get_if<UsageError>(&result);
    // Stops the test on an accepted row, since the next line would go through a null pointer.
    ASSERT_NE(error, nullptr) << shown;
    EXPECT_EQ(error->message, row.message) << shown;
  }
}

}  // namespace
}  // namespace chgscan

// The command table and the command records.
#include "cmdpanel/command_table.h"

#include <gtest/gtest.h>

namespace cmdpanel {
namespace {

using namespace std::string_literals;

// The s suffix makes a std::string that keeps the embedded NULs; a plain literal would end at the
// first one, after "- maintain".
TEST(CommandTable, EntriesUpToTheEmptyOne) {
  auto entries = parse_command_table("make\t- maintain\0cc\tcompile\0\0ignored\0"s);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "make");
  EXPECT_EQ(entries[0].description, "- maintain");
  EXPECT_EQ(entries[1].name, "cc");
  // A table cut short still gives its whole entries.
  EXPECT_EQ(parse_command_table("make\tx\0cc"s).size(), 2u);
}

// "make\t" must fail although the table begins with those very characters, and "" must not match
// the empty entry that ends the table.
TEST(CommandTable, LookUpIgnoresCaseAndAlwaysKnowsCmdpanel) {
  std::string table = "make\t- maintain program-generated and interdependent files\0\0"s;
  struct {
    const char* name;
    bool supported;
  } rows[] = {{"make", true}, {"MAKE", true}, {"Make", true}, {"cmdpanel", true}, {"CmdPanel", true},
              {"mak", false}, {"make\t", false}, {"", false}};
  for (const auto& row : rows) EXPECT_EQ(command_supported(table, row.name), row.supported) << row.name;
  EXPECT_TRUE(command_supported("", "cmdpanel"));
}

TEST(CommandRecord, WordsAreLittleEndianAndSigned) {
  auto make = parse_command_record("\x0c\0\x01\0\x01\0\x01\0\x01\0\0\0\0\0\0\0"s);
  ASSERT_TRUE(make);
  EXPECT_EQ(make->template_id, 12);
  EXPECT_EQ(make->show_mode, 1);
  EXPECT_TRUE(make->pipe_to_more_allowed);
  EXPECT_EQ(make->close_mode, 0);

  // Low byte first, 10 01 reads as 0x110; the fourth word, 07 00, is the show mode, and the sixth,
  // fe ff, is 0xfffe, which as a signed word is -2.
  auto other = parse_command_record("\x10\x01\0\0\0\0\x07\0\0\0\xfe\xff\0\0\0\0"s);
  ASSERT_TRUE(other);
  EXPECT_EQ(other->template_id, 0x110);
  EXPECT_EQ(other->show_mode, 7);
  EXPECT_FALSE(other->pipe_to_more_allowed);
  EXPECT_EQ(other->close_mode, -2);

  // Four bytes are too short for a record, so the result is empty and not partly filled.
  EXPECT_FALSE(parse_command_record("\x0c\0\x01\0"s));
}

}  // namespace
}  // namespace cmdpanel

/*
 * Checks, on plain strings and without running a command, when a recipe needs a shell, how a
 * command is cut into words and how its backslashes are rewritten.
 */
#include "make/command_text.h"

#include <gtest/gtest.h>

namespace mk {
namespace {

TEST(NeedsShell, DecidesByMetacharactersGroupAndPosix) {
  struct Row {
    const char* command;
    const char* metas;
    bool group;
    bool posix;
    bool shell;
  };
  const Row rows[] = {
      {"cc -c x.c", "", false, false, false},       // no metas defined: always direct
      {"echo a > b", "", false, false, false},
      {"echo a > b", "<>|;&*?$`'\"", false, false, true},
      {"cc -c x.c", "<>|;&*?$`'\"", false, false, false},
      {"cc -c x.c", "<>|", true, false, true},      // group files always go to the shell
      {"cc -c x.c", "<>|", false, true, true},      // POSIX mode always uses the shell
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.command);
    EXPECT_EQ(needs_shell(row.command, row.metas, row.group, row.posix), row.shell);
  }
}

TEST(SplitWords, SplitsAtWhiteSpaceWithoutQuoting) {
  // Quotes are ordinary characters here, so the quoted text falls into two words, and blanks at
  // either end give no empty word.
  EXPECT_EQ(split_words("  cc\t-o  x\n\"a b\" "),
            (std::vector<std::string>{"cc", "-o", "x", "\"a", "b\""}));
  EXPECT_TRUE(split_words(" \t\n").empty());
}

TEST(RewriteBackslashes, JoinsContinuationsAndHalvesDoubles) {
  struct Row {
    const char* in;
    const char* out;
  };
  // A backslash-newline and the blanks after it become one blank. A backslash before another
  // character, or at the very end, stays as it is.
  const Row rows[] = {
      {"cc -c\\\n    x.c", "cc -c x.c"},
      {"echo a\\\\b", "echo a\\b"},
      {"echo a\\nb", "echo a\\nb"},
      {"echo end\\", "echo end\\"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.in);
    EXPECT_EQ(rewrite_backslashes(row.in), row.out);
  }
}

}  // namespace
}  // namespace mk

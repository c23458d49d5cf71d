/*
 * Expects the first character alone to decide: `yno` is 1, `nyes` is 0, and an empty reply or a
 * leading blank is -1.
 */
#include "runtime/reply.h"

#include <gtest/gtest.h>

namespace {

TEST(Reply, Classified) {
  struct Row {
    const char* reply;
    int expected;
  };
  const Row rows[] = {
      {"y", 1},  {"Yes", 1}, {"yno", 1},  {"n", 0},   {"No", 0},  {"nyes", 0},
      {"", -1},  {" y", -1}, {"x", -1},   {"\n", -1}, {"oui", -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reply);
    EXPECT_EQ(rt::classify_reply(row.reply), row.expected);
  }
}

}  // namespace

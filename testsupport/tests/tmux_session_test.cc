/*
 * Drives one tmux session from start to end: the shell prints its pane size, waits for a line,
 * echoes it and exits with 4.
 */
#include "testsupport/tmux_session.h"

#include <gtest/gtest.h>

#include "testsupport/run_program.h"

namespace test_support {
namespace {

TEST(TmuxSession, TypesReadsTheScreenAndGivesTheExitStatus) {
  ASSERT_TRUE(have_tool("tmux"));
  TmuxSession session("printf 'ready %s\\n' \"$(tput cols)x$(tput lines)\"; read line; echo \"got:$line\"; exit 4", 40, 10);
  ASSERT_EQ(session.error(), "");
  ASSERT_TRUE(session.wait_for("ready 40x10")) << session.capture();
  session.type("hi there");
  // type() sends no line end, so `read` returns only after this key.
  session.send_keys({"Enter"});
  EXPECT_TRUE(session.wait_for("got:hi there")) << session.capture();
  EXPECT_EQ(session.wait_exit(), 4);
  EXPECT_FALSE(session.wait_for("never shown", 0.1));
}

}  // namespace
}  // namespace test_support

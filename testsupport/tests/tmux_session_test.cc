#include "testsupport/tmux_session.h"

#include <gtest/gtest.h>

namespace test_support {
namespace {

TEST(TmuxSession, TypesReadsAndGivesTheExitStatus) {
  TmuxSession session("printf 'name? '; read answer; echo \"got $answer $MARK ${GONE-unset}\"; exit 3",
                      {{"MARK", "m1"}, {"GONE", std::nullopt}}, 60, 10);
  ASSERT_TRUE(session.wait_for("name?"));
  session.type("x y");
  session.keys({"Enter"});
  EXPECT_EQ(session.wait_for_exit(), 3);
  EXPECT_NE(session.screen().find("got x y m1 unset"), std::string::npos) << session.screen();
  EXPECT_FALSE(session.wait_for("never there", 0.2));
}

}  // namespace
}  // namespace test_support

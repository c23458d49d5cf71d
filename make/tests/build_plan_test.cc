// The bookkeeping of the walk under -j: who waits for whom, who goes on
// next, and the rank of deep work.
#include "make/build_plan.h"

#include <gtest/gtest.h>

namespace mk {
namespace {

TEST(BuildPlan, AMakeGoesOnWhenTheLastOfItsWaitsIsOver) {
  BuildPlan plan;
  rule_block rules[3];
  Progress& top = plan.create();
  Progress& left = plan.create();
  Progress& right = plan.create();
  Progress* records[] = {&top, &left, &right};
  for (int i = 0; i < 3; ++i) {
    records[i]->make.rule = &rules[i];
    plan.track(*records[i]);
  }
  plan.wait(top, left, nullptr, false);
  plan.wait(top, right, nullptr, true);
  EXPECT_EQ(plan.busy(&rules[1]), &left);

  plan.job_ended(left, 1);
  EXPECT_EQ(left.job_status, 1);
  EXPECT_EQ(plan.next_woken(), &left);
  plan.done(left);
  EXPECT_EQ(plan.busy(&rules[1]), nullptr);
  EXPECT_EQ(plan.next_woken(), nullptr);  // top still waits for right

  plan.done(right);
  EXPECT_EQ(plan.next_woken(), &top);
  EXPECT_EQ(top.outstanding, 0u);
  // A make that is done is not woken again.
  plan.done(top);
  plan.job_ended(top, 0);
  EXPECT_EQ(plan.next_woken(), nullptr);
}

TEST(BuildPlan, WorkBelowLongerChainsOfWaitersRanksHigher) {
  // object -> library -> program -> all, and a program's own object.
  BuildPlan plan;
  Progress& all = plan.create();
  Progress& prog = plan.create();
  Progress& test = plan.create();
  Progress& lib = plan.create();
  Progress& lib_object = plan.create();
  Progress& prog_object = plan.create();
  plan.wait(all, prog, nullptr, false);
  plan.wait(all, test, nullptr, false);
  plan.wait(prog, prog_object, nullptr, false);
  EXPECT_EQ(plan.depth(prog_object), 2);
  EXPECT_EQ(plan.depth(lib_object), 0);
  plan.wait(prog, lib, nullptr, false);
  plan.wait(test, lib, nullptr, true);
  plan.wait(lib, lib_object, nullptr, false);
  EXPECT_EQ(plan.depth(lib_object), 3);
  EXPECT_EQ(plan.depth(prog_object), 2);
  EXPECT_EQ(plan.depth(all), 0);
}

}  // namespace
}  // namespace mk

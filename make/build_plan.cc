#include "make/build_plan.h"

#include <algorithm>
#include <vector>

namespace mk {

Progress& BuildPlan::create() {
  records_.emplace_back();
  return records_.back();
}

void BuildPlan::drop(Progress& record) {
  // Only the newest record can end before it waited: nothing else begins
  // while a make begins.
  if (!records_.empty() && &records_.back() == &record) records_.pop_back();
}

Progress* BuildPlan::busy(const rule_block* rule) const {
  auto found = busy_.find(rule);
  return found == busy_.end() ? nullptr : found->second;
}

void BuildPlan::wait(Progress& waiter, Progress& on, target_cell* cell, bool blocked, bool order_only) {
  waiter.waits.push_back(Wait{cell, &on, blocked, order_only});
  ++waiter.outstanding;
  on.waiters.push_back(&waiter);
  ++mark_;
}

void BuildPlan::wake(Progress& record) {
  if (record.woken || record.phase == Phase::kDone) return;
  record.woken = true;
  woken_.push_back(&record);
}

void BuildPlan::job_ended(Progress& record, int status) {
  record.job_status = status;
  record.outstanding = 0;
  wake(record);
}

void BuildPlan::done(Progress& record) {
  record.phase = Phase::kDone;
  record.woken = false;
  if (auto found = busy_.find(record.make.rule); found != busy_.end() && found->second == &record) busy_.erase(found);
  if (record.job_library) {
    auto found = writers_.find(record.job_library);
    if (found != writers_.end() && found->second == &record) writers_.erase(found);
  }
  for (Progress* waiter : record.waiters) {
    if (waiter->phase == Phase::kDone || waiter->outstanding == 0) continue;
    if (--waiter->outstanding == 0) wake(*waiter);
  }
  record.waiters.clear();
}

Progress* BuildPlan::next_woken() {
  while (!woken_.empty()) {
    Progress* record = woken_.front();
    woken_.pop_front();
    // Gone on already (a make that waited for it directly took it).
    if (!record->woken) continue;
    record->woken = false;
    return record;
  }
  return nullptr;
}

void BuildPlan::note_writer(Progress& record) {
  if (record.job_library) writers_[record.job_library] = &record;
}

Progress* BuildPlan::writer(const target_cell* library) const {
  auto found = writers_.find(library);
  return found == writers_.end() ? nullptr : found->second;
}

int BuildPlan::depth(Progress& record) {
  // Without recursion: chains of makes may be as long as the graph is deep.
  std::vector<std::pair<Progress*, std::size_t>> stack{{&record, 0}};
  while (!stack.empty()) {
    auto& [at, next] = stack.back();
    if (next == 0) {
      if (at->depth_mark == mark_) {
        stack.pop_back();
        continue;
      }
      at->depth = 0;
    }
    if (next < at->waiters.size()) {
      Progress* up = at->waiters[next++];
      if (up->depth_mark != mark_) {
        stack.emplace_back(up, 0);
        continue;
      }
      at->depth = std::max(at->depth, up->depth + 1);
      continue;
    }
    at->depth_mark = mark_;
    stack.pop_back();
    if (!stack.empty()) {
      Progress* below = stack.back().first;
      below->depth = std::max(below->depth, at->depth + 1);
    }
  }
  return record.depth;
}

}  // namespace mk

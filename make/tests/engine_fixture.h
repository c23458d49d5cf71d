#pragma once
// In-memory file system with a fake clock, a command runner that records
// what it was asked to run, and a fixture that builds rules directly in a
// fresh MakeState, so the update engine runs without disk or children.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <initializer_list>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "make/command_runner.h"
#include "make/disk_interface.h"
#include "make/hash_tables.h"
#include "make/make_goals.h"
#include "make/make_state.h"
#include "make/predefined_macros.h"
#include "make/records.h"
#include "make/targets.h"

namespace mk::testing {

class FakeDisk : public DiskInterface {
 public:
  TimeStamp clock = 1000;
  std::string cwd = "/w";
  std::map<std::string, TimeStamp> files;  // absolute names
  std::set<std::string> directories = {"/", "/w"};
  std::map<std::string, int> stats;        // file_time calls per absolute name

  std::string absolute(const std::string& path) const {
    std::string joined = !path.empty() && path[0] == '/' ? path : cwd + "/" + path;
    std::vector<std::string> parts;
    std::stringstream in(joined);
    for (std::string part; std::getline(in, part, '/');) {
      if (part.empty() || part == ".") continue;
      if (part == "..") {
        if (!parts.empty()) parts.pop_back();
      } else {
        parts.push_back(part);
      }
    }
    std::string out;
    for (const std::string& part : parts) out += "/" + part;
    return out.empty() ? "/" : out;
  }
  void write(const std::string& path, TimeStamp time) { files[absolute(path)] = time; }
  void write(const std::string& path) { files[absolute(path)] = clock; }
  bool exists(const std::string& path) const { return files.count(absolute(path)) != 0; }
  TimeStamp time_of(const std::string& path) const {
    auto it = files.find(absolute(path));
    return it == files.end() ? 0 : it->second;
  }

  TimeStamp file_time(const std::string& path) override {
    ++stats[absolute(path)];
    return time_of(path);
  }
  int touch(const std::string& path) override {
    auto it = files.find(absolute(path));
    if (it == files.end()) {
      errno = ENOENT;
      return -1;
    }
    it->second = clock;
    return 0;
  }
  int remove_file(const std::string& path) override {
    if (files.erase(absolute(path)) == 0) {
      errno = ENOENT;
      return -1;
    }
    return 0;
  }
  int change_directory(const std::string& path) override {
    std::string target = absolute(path);
    if (!directories.count(target)) {
      errno = ENOENT;
      return -1;
    }
    cwd = target;
    return 0;
  }
  std::optional<std::string> current_directory() override { return cwd; }
  TimeStamp now() override { return clock; }
};

struct RecordedCommand {
  std::vector<std::string> argv;
  bool via_shell = false;
  std::string directory;
};

// Each command advances the clock by one second. "touch X..." writes its
// files, "false" fails with status 1, a program named "no-such-program"
// cannot be started; anything else succeeds. `action` replaces that.
class RecordingRunner : public CommandRunner {
 public:
  explicit RecordingRunner(FakeDisk& disk) : disk_(disk) {}
  std::vector<RecordedCommand> log;
  std::function<CommandOutcome(const std::vector<std::string>&)> action;

  CommandOutcome run(const std::vector<std::string>& argv, bool via_shell,
                     const std::vector<std::string>&) override {
    log.push_back({argv, via_shell, disk_.cwd});
    ++disk_.clock;
    if (action) return action(argv);
    CommandOutcome outcome{true, 0, 0};
    if (argv[0] == "no-such-program") return {false, ENOENT, 0};
    if (argv[0] == "false") outcome.status = 1;
    if (argv[0] == "touch") {
      for (std::size_t i = 1; i < argv.size(); ++i) disk_.write(argv[i]);
    }
    return outcome;
  }
  // The command lines, words joined by blanks.
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    for (const RecordedCommand& c : log) {
      std::string line;
      for (const std::string& word : c.argv) line += (line.empty() ? "" : " ") + word;
      out.push_back(line);
    }
    return out;
  }

 private:
  FakeDisk& disk_;
};

// A fresh make with the fakes in place; tests build rules on it directly.
struct Harness {
  Harness() : state(std::vector<std::string>{}) {
    StartupFacts facts;
    facts.current_directory = "/w";
    facts.default_shell = "/bin/sh";
    facts.startup_file = "/etc/startup.mk";
    init_special_macros(state, facts);
    auto fake_disk = std::make_unique<FakeDisk>();
    disk = fake_disk.get();
    state.engine.disk = std::move(fake_disk);
    auto fake_runner = std::make_unique<RecordingRunner>(*disk);
    runner = fake_runner.get();
    state.engine.runner = std::move(fake_runner);
    state.out = &out;
    state.err = &err;
    state.quit_handler = [this](MakeState&) { ++quits; };
  }

  target_cell& cell(const std::string& name) { return *cell_lookup(state, name, kCreate); }

  // name : prerequisites, with a recipe of the given lines (prefixes @ - +
  // taken off as the reader does); returns the rule.
  rule_block& rule(const std::string& name, std::initializer_list<std::string> prereqs,
                   std::initializer_list<std::string> recipe = {}) {
    target_cell& t = cell(name);
    return fill(t, *rule_of(state, t), prereqs, recipe);
  }
  // name :: prerequisites; each call adds a further rule to the chain.
  rule_block& double_colon(const std::string& name, std::initializer_list<std::string> prereqs,
                           std::initializer_list<std::string> recipe) {
    target_cell& t = cell(name);
    rule_block* r = t.rule;
    if (!r) {
      r = rule_of(state, t);
    } else {
      while (r->next) r = r->next;
      r->next = rule_new(state);
      r = r->next;
    }
    t.status |= kCellDoubleColon;
    return fill(t, *r, prereqs, recipe);
  }
  rule_block& fill(target_cell& t, rule_block& r, std::initializer_list<std::string> prereqs,
                   std::initializer_list<std::string> recipe) {
    t.status |= kCellRuleTarget;
    for (const std::string& p : prereqs) {
      prereq_link* link = prereq_add(state, r.prereqs, &cell(p), false);
      link->flags |= recipe.size() ? kLinkWithRecipe : kLinkWithoutRecipe;
    }
    recipe_line** tail = &r.recipe;
    for (const std::string& text : recipe) {
      std::uint16_t flags = 0;
      std::size_t skip = recipe_prefix(text, flags);
      *tail = recipe_line_new(state, std::string_view(text).substr(skip), nullptr, flags);
      tail = &(*tail)->next;
    }
    if (recipe.size()) t.status |= kCellRequested | kCellHasRecipe;
    return r;
  }
  void goal(const std::string& name) { target_list_add(state, &cell(name)); }
  // Orders the goals and makes them; MakeExit is turned into its status.
  int make(std::initializer_list<std::string> goals) {
    for (const std::string& g : goals) goal(g);
    target_list_order(state);
    try {
      return make_goals_for_test();
    } catch (const MakeExit& e) {
      exited = true;
      return e.status;
    }
  }
  int make_goals_for_test() { return make_goals(state); }

  MakeState state;
  FakeDisk* disk = nullptr;
  RecordingRunner* runner = nullptr;
  std::ostringstream out;
  std::ostringstream err;
  int quits = 0;
  bool exited = false;
};

class EngineTest : public ::testing::Test, public Harness {};

}  // namespace mk::testing

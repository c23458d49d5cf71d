#pragma once
// A fresh make in-process for unit tests: no process environment, captured
// output, and start-up values that do not depend on the host.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "make/make_state.h"
#include "make/predefined_macros.h"

namespace mk::testing {

inline StartupFacts test_facts() {
  StartupFacts facts;
  facts.current_directory = "/work/dir";
  facts.default_shell = "/root/bin/sh";
  facts.startup_file = "/root/etc/startup.mk";
  facts.os_major = 5;
  facts.os_minor = 10;
  return facts;
}

struct CoreFixture {
  explicit CoreFixture(const std::vector<std::string>& environment = {})
      : state(std::make_unique<MakeState>(environment)) {
    state->out = &out;
    state->err = &err;
    init_special_macros(*state, test_facts());
  }
  MakeState& s() { return *state; }

  // Runs body and returns the exit status it ended with, or -1 when it
  // returned normally.
  int exit_status(const std::function<void()>& body) {
    try {
      body();
    } catch (const MakeExit& exit) {
      return exit.status;
    }
    return -1;
  }

  std::ostringstream out;
  std::ostringstream err;
  std::unique_ptr<MakeState> state;
};

}  // namespace mk::testing

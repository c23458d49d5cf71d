/*
 * Parses fuzz bytes as a makefile from memory and then runs the checks that follow a parse. Two
 * parses share one state: the first with warnings off and targets marked as given, the second on
 * the input with both flags turned back. After that come the test for an open conditional, the
 * target ordering, the dump and the cycle search. A fatal error at any step skips the rest.
 */
#include "make/fuzz/reader_entry.h"

#include <sstream>
#include <string>
#include <vector>

#include "make/conditionals.h"
#include "make/diagnostics.h"
#include "make/dump.h"
#include "make/line_reader.h"
#include "make/fuzz/expander_entry.h"
#include "make/make_state.h"
#include "make/makefile_reader.h"
#include "make/predefined_macros.h"
#include "make/targets.h"

namespace mk {

int fuzz_reader_one(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 64 * 1024) return 0;
  std::ostringstream out, err;
  MakeState state(std::vector<std::string>{"HOME=/home/user", "PATH=/bin", "ROOTDIR=/r"});
  state.out = &out;
  state.err = &err;
  state.reader.no_files = true;
  state.expansion_limit = kFuzzExpansionLimit;
  StartupFacts facts;
  facts.current_directory = "/fuzz";
  facts.default_shell = "/bin/sh";
  facts.startup_file = "/etc/startup.mk";
  init_special_macros(state, facts);
  // The bits combine: a first byte of 3 sets both modes, 0 neither.
  state.keep_going = data[0] & 1;
  state.verbose = data[0] & 2;

  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  try {
    state.targets_given = true;
    state.warnings_enabled = false;
    parse_makefile(state, false);
    state.warnings_enabled = true;
    state.targets_given = false;
    open_text(state, "fuzz.mk", std::move(text));
    parse_makefile(state, true);
    // Only after the whole text is parsed does an open .IF mean that its .END is missing.
    if (cond_open(state)) report_fatal(state, "Missing .END for .IF");
    target_list_order(state);
    std::string dump = dump_text(state);
    // rfind with position 0 tests the prefix alone, so the dump must begin with this heading;
    // anything else is trapped as a failure.
    if (dump.rfind("# Defined macros:\n", 0) != 0) __builtin_trap();
    for (target_cell* goal = state.target_list; goal; goal = goal->next_target)
      if (target_cell* cycle = cycle_check(state, goal))
        report_fatal(state, "Detected circular dependency using [%s]", cycle->name);
  } catch (const MakeExit& exit) {
    // A fatal error ended this make; that is a proper outcome, but only
    // with make's own status.
    if (exit.status != 255) __builtin_trap();
  }
  return 0;
}

}  // namespace mk

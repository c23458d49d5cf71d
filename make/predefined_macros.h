#pragma once
// The macros that exist before anything is read.
#include <optional>
#include <string>

namespace mk {

struct MakeState;

// What the start-up values come from, so tests can give their own.
struct StartupFacts {
  std::optional<std::string> current_directory;  // empty: could not be found
  std::string default_shell;                     // "/bin/sh" under ROOTDIR
  std::string startup_file;                      // "/etc/startup.mk" under ROOTDIR
  char switch_character = '-';
  int os_major = 1;
  int os_minor = 0;
};

// The facts of this host (current directory, ROOTDIR, version).
StartupFacts host_startup_facts();

// Clears the global attributes and creates the special macros.
void init_special_macros(MakeState& state, const StartupFacts& facts);
void init_special_macros(MakeState& state);  // with host_startup_facts()

}  // namespace mk

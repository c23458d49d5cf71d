/*
 * Builds the -V text in one string from the notice, the built-in rules and the configuration
 * macros, then writes it to the state's output in a single call.
 */
#include "make/version_banner.h"

#include <array>
#include <string_view>

#include "make/builtin_rules.h"
#include "make/hash_tables.h"
#include "make/make_state.h"

namespace mk {

namespace {
// Lines appear in this order. A name added here needs the count raised too, as the compiler
// rejects more names than 13.
constexpr std::array<std::string_view, 13> kConfigurationNames = {
    "SWITCHAR",   "OSVERSION",  "OSRELEASE",   "DIRSEPSTR", "SHELL",
    "SHELLFLAGS", "SHELLMETAS", "GROUPSHELL",  "GROUPFLAGS", "GROUPSUFFIX",
    "MAKEDIR",    "MAKESTARTUP", "PWD",
};
}

std::string version_banner_text(MakeState& state) {
  std::string out = state.program_name;
  out += " - ";
  out += kProductNotice;
  out += ", Version ";
  out += kVersion;
  out += "\n\nBuilt-in Rules (cannot be changed):\n";
  for (std::string_view line : kBuiltinRules) {
    out += '\t';
    out += line;
    out += '\n';
  }
  out += "System Configuration:\n";
  for (std::string_view name : kConfigurationNames) {
    // A macro that is not defined is left out, while one with an empty value still gets its line.
    if (const macro_entry* entry = macro_lookup(state, name)) {
      out += '\t';
      out += name;
      out += " = ";
      out += macro_value(state, *entry);
      out += '\n';
    }
  }
  return out;
}

void version_banner(MakeState& state) {
  std::string text = version_banner_text(state);
  state.out->write(text.data(), static_cast<std::streamsize>(text.size()));
  // Flushed so that the text is out before the caller goes on.
  state.out->flush();
}

}  // namespace mk

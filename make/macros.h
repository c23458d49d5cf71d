#pragma once
// Macro definition: the one routine every assignment goes through, the
// makefile and command-line assignment forms, environment import/export and
// the precedence steps the run flow calls.
#include <cstdint>
#include <string>
#include <string_view>

#include "make/records.h"

namespace mk {

struct MakeState;

// Defines or redefines a macro under the flag rules (precious, used,
// default, attribute and string-variable macros). An empty value stands for
// none.
macro_entry* macro_define(MakeState& state, std::string_view name, std::string_view value,
                          std::uint16_t flags);

// A makefile line of the form name = value, name := value or name += value.
// True when the line was an assignment (or an assignment error); false
// leaves it to the rule-line parser. The line is not changed.
bool macro_line(MakeState& state, std::string_view line);

// name=value (name+=value, name:=value) from the command line, -D or
// MAKEFLAGS; also exported to the children's environment.
void cmdline_macro(MakeState& state, std::string_view text);

// Every environment string becomes an imported macro; SHELL only when
// everything is set (.IMPORT: .EVERYTHING).
void env_import(MakeState& state, bool everything);
// Environment import at the two places the run flow offers: before the
// makefiles (default mode) and after them (-e). -E imports nothing.
void import_environment_before_makefiles(MakeState& state);
void import_environment_after_makefiles(MakeState& state);

// Puts name=value into the children's environment; a name that cannot be
// exported draws the warning "Could not export environment variable %S".
void macro_export(MakeState& state, std::string_view name, std::string_view value);
// -x: every macro that is not no-export, with its current value.
void export_all_macros(MakeState& state);

// SHELL, SHELLFLAGS, GROUPSHELL, GROUPFLAGS, SHELLMETAS, GROUPSUFFIX and PWD:
// each that holds a text and is not literal is replaced by its expansion.
void expand_shell_variables(MakeState& state);

}  // namespace mk

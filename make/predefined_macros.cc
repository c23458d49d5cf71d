/*
 * Fills the macro table with the values make starts from. The two helpers first create an entry
 * and tie it to an attribute bit or to a string inside MakeState, and then define it, so
 * macro_define meets an entry that is already bound; the remaining macros are defined directly.
 * The host's values come in through StartupFacts.
 */
#include "make/predefined_macros.h"

#include <string>

#include "make/diagnostics.h"
#include "make/hash_tables.h"
#include "make/macros.h"
#include "make/make_state.h"

namespace mk {

namespace {

constexpr std::uint16_t kBuiltinFlags = kMacroStaticName | kMacroStaticValue | kMacroLiteral;

void define_attribute_macro(MakeState& state, const char* name, std::uint16_t bit) {
  macro_entry* entry = macro_lookup(state, name, kCreate);
  entry->flags = kMacroAttribute;
  entry->attribute_mask = bit;
  macro_define(state, name, "", kBuiltinFlags | kMacroDefault);
}

void define_string_variable(MakeState& state, const char* name, std::string& variable,
                            std::string_view value, std::uint16_t extra_flags = 0) {
  macro_entry* entry = macro_lookup(state, name, kCreate);
  entry->flags = kMacroStringVar;
  // The entry keeps the address, so the string must stay where it is for as long as the macro is
  // in use.
  entry->variable = &variable;
  macro_define(state, name, value, kBuiltinFlags | extra_flags);
}

}  // namespace

void init_special_macros(MakeState& state, const StartupFacts& facts) {
  state.global_attributes = 0;
  define_attribute_macro(state, ".SILENT", kAttrSilent);
  define_attribute_macro(state, ".IGNORE", kAttrIgnore);
  define_attribute_macro(state, ".PRECIOUS", kAttrPrecious);
  define_attribute_macro(state, ".EPILOG", kAttrEpilog);
  define_attribute_macro(state, ".PROLOG", kAttrProlog);

  const std::uint16_t plain = kMacroStaticName | kMacroLiteral;
  macro_define(state, "SWITCHAR", std::string(1, facts.switch_character), plain);
  // Major version 0 is reported as 1 while the minor one is taken as it is: 0 and 5 give OSVERSION
  // 1 and OSRELEASE 5.
  macro_define(state, "OSVERSION", std::to_string(facts.os_major == 0 ? 1 : facts.os_major), plain);
  macro_define(state, "OSRELEASE", std::to_string(facts.os_minor), plain);

  std::string directory;
  if (facts.current_directory) {
    directory = *facts.current_directory;
  } else {
    report_warning(state, "Unable to determine current directory");
    // Start-up goes on without a known directory; this text is then what both MAKEDIR and PWD are
    // defined with.
    directory = "*unknown";
  }

  define_string_variable(state, "SHELL", state.shell, facts.default_shell);
  define_string_variable(state, "GROUPSHELL", state.group_shell, facts.default_shell);
  define_string_variable(state, "SHELLFLAGS", state.shell_flags,
                         std::string(1, facts.switch_character) + "c");
  define_string_variable(state, "DIRSEPSTR", state.dirsepstr, "/\\:");
  define_string_variable(state, "SHELLMETAS", state.shell_metas, "");
  define_string_variable(state, "GROUPFLAGS", state.group_flags, "");
  define_string_variable(state, "GROUPSUFFIX", state.group_suffix, "");
  define_string_variable(state, ".SETDIR", state.setdir, "", kMacroNoExport);
  define_string_variable(state, "MAKEDIR", state.makedir, directory,
                         kMacroNoExport | kMacroPrecious);
  macro_define(state, "MAKESTARTUP", facts.startup_file, plain);
  define_string_variable(state, "PWD", state.pwd, directory, kMacroNoExport);
  // NULL is not tied to a string in MakeState, and its flags are written out because, unlike
  // kBuiltinFlags, they leave out kMacroLiteral.
  macro_define(state, "NULL", "",
               kMacroStaticName | kMacroStaticValue | kMacroNoExport | kMacroPrecious);
}

}  // namespace mk

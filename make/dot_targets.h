#pragma once
// The words of rule lines that are not plain names: attribute keywords,
// special targets and operators, and the parse-time actions of the special
// targets that do something at once (include, export, import).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mk {

struct MakeState;

enum class SpecialClass {
  kNone,
  kRecipeHolding,  // .ERROR .GROUPPROLOG .GROUPEPILOG .INCLUDEDIRS .MAKEFILES .REMOVE
  kInclude,
  kSource,  // .SOURCE and .SOURCE<suffix>
  kExport,
  kImport,
  kDefault,
  kShellPerLine,
  kSuffixes,
  kPosix,
  kBraceExpand,
  kNoAutoDepend,
  kPhony,  // .PHONY: its prerequisites are no files
};

// The rule-line operator codes.
constexpr int kOpColon = 0x01;
constexpr int kOpDoubleColon = 0x02;
constexpr int kOpBang = 0x04;
constexpr int kOpCaret = 0x08;
constexpr int kOpMinus = 0x10;
constexpr int kOpBar = 0x20;

// The attribute bit a keyword names (".SETDIR=dir" by its first eight
// characters), or 0.
std::uint16_t attribute_code(std::string_view token);
// The class of a special-target name, or kNone.
SpecialClass special_class(std::string_view token);
// The operator code of a token (":" alone or ":" and one of ":!^-|"), or 0.
int operator_code(std::string_view token);

// Reads each name as a makefile at once (<name> only in .INCLUDEDIRS); a
// missing file is fatal unless ignore is set.
void include_files(MakeState& state, const std::vector<std::string>& names, bool ignore);
// Puts each named macro that exists into the children's environment.
void export_macros(MakeState& state, const std::vector<std::string>& names);
// Defines each named environment variable as an imported macro; the single
// name .EVERYTHING imports the whole environment. A missing variable is
// fatal unless ignore is set.
void import_macros(MakeState& state, const std::vector<std::string>& names, bool ignore);

}  // namespace mk

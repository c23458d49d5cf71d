#pragma once
// The fixed makefile lines read before anything else. They cannot be
// changed or suppressed; -V lists them.
#include <array>
#include <string_view>

namespace mk {

inline constexpr std::array<std::string_view, 19> kBuiltinRules = {
    "OS:=DOS",
    ".IMPORT .IGNORE : ROOTDIR",
    ".MAKEFILES:makefile",
    ".SOURCE : .NULL",
    "@B = $(@:b)",
    "@D = $(@:d)",
    "@F = $(@:f)",
    "%B = $(%:b)",
    "%D = $(%:d)",
    "%F = $(%:f)",
    "*B = $(*:b)",
    "*D = $(*:d)",
    "*F = $(*:f)",
    "<B = $(<:b)",
    "<D = $(<:d)",
    "<F = $(<:f)",
    "?B = $(?:b)",
    "?F = $(?:f)",
    "?D = $(?:d)",
};

}  // namespace mk

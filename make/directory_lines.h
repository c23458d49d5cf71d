#pragma once
// The lines around a run that name its directory, in GNU make's wording
// ("make: Entering directory 'DIR'", "make[1]: Leaving directory 'DIR'"),
// which editors that follow a build from directory to directory read.
#include <optional>
#include <string>
#include <string_view>

namespace mk {

std::string directory_line(std::string_view program_name, int level, bool entering,
                           std::string_view directory);

// The nesting level a parent make announced in MAKELEVEL: digits, else 0.
int make_level(const std::optional<std::string>& makelevel);

}  // namespace mk

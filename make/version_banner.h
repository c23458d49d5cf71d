#pragma once
// -V: the version, the built-in rules and the system configuration macros.
#include <string>

namespace mk {

struct MakeState;

constexpr const char* kVersion = "4.2";
constexpr const char* kProductNotice = "maketools make for DOS and Linux";

std::string version_banner_text(MakeState& state);
void version_banner(MakeState& state);

}  // namespace mk

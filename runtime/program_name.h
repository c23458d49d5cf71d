#pragma once
#include <string>
#include <string_view>

namespace rt {

// The name put in front of every message: the base name of the invocation
// name, lower-cased, without extension. Empty until set.
const std::string& program_name();
void set_program_name(std::string_view invocation_name);
// The same derivation without setting anything, for callers that pick a
// behaviour by the name they were started under.
std::string derive_program_name(std::string_view invocation_name);

}  // namespace rt

#pragma once
// The raw data resources compiled into cmdpanel: the command table and the
// command records.
#include <optional>
#include <string>

namespace cmdpanel {

inline constexpr const char* kCommandsTable = "COMMANDSTABLE";

// The bytes of the resource of that name (case ignored); nullopt when there
// is none.
std::optional<std::string> load_rcdata(const std::string& name);

}  // namespace cmdpanel

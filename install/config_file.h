#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "install/session.h"

namespace install {

inline constexpr std::string_view kConfigName = "install.cfg";

// Finds install.cfg on the installation drive, then on the drives a to d,
// then on a drive the user names, and reads it into session.config; the
// drive it was found on becomes the installation drive. Ends the installer
// when the user gives up or when `product` or `nfloppy` is missing.
void read_config(Session& session);

// The whole content of a file, or nullopt with errno set.
std::optional<std::string> read_whole_file(std::string_view path);

}  // namespace install

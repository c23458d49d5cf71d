#pragma once
#include <string>
#include <string_view>

#include "runtime/root_path.h"

namespace prodinfo {

// Shown for a record that has no fourth field.
inline constexpr std::string_view kMissingFourthField = "000000";
// Printed between the release and the fourth field.
inline constexpr std::string_view kFourthFieldLabel = "  Serial number: ";

// The maker's contact details, printed after the list.
extern const std::string_view kSupportText;

// Everything prodinfo prints: one line per product record of the older and
// then the current record file under the root, an empty line when there
// was any, and the support text.
std::string product_listing(rt::RootMap& roots);

}  // namespace prodinfo

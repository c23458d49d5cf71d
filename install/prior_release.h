#pragma once
// What the installer does with the product records: the check for a release
// already installed (and for the product this one depends on) before the
// script runs, the removal of the older release's files, and the new record
// after the script.
#include <cstdint>
#include <string>

#include "install/session.h"

namespace install {

// The fourth field of the record the installer writes for its product.
inline constexpr std::string_view kInstalledFourthField = "00000000";
// Written for a release number that install.cfg does not give.
inline constexpr std::string_view kUnknownRelease = "0";

void check_prior_release(Session& session);
void delete_prior_files(Session& session);
void write_product_records(Session& session);

// A moment in the run time's ctime form without its line feed
// ("Sun Dec 20 10:00:00 2026"), in local time.
std::string install_date(std::int64_t seconds_since_epoch);

}  // namespace install

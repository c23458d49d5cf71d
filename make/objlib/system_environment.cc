/*
 * Builds an environment whose UTC offset lookup keeps its own copy of the time zone, taken once
 * here.
 */
#include "make/objlib/library_environment.h"
#include "runtime/local_time.h"

namespace objlib {

LibraryEnvironment system_library_environment() {
  LibraryEnvironment environment;
  rt::TimeZone zone = rt::TimeZone::from_environment();
  environment.utc_offset_at = [zone](std::int64_t seconds) { return zone.utc_offset_at(seconds); };
  return environment;
}

}  // namespace objlib

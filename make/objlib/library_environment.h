#pragma once
// What the library reader takes from its surroundings: the clock, the
// local time zone, where diagnostics go and a count of opens. make keeps
// one for the whole run; tests build their own with a fixed clock.
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>

namespace objlib {

struct LibraryEnvironment {
  // The current time in seconds since 1970.
  std::function<std::int64_t()> clock = [] { return static_cast<std::int64_t>(std::time(nullptr)); };
  // Seconds east of UTC in effect at a moment (UTC seconds).
  std::function<int(std::int64_t)> utc_offset_at = [](std::int64_t) { return 0; };
  // Report OMF records with impossible lengths on diagnostics.
  bool report_record_errors = false;
  std::FILE* diagnostics = stderr;
  // Every open request, whether the file could be opened or not; lets a
  // caller's tests prove that a cache saved a reopen.
  unsigned long open_calls = 0;
};

// The real clock and the time zone from TZ.
LibraryEnvironment system_library_environment();

}  // namespace objlib

#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rt {

struct CalendarTime {
  int year = 1970;  // full year
  int month = 1;    // 1..12
  int day = 1;      // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int weekday = 4;  // 0 Sunday
  int yearday = 0;  // 0-based
  bool daylight = false;
  std::string zone;  // "EST", "UTC", ...
};

// A POSIX TZ value (std offset [dst [offset] [,rule,rule]]). Zone names are
// cut to 3 characters; an unreadable value means UTC.
class TimeZone {
 public:
  static TimeZone utc();
  // Parses a POSIX form; nullopt when it cannot be read.
  static std::optional<TimeZone> parse(std::string_view tz);
  // From the TZ environment variable: POSIX form read here, a zoneinfo
  // name left to the C library, unset is UTC.
  static TimeZone from_environment();

  CalendarTime local_time(std::int64_t seconds_since_epoch) const;
  // Seconds east of UTC in effect at a moment.
  int utc_offset_at(std::int64_t seconds_since_epoch) const;

  // Fields, public for tests.
  std::string standard_name = "UTC";
  std::string daylight_name;
  int standard_offset = 0;  // seconds west of UTC, as TZ writes it
  int daylight_offset = 0;
  bool has_daylight = false;
  bool use_c_library = false;  // zoneinfo name
  struct Rule {
    enum Kind { kJulian, kZeroBased, kMonthWeekDay } kind = kMonthWeekDay;
    int day = 0, week = 0, month = 0;
    int time = 7200;  // seconds after local midnight
  };
  Rule start, end;
};

}  // namespace rt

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

// A POSIX TZ value: std offset [dst [offset] [,start[/time],end[/time]]].
// Zone names (letters up to a sign, a digit, ":" or ",", or "<...>") are cut
// to 3 characters; offsets are [+-]hh[:mm[:ss]] west of UTC with hours at
// most 24; the daylight offset defaults to one hour less than the standard
// one; rules are Jn (1..365, February 29 never counted), n (0..365) or
// Mm.w.d (week 5 is the last), with the time 02:00 when left out. A daylight
// zone without rules changes on M3.2.0 and M11.1.0.
class TimeZone {
 public:
  static constexpr int kMaxOffsetHours = 24;
  static constexpr int kMaxRuleHours = 167;

  static TimeZone utc();
  // Parses a POSIX form; nullopt when it cannot be read.
  static std::optional<TimeZone> parse(std::string_view tz);
  // What a TZ value means: the POSIX form read here, a zoneinfo name (with
  // or without a leading ":") that the system has left to the C library,
  // anything else (and nullptr) UTC.
  static TimeZone from_value(const char* tz);
  // from_value of the TZ environment variable.
  static TimeZone from_environment();

  // A zone left to the C library follows the TZ of the environment.
  CalendarTime local_time(std::int64_t seconds_since_epoch) const;
  // Seconds east of UTC in effect at a moment.
  int utc_offset_at(std::int64_t seconds_since_epoch) const;
  // Whether daylight time is in effect at a moment.
  bool daylight_at(std::int64_t seconds_since_epoch) const;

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

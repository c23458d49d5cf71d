#pragma once
// Dates as the OMF comments of object libraries carry them: packed DOS
// date and time words, and short text dates.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace objlib {

struct CivilTime {
  int year = 1970, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0;
};

// Breaks seconds since 1970 into calendar fields, no time zone applied.
CivilTime civil_from_seconds(std::int64_t seconds);

// Seconds since 1970 of a packed DOS date and time, with no time zone
// applied. nullopt when the month field is not 1 to 12.
std::optional<std::int64_t> dos_date_time_to_seconds(std::uint16_t date, std::uint16_t time);

struct DosDateTime {
  std::uint16_t date = 0;
  std::uint16_t time = 0;
};
// The packed form whose conversion gives back the moment (to two seconds);
// moments outside 1980-2107 are clamped to the nearest end.
DosDateTime seconds_to_dos_date_time(std::int64_t seconds);

// "M-D-YY H:M:S" (fields of one or two digits, years 80 to 99) as seconds
// since 1970 in local time, i.e. before the time zone is taken off.
// nullopt for any malformed or out-of-range text.
std::optional<std::int64_t> parse_text_date(std::string_view text);

// Local seconds to UTC seconds, given the offset east of UTC at a moment.
template <class OffsetAt>
std::int64_t local_to_utc(std::int64_t local, const OffsetAt& utc_offset_at) {
  std::int64_t guess = local - utc_offset_at(local);
  return local - utc_offset_at(guess);
}

// The 20-character text date written into a time-stamp comment:
// "DD Mon YYYY HH:MM:SS".
std::string format_stamp_text(const CivilTime& time);

}  // namespace objlib

/*
 * Converts between seconds since 1970, calendar fields, packed DOS words and two forms of text
 * date. civil_from_seconds is the base for the way out: seconds_to_dos_date_time packs its result,
 * and format_stamp_text prints such fields. The way in, from DOS words or text, counts days
 * directly with the month table. Nothing here applies a time zone or keeps state.
 */
#include "make/objlib/dos_time.h"

#include <cstdio>

namespace objlib {
namespace {

constexpr int kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
constexpr int kDaysInMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr const char* kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// 1 January 1980 counted in days from 1 January 1970.
constexpr std::int64_t kDaysTo1980 = 3652;

bool is_leap_year(int year) { return year % 400 == 0 || (year % 4 == 0 && year % 100 != 0); }

// Rounds down where plain division rounds towards zero. Second -1 then falls on day -1, and the
// rest of the day is 86399, or 23:59:59, instead of a negative time.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Reads one or two digits followed by the separator (or the end when
// separator is 0); advances pos.
std::optional<int> text_field(std::string_view text, std::size_t& pos, char separator) {
  int value = 0, digits = 0;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
    // A third digit is refused, so the value stays within 0 to 99. After a failure pos may have
    // moved, and the caller must stop.
    if (++digits > 2) return std::nullopt;
    value = value * 10 + (text[pos] - '0');
    ++pos;
  }
  if (digits == 0) return std::nullopt;
  if (separator == 0) {
    if (pos != text.size()) return std::nullopt;
  } else {
    if (pos >= text.size() || text[pos] != separator) return std::nullopt;
    ++pos;
  }
  return value;
}

}  // namespace

CivilTime civil_from_seconds(std::int64_t seconds) {
  std::int64_t days = floor_div(seconds, 86400);
  std::int64_t rest = seconds - days * 86400;
  // Days to a civil date, counting eras of 400 years from 1 March 0000.
  std::int64_t z = days + 719468;
  // Years are counted from March, which puts the leap day at the end of the year. For second 0, z
  // is 719468, era 4, doe 135080, yoe 369, doy 306 and mp 10, which gives 1 January 1970.
  std::int64_t era = floor_div(z, 146097);
  std::int64_t doe = z - era * 146097;
  std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  std::int64_t mp = (5 * doy + 2) / 153;
  CivilTime out;
  out.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  out.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February end a year that began in March, so they belong to the next calendar year.
  out.year = static_cast<int>(yoe + era * 400 + (out.month <= 2 ? 1 : 0));
  out.hour = static_cast<int>(rest / 3600);
  out.minute = static_cast<int>(rest / 60 % 60);
  out.second = static_cast<int>(rest % 60);
  return out;
}

std::optional<std::int64_t> dos_date_time_to_seconds(std::uint16_t date, std::uint16_t time) {
  // The top seven bits count years from 1980, the next four hold the month and the last five the
  // day.
  int year_offset = date >> 9;
  int month = (date >> 5) & 0x0F;
  int day = date & 0x1F;
  // The month indexes a table; a damaged word must not read outside it.
  if (month < 1 || month > 12) return std::nullopt;
  int hours = time >> 11;
  int minutes = (time >> 5) & 0x3F;
  int two_seconds = time & 0x1F;

  std::int64_t days = (day - 1) + kDaysBeforeMonth[month - 1];
  if (year_offset % 4 == 0 && month > 2) days += 1;
  // Adds the leap days of earlier years: (year_offset + 3) / 4 is 0 for 1980, 1 for 1981 to 1984
  // and 2 for 1985. The current year's own leap day was added above, for dates after February.
  days += (year_offset + 3) / 4 + 365 * year_offset + kDaysTo1980;
  return ((days * 24 + hours) * 60 + minutes) * 60 + 2 * two_seconds;
}

DosDateTime seconds_to_dos_date_time(std::int64_t seconds) {
  CivilTime t = civil_from_seconds(seconds);
  // Clamped before packing, because the year has only seven bits: 2107 - 1980 = 127 is the largest
  // that fits.
  if (t.year < 1980) t = CivilTime{1980, 1, 1, 0, 0, 0};
  if (t.year > 2107) t = CivilTime{2107, 12, 31, 23, 59, 58};
  DosDateTime out;
  out.date = static_cast<std::uint16_t>(((t.year - 1980) << 9) | (t.month << 5) | t.day);
  // Seconds are stored halved, so 59 becomes 29 and reads back as 58.
  out.time = static_cast<std::uint16_t>((t.hour << 11) | (t.minute << 5) | (t.second / 2));
  return out;
}

std::optional<std::int64_t> parse_text_date(std::string_view text) {
  std::size_t pos = 0;
  auto month = text_field(text, pos, '-');
  // Each field is read only if the one before it was, so an empty second stands for a failure
  // anywhere.
  auto day = month ? text_field(text, pos, '-') : std::nullopt;
  auto year = day ? text_field(text, pos, ' ') : std::nullopt;
  auto hour = year ? text_field(text, pos, ':') : std::nullopt;
  auto minute = hour ? text_field(text, pos, ':') : std::nullopt;
  auto second = minute ? text_field(text, pos, 0) : std::nullopt;
  if (!second) return std::nullopt;
  if (*month < 1 || *month > 12 || *day < 1 || *day > 31 || *year < 80 || *hour > 23 ||
      *minute > 59 || *second > 59)
    return std::nullopt;
  int full_year = 1900 + *year;
  int month_length = kDaysInMonth[*month - 1] + ((*month == 2 && is_leap_year(full_year)) ? 1 : 0);
  // "2-29-84" passes because 1984 is a leap year; "2-29-85" does not.
  if (*day > month_length) return std::nullopt;

  std::int64_t days = 0;
  for (int y = 1970; y < full_year; ++y) days += is_leap_year(y) ? 366 : 365;
  days += kDaysBeforeMonth[*month - 1] + ((*month > 2 && is_leap_year(full_year)) ? 1 : 0);
  days += *day - 1;
  return ((days * 24 + *hour) * 60 + *minute) * 60 + *second;
}

std::string format_stamp_text(const CivilTime& time) {
  char text[64];
  // A month out of range is printed as "Jan", which keeps the index inside the table.
  int month = (time.month >= 1 && time.month <= 12) ? time.month : 1;
  std::snprintf(text, sizeof text, "%2.2d %3.3s %4.4d %2.2d:%2.2d:%2.2d", time.day,
                kMonthNames[month - 1], time.year, time.hour, time.minute, time.second);
  // The widths add up to exactly 20 for ordinary fields; the cut holds that length when a field is
  // wider.
  return std::string(text).substr(0, 20);
}

}  // namespace objlib

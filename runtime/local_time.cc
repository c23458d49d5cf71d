/*
 * Converts moments in seconds since 1970 to local calendar time under the zone a TZ value
 * describes. from_value first tries the text as a POSIX rule through Reader; failing that, a value
 * naming a zoneinfo file is left to the C library, and anything else becomes UTC. For rule zones,
 * daylight_at computes the year's two transitions and local_time subtracts the offset in effect
 * before splitting the result into fields. Stored offsets follow the TZ sign, positive west of
 * Greenwich, while utc_offset_at returns the opposite sign.
 */
#include "local_time.h"

#include <sys/stat.h>

#include <cstdlib>
#include <ctime>

namespace rt {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
// Moments are clamped to about +-30 million years so that no sum overflows.
constexpr std::int64_t kMomentLimit = std::int64_t{1} << 50;

// Rounds toward minus infinity, where "/" rounds toward zero: floor_div(-1, 86400) is -1, so the
// second before the epoch falls on the day before it.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

bool is_leap(std::int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must be 1 to 12, since it indexes the table unchecked.
int month_length(std::int64_t year, int month) {
  static constexpr int kLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap(year) ? 29 : kLengths[month - 1];
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
std::int64_t days_from_civil(std::int64_t year, int month, int day) {
  // Years are counted from March, so January and February belong to the year before. The leap day
  // then comes last and does not shift the other months.
  year -= month <= 2;
  std::int64_t era = floor_div(year, 400);
  std::int64_t year_of_era = year - era * 400;
  // Counts the days before the month, with March as 0: April gives (153 + 2) / 5 = 31. For
  // 1970-01-01 the year is 1969, the month index 10 and the day of the year 306; the sum is
  // 719468, which the last line brings to 0.
  std::int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

void civil_from_days(std::int64_t days, std::int64_t& year, int& month, int& day) {
  days += 719468;
  std::int64_t era = floor_div(days, 146097);
  std::int64_t day_of_era = days - era * 146097;
  // Takes out the leap days before dividing by 365. The last term matters on the final day of a
  // 400-year era: day 146096 gives 145999 / 365 = 399, not year 400.
  std::int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  std::int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  std::int64_t mp = (5 * day_of_year + 2) / 153;
  day = static_cast<int>(day_of_year - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February go back to the following calendar year, undoing the shift in
  // days_from_civil.
  year = year_of_era + era * 400 + (month <= 2);
}

// 1970-01-01 was a Thursday.
int weekday_of(std::int64_t days) {
  // Sunday is 0, so day 0 gives 4. Before the epoch "%" can be negative: day -5 gives -1,
  // corrected to 6, a Saturday.
  std::int64_t weekday = (days + 4) % 7;
  return static_cast<int>(weekday < 0 ? weekday + 7 : weekday);
}

std::int64_t clamp_moment(std::int64_t t) {
  return t > kMomentLimit ? kMomentLimit : t < -kMomentLimit ? -kMomentLimit : t;
}

// A reader over the TZ text.
class Reader {
 public:
  // The reader only views the text, which must outlive it. A failed read does not restore the
  // position, so a parse has to be abandoned as a whole.
  explicit Reader(std::string_view text) : text_(text) {}
  bool at_end() const { return pos_ >= text_.size(); }
  char peek() const { return at_end() ? '\0' : text_[pos_]; }
  bool take(char c) {
    if (at_end() || text_[pos_] != c) return false;
    ++pos_;
    return true;
  }
  static bool is_digit(char c) { return c >= '0' && c <= '9'; }

  // A decimal number of at most max_digits digits.
  bool number(int max_digits, int& value) {
    int digits = 0;
    value = 0;
    while (is_digit(peek())) {
      // A digit too many is an error, not the start of the next field.
      if (++digits > max_digits) return false;
      value = value * 10 + (peek() - '0');
      ++pos_;
    }
    return digits > 0;
  }

  bool name(std::string& out) {
    std::string_view name;
    if (take('<')) {
      // The quoted form allows digits and signs in a name: "<+03>-3" reads as "+03" with an offset
      // of -10800 seconds.
      std::size_t close = text_.find('>', pos_);
      if (close == std::string_view::npos) return false;
      name = text_.substr(pos_, close - pos_);
      pos_ = close + 1;
    } else {
      std::size_t begin = pos_;
      while (!at_end()) {
        char c = peek();
        if (c == '+' || c == '-' || c == ':' || c == ',' || is_digit(c)) break;
        // A "/" belongs to zoneinfo names ("Etc/GMT+5"), never to this form.
        if (c == '/') return false;
        ++pos_;
      }
      name = text_.substr(begin, pos_ - begin);
    }
    if (name.empty()) return false;
    // Names are cut to three characters, so "CEST" is kept as "CES".
    out.assign(name.substr(0, 3));
    return true;
  }

  // [+-]hh[:mm[:ss]] as seconds; a leading "-" makes it negative.
  bool clock(int max_hours, int& seconds) {
    bool negative = take('-');
    if (!negative) take('+');
    int hours = 0, minutes = 0, secs = 0;
    if (!number(3, hours) || hours > max_hours) return false;
    if (take(':')) {
      if (!number(2, minutes) || minutes >= 60) return false;
      if (take(':') && (!number(2, secs) || secs >= 60)) return false;
    }
    seconds = hours * 3600 + minutes * 60 + secs;
    // The sign covers the whole value: "-3:30" is -12600 seconds, not -3 hours plus 30 minutes.
    if (negative) seconds = -seconds;
    return true;
  }

  bool rule(TimeZone::Rule& rule) {
    // Starting from a fresh Rule leaves the time at its default when no "/time" follows.
    rule = TimeZone::Rule{};
    if (take('J')) {
      rule.kind = TimeZone::Rule::kJulian;
      if (!number(3, rule.day) || rule.day < 1 || rule.day > 365) return false;
    } else if (take('M')) {
      rule.kind = TimeZone::Rule::kMonthWeekDay;
      if (!number(2, rule.month) || rule.month < 1 || rule.month > 12) return false;
      if (!take('.') || !number(1, rule.week) || rule.week < 1 || rule.week > 5) return false;
      if (!take('.') || !number(1, rule.day) || rule.day > 6) return false;
    } else {
      rule.kind = TimeZone::Rule::kZeroBased;
      if (!number(3, rule.day) || rule.day > 365) return false;
    }
    if (take('/') && !clock(TimeZone::kMaxRuleHours, rule.time)) return false;
    return true;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// The first day (days since the epoch) a rule names in a year.
std::int64_t rule_day(const TimeZone::Rule& rule, std::int64_t year) {
  std::int64_t new_year = days_from_civil(year, 1, 1);
  switch (rule.kind) {
    case TimeZone::Rule::kJulian:
      // A J day never counts February 29, so J60 is March 1 in every year; in leap years days from
      // 60 on move by one.
      return new_year + rule.day - 1 + (is_leap(year) && rule.day >= 60 ? 1 : 0);
    case TimeZone::Rule::kZeroBased:
      return new_year + rule.day;
    case TimeZone::Rule::kMonthWeekDay:
      break;
  }
  std::int64_t first = days_from_civil(year, rule.month, 1);
  // Finds the first wanted weekday, then adds whole weeks. For M3.2.0 in 2024, March 1 is a Friday
  // (5), so (0 - 5 + 7) % 7 = 2 leads to March 3 and one more week to March 10. Week 5 means the
  // last such weekday, so a day past the month's end steps back.
  std::int64_t day = first + (rule.day - weekday_of(first) + 7) % 7 + (rule.week - 1) * 7;
  while (day >= first + month_length(year, rule.month)) day -= 7;
  return day;
}

// The moment (UTC) a rule takes effect in a year, given the offset of the
// time that is in effect before it.
std::int64_t transition(const TimeZone::Rule& rule, std::int64_t year, int offset_before) {
  // The rule's time is local, and adding the offset gives UTC: 2:00 with an offset of 18000 is
  // 07:00 UTC.
  return rule_day(rule, year) * kSecondsPerDay + rule.time + offset_before;
}

bool names_zoneinfo(std::string_view value) {
  if (!value.empty() && value.front() == ':') value.remove_prefix(1);
  if (value.empty()) return false;
  std::string path;
  if (value.front() == '/') {
    path = std::string(value);
  } else {
    // Only names inside the zone directory.
    std::string_view rest = value;
    while (!rest.empty()) {
      auto slash = rest.find('/');
      if (rest.substr(0, slash) == "..") return false;
      if (slash == std::string_view::npos) break;
      rest.remove_prefix(slash + 1);
    }
    const char* directory = std::getenv("TZDIR");
    path = directory != nullptr && *directory != '\0' ? directory : "/usr/share/zoneinfo";
    path += '/';
    path.append(value);
  }
  struct stat info {};
  // It must be a regular file, so a directory of zones does not count as a zone.
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

TimeZone TimeZone::utc() { return TimeZone{}; }

std::optional<TimeZone> TimeZone::parse(std::string_view tz) {
  Reader in(tz);
  TimeZone zone;
  if (!in.name(zone.standard_name)) return std::nullopt;
  // The offset is required. A bare "EST" fails here, and from_value then tries it as a zoneinfo
  // name.
  if (!in.clock(kMaxOffsetHours, zone.standard_offset)) return std::nullopt;
  if (in.at_end()) return zone;

  if (!in.name(zone.daylight_name)) return std::nullopt;
  zone.has_daylight = true;
  // One hour ahead of standard time means a smaller offset, as west is positive: "EST5EDT" has
  // 18000 and 14400.
  zone.daylight_offset = zone.standard_offset - 3600;
  char next = in.peek();
  if ((Reader::is_digit(next) || next == '+' || next == '-') &&
      !in.clock(kMaxOffsetHours, zone.daylight_offset))
    return std::nullopt;

  if (in.at_end()) {
    // Without rules, daylight time runs from the second Sunday in March to the first Sunday in
    // November, changing at 2:00 local time.
    zone.start = Rule{Rule::kMonthWeekDay, 0, 2, 3, 7200};
    zone.end = Rule{Rule::kMonthWeekDay, 0, 1, 11, 7200};
    return zone;
  }
  if (!in.take(',') || !in.rule(zone.start)) return std::nullopt;
  if (!in.take(',') || !in.rule(zone.end)) return std::nullopt;
  if (!in.at_end()) return std::nullopt;
  return zone;
}

TimeZone TimeZone::from_value(const char* tz) {
  if (tz == nullptr) return utc();
  if (auto zone = parse(tz)) return *zone;
  if (names_zoneinfo(tz)) {
    TimeZone zone;
    zone.standard_name = tz;
    zone.use_c_library = true;
    return zone;
  }
  return utc();
}

TimeZone TimeZone::from_environment() { return from_value(std::getenv("TZ")); }

bool TimeZone::daylight_at(std::int64_t t) const {
  t = clamp_moment(t);
  if (use_c_library) {
    std::time_t host = static_cast<std::time_t>(t);
    struct tm fields {};
    ::tzset();
    return ::localtime_r(&host, &fields) != nullptr && fields.tm_isdst > 0;
  }
  if (!has_daylight) return false;
  std::int64_t year = 0;
  int month = 0, day = 0;
  // The year is taken in standard time, so moments near New Year use the transitions of the local
  // year, not the UTC one.
  civil_from_days(floor_div(t - standard_offset, kSecondsPerDay), year, month, day);
  std::int64_t begins = transition(start, year, standard_offset);
  // Daylight time is in effect before the end rule, so its offset applies. For "EST5EDT" in 2024
  // the span is March 10 07:00 UTC up to, but not including, November 3 06:00 UTC.
  std::int64_t ends = transition(end, year, daylight_offset);
  if (begins < ends) return t >= begins && t < ends;
  // Daylight time across the new year (southern hemisphere).
  return !(t >= ends && t < begins);
}

int TimeZone::utc_offset_at(std::int64_t t) const {
  if (use_c_library) {
    std::time_t host = static_cast<std::time_t>(clamp_moment(t));
    struct tm fields {};
    ::tzset();
    return ::localtime_r(&host, &fields) != nullptr ? static_cast<int>(fields.tm_gmtoff) : 0;
  }
  // Negated to give seconds east of UTC, as tm_gmtoff does: "EST5" yields -18000.
  return -(daylight_at(t) ? daylight_offset : standard_offset);
}

CalendarTime TimeZone::local_time(std::int64_t t) const {
  t = clamp_moment(t);
  CalendarTime out;
  if (use_c_library) {
    std::time_t host = static_cast<std::time_t>(t);
    struct tm fields {};
    ::tzset();
    if (::localtime_r(&host, &fields) != nullptr) {
      out.year = fields.tm_year + 1900;
      out.month = fields.tm_mon + 1;
      out.day = fields.tm_mday;
      out.hour = fields.tm_hour;
      out.minute = fields.tm_min;
      out.second = fields.tm_sec;
      out.weekday = fields.tm_wday;
      out.yearday = fields.tm_yday;
      out.daylight = fields.tm_isdst > 0;
      out.zone = fields.tm_zone != nullptr ? fields.tm_zone : "";
      return out;
    }
    // When the C library cannot convert the moment, it is reported in UTC, in line with the 0 from
    // utc_offset_at.
    return utc().local_time(t);
  }
  out.daylight = daylight_at(t);
  std::int64_t local = t - (out.daylight ? daylight_offset : standard_offset);
  std::int64_t days = floor_div(local, kSecondsPerDay);
  // Flooring the days keeps this within 0 to 86399 even before 1970: in UTC, -1 is day -1 with
  // 86399 left, or 23:59:59.
  std::int64_t rest = local - days * kSecondsPerDay;
  std::int64_t year = 0;
  civil_from_days(days, year, out.month, out.day);
  out.year = static_cast<int>(year);
  out.hour = static_cast<int>(rest / 3600);
  out.minute = static_cast<int>(rest / 60 % 60);
  out.second = static_cast<int>(rest % 60);
  out.weekday = weekday_of(days);
  // Counted from 0 for January 1, like tm_yday in the branch above.
  out.yearday = static_cast<int>(days - days_from_civil(year, 1, 1));
  out.zone = out.daylight ? daylight_name : standard_name;
  return out;
}

}  // namespace rt

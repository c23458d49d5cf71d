/*
 * Checks how TZ values are read and how moments, in seconds since 1970 UTC, become local calendar
 * fields. Rule strings such as EST5EDT are parsed into names, offsets and two change rules, from
 * which daylight time is worked out directly; names of zoneinfo files are left to the C library,
 * and values that fit neither give UTC. The moments lie mainly on or right beside a change, where
 * an error of one second or one hour shows.
 */
#include "runtime/local_time.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

#include "testsupport/test_support.h"

namespace {

using rt::TimeZone;
using Rule = TimeZone::Rule;

// Fields that a kind of rule does not use take part as well, so the parser has to leave them at
// zero: J60 must have week 0 and month 0.
bool same_rule(const Rule& a, const Rule& b) {
  return a.kind == b.kind && a.day == b.day && a.week == b.week && a.month == b.month &&
         a.time == b.time;
}

// Offsets count seconds west of UTC, as in the TZ string: EST5 is 18000 and CET-1 is -3600.
// Daylight time without its own offset is one hour ahead of standard time, so EST5EDT gives 18000
// - 3600 = 14400. Names are cut to three characters, CEST to CES. When no rules are written, the
// two US rules below apply.
TEST(TimeZoneParse, Forms) {
  struct Row {
    const char* tz;
    const char* standard;
    int standard_offset;
    const char* daylight;  // nullptr: none
    int daylight_offset;
    Rule start, end;
  };
  // The fields run kind, day, week, month, time, so the string M3.2.0 appears here backwards as 0,
  // 2, 3. The time is 7200, that is 02:00, when the string names none.
  const Rule us_start{Rule::kMonthWeekDay, 0, 2, 3, 7200};
  const Rule us_end{Rule::kMonthWeekDay, 0, 1, 11, 7200};
  const Rule none{};
  const Row rows[] = {
      {"EST5", "EST", 18000, nullptr, 0, none, none},
      {"EST+5", "EST", 18000, nullptr, 0, none, none},
      {"EST5EDT", "EST", 18000, "EDT", 14400, us_start, us_end},
      {"EST5EDT,M3.2.0,M11.1.0", "EST", 18000, "EDT", 14400, us_start, us_end},
      {"CET-1CEST,M3.5.0,M10.5.0/3", "CET", -3600, "CES", -7200,
       {Rule::kMonthWeekDay, 0, 5, 3, 7200}, {Rule::kMonthWeekDay, 0, 5, 10, 10800}},
      {"IST-5:30", "IST", -19800, nullptr, 0, none, none},
      {"XYZ3:15:30", "XYZ", 11730, nullptr, 0, none, none},
      {"UTC0", "UTC", 0, nullptr, 0, none, none},
      {"AAA24", "AAA", 86400, nullptr, 0, none, none},
      {"LONGNAME5", "LON", 18000, nullptr, 0, none, none},
      {"A1B", "A", 3600, "B", 0, us_start, us_end},
      {"<+0330>-3:30", "+03", -12600, nullptr, 0, none, none},
      {"AAA5BBB4:30", "AAA", 18000, "BBB", 16200, us_start, us_end},
      {"AAA0BBB,J60/0,J300/1:30", "AAA", 0, "BBB", -3600,
       {Rule::kJulian, 60, 0, 0, 0}, {Rule::kJulian, 300, 0, 0, 5400}},
      {"AAA0BBB,0,365/-1", "AAA", 0, "BBB", -3600,
       {Rule::kZeroBased, 0, 0, 0, 7200}, {Rule::kZeroBased, 365, 0, 0, -3600}},
      {"AAA0BBB,J1/167,M12.5.6/+24:59:59", "AAA", 0, "BBB", -3600,
       {Rule::kJulian, 1, 0, 0, 167 * 3600}, {Rule::kMonthWeekDay, 6, 5, 12, 24 * 3600 + 3599}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.tz);
    auto zone = TimeZone::parse(row.tz);
    ASSERT_TRUE(zone);
    EXPECT_EQ(zone->standard_name, row.standard);
    EXPECT_EQ(zone->standard_offset, row.standard_offset);
    EXPECT_EQ(zone->has_daylight, row.daylight != nullptr);
    EXPECT_FALSE(zone->use_c_library);
    // Without daylight time the remaining fields have no expected values.
    if (row.daylight == nullptr) continue;
    EXPECT_EQ(zone->daylight_name, row.daylight);
    EXPECT_EQ(zone->daylight_offset, row.daylight_offset);
    EXPECT_TRUE(same_rule(zone->start, row.start));
    EXPECT_TRUE(same_rule(zone->end, row.end));
  }
}

// Many forms sit just past a limit that the test above accepts: EST25 against 24 hours, /168
// against 167, J0 and J366 against days 1 to 365, and 366 against 0 to 365. A single character
// left over, even a trailing space, spoils the whole value instead of being dropped.
TEST(TimeZoneParse, InvalidFormsAreUtc) {
  const char* forms[] = {
      // ("EST" alone is a zoneinfo name and goes to the C library.)
      "", "5", "ESTEDT", "EST25", "EST-25", "EST5:60", "EST5:30:60", "EST5:", "EST+",
      "EST5EDT,", "EST5EDT,M3.2.0", "EST5EDT,M3.2.0,", "EST5EDT,M3.2.0,M11.1.0,",
      "EST5EDT,M13.2.0,M11.1.0", "EST5EDT,M0.2.0,M11.1.0", "EST5EDT,M3.6.0,M11.1.0",
      "EST5EDT,M3.0.0,M11.1.0", "EST5EDT,M3.2.7,M11.1.0", "EST5EDT,M3.2,M11.1.0",
      "EST5EDT,J0,J100", "EST5EDT,J366,J100", "EST5EDT,366,100", "EST5EDT,M3.2.0/,M11.1.0",
      "EST5EDT,M3.2.0/168,M11.1.0", "EST5EDT4junk", "EST5EDT,M3.2.0,M11.1.0 ",
      "EST99999999999999999999", "EST5:99999999999", "<EST5", "<>5", ",5", "\xff\x01\x02",
      "Nowhere/Nothing", "../../../../etc/hostname",
  };
  for (const char* tz : forms) {
    SCOPED_TRACE(tz);
    EXPECT_FALSE(TimeZone::parse(tz));
    TimeZone zone = TimeZone::from_value(tz);
    EXPECT_FALSE(zone.use_c_library);
    EXPECT_FALSE(zone.has_daylight);
    // The moment is noon UTC on 15 July 2024, when a half-accepted EST5EDT would show an offset of
    // four hours.
    EXPECT_EQ(zone.utc_offset_at(1721044800), 0);
    EXPECT_EQ(zone.local_time(0).zone, "UTC");
  }
}

// Rows come in pairs one second apart. In spring 01:59:59 EST is followed by 03:00:00 EDT, and in
// autumn 01:59:59 EDT by 01:00:00 EST, so the end rule is read on the daylight clock. For NZST the
// start month, 9, comes after the end month, 4, and daylight time is then the part of the year
// outside the span between them.
TEST(LocalTime, Transitions) {
  struct Row {
    const char* tz;
    std::int64_t moment;
    int hour, minute, second;
    bool daylight;
    const char* zone;
  };
  const Row rows[] = {
      {"EST5EDT", 1710053999, 1, 59, 59, false, "EST"},
      {"EST5EDT", 1710054000, 3, 0, 0, true, "EDT"},
      {"EST5EDT,M3.2.0,M11.1.0", 1730613599, 1, 59, 59, true, "EDT"},
      {"EST5EDT,M3.2.0,M11.1.0", 1730613600, 1, 0, 0, false, "EST"},
      // The last Sunday of a month with five Sundays, and the end at 03:00.
      {"CET-1CEST,M3.5.0,M10.5.0/3", 1711846799, 1, 59, 59, false, "CET"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", 1711846800, 3, 0, 0, true, "CES"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", 1729990799, 2, 59, 59, true, "CES"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", 1729990800, 2, 0, 0, false, "CET"},
      // Daylight time across the new year.
      {"NZST-12NZDT,M9.5.0,M4.1.0/3", 1705320000, 1, 0, 0, true, "NZD"},
      {"NZST-12NZDT,M9.5.0,M4.1.0/3", 1721044800, 0, 0, 0, false, "NZS"},
      {"IST-5:30", 1705320000, 17, 30, 0, false, "IST"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.tz) + " @" + std::to_string(row.moment));
    auto zone = TimeZone::parse(row.tz);
    ASSERT_TRUE(zone);
    rt::CalendarTime t = zone->local_time(row.moment);
    EXPECT_EQ(t.hour, row.hour);
    EXPECT_EQ(t.minute, row.minute);
    EXPECT_EQ(t.second, row.second);
    EXPECT_EQ(t.daylight, row.daylight);
    EXPECT_EQ(t.zone, row.zone);
    EXPECT_EQ(zone->daylight_at(row.moment), row.daylight);
  }
}

TEST(LocalTime, JulianDaysSkipFebruary29ZeroBasedDaysCountIt) {
  // Daylight from the named day at 00:00 to day 300; offsets 0 and -1 hour.
  auto julian = TimeZone::parse("AAA0BBB,J60/0,J300/0");
  // Day 59 counted from zero is 29 February in a leap year and 1 March otherwise, whereas J60 is 1
  // March in both. The two zones therefore differ on 29 February 2024 and agree in 2023.
  auto zero_based = TimeZone::parse("AAA0BBB,59/0,300/0");
  ASSERT_TRUE(julian && zero_based);
  struct Row {
    const char* date;
    std::int64_t moment;
    bool julian, zero_based;
  };
  const Row rows[] = {
      {"2024-02-29 12:00", 1709208000, false, true},
      {"2024-03-01 12:00", 1709294400, true, true},
      {"2023-02-28 12:00", 1677585600, false, false},
      {"2023-03-01 12:00", 1677672000, true, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.date);
    EXPECT_EQ(julian->daylight_at(row.moment), row.julian);
    EXPECT_EQ(zero_based->daylight_at(row.moment), row.zero_based);
  }
}

TEST(LocalTime, CalendarFields) {
  TimeZone utc = TimeZone::utc();
  struct Row {
    std::int64_t moment;
    int year, month, day, hour, minute, second, weekday, yearday;
  };
  // Weekdays count from Sunday as 0 and days of the year from 0, so 31 December is 364, or 365 in
  // a leap year. The row for -1 requires rounding down: plain integer division would place it in
  // day 0 and not on the last second of 1969.
  const Row rows[] = {
      {0, 1970, 1, 1, 0, 0, 0, 4, 0},
      {-1, 1969, 12, 31, 23, 59, 59, 3, 364},
      {1709208000, 2024, 2, 29, 12, 0, 0, 4, 59},
      {1735687800, 2024, 12, 31, 23, 30, 0, 2, 365},
      {2147483647, 2038, 1, 19, 3, 14, 7, 2, 18},
      {-2147483648LL, 1901, 12, 13, 20, 45, 52, 5, 346},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.moment);
    rt::CalendarTime t = utc.local_time(row.moment);
    EXPECT_EQ(t.year, row.year);
    EXPECT_EQ(t.month, row.month);
    EXPECT_EQ(t.day, row.day);
    EXPECT_EQ(t.hour, row.hour);
    EXPECT_EQ(t.minute, row.minute);
    EXPECT_EQ(t.second, row.second);
    EXPECT_EQ(t.weekday, row.weekday);
    EXPECT_EQ(t.yearday, row.yearday);
    EXPECT_EQ(t.zone, "UTC");
  }
  // Extreme moments give some date and never overflow.
  auto zone = TimeZone::parse("NZST-12NZDT,M9.5.0,M4.1.0/3");
  ASSERT_TRUE(zone);
  // This zone is 12 or 13 hours ahead of UTC, so adding its offset to the largest value directly
  // would exceed 64 bits.
  for (std::int64_t t : {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()}) {
    rt::CalendarTime c = zone->local_time(t);
    EXPECT_GE(c.month, 1);
    EXPECT_LE(c.month, 12);
  }
}

TEST(LocalTime, FromEnvironment) {
  {
    test_support::ScopedEnv tz("TZ", std::nullopt);
    TimeZone zone = TimeZone::from_environment();
    EXPECT_EQ(zone.utc_offset_at(1721044800), 0);
    EXPECT_EQ(zone.local_time(1721044800).zone, "UTC");
  }
  {
    test_support::ScopedEnv tz("TZ", "EST5EDT");
    TimeZone zone = TimeZone::from_environment();
    EXPECT_FALSE(zone.use_c_library);
    // Here the sign is the usual one, positive to the east, the reverse of the stored
    // standard_offset: EDT is 14400 there and -14400 here.
    EXPECT_EQ(zone.utc_offset_at(1721044800), -4 * 3600);
  }
  // The checks above need no zone data and have already run; those below read a real zone file.
  if (!std::filesystem::exists("/usr/share/zoneinfo/Europe/Berlin"))
    GTEST_SKIP() << "no zoneinfo data";
  // A leading colon is allowed before a zone name and must not change the result.
  for (const char* name : {"Europe/Berlin", ":Europe/Berlin"}) {
    SCOPED_TRACE(name);
    test_support::ScopedEnv tz("TZ", name);
    TimeZone zone = TimeZone::from_environment();
    EXPECT_TRUE(zone.use_c_library);
    EXPECT_EQ(zone.utc_offset_at(1721044800), 7200);
    EXPECT_EQ(zone.utc_offset_at(1705320000), 3600);
    rt::CalendarTime t = zone.local_time(1721044800);
    // Noon UTC plus the summer offset of 7200 seconds is 14:00.
    EXPECT_EQ(t.hour, 14);
    EXPECT_TRUE(t.daylight);
  }
}

}  // namespace

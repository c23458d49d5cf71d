/*
 * Checks how packed DOS date and time words, month-day-year text and seconds since 1970 are turned
 * into one another. Two small helpers pack the DOS words by themselves, so the expected values do
 * not come from the encoder under test. Tables of rows drive the larger tests, with an empty
 * optional standing for refused input. A text date is first read as if it were UTC, and
 * local_to_utc then takes the zone offset off.
 */
#include "make/objlib/dos_time.h"

#include <gtest/gtest.h>

namespace objlib {
namespace {

std::uint16_t dos_date(int year, int month, int day) {
  // The year counts from 1980 above bit 9, the month has four bits and the day five: 15 June 1995
  // is 15 << 9 | 6 << 5 | 15, or 0x1ECF.
  return static_cast<std::uint16_t>((year - 1980) << 9 | month << 5 | day);
}
std::uint16_t dos_time(int hour, int minute, int second) {
  // Seconds are stored halved, so 58 becomes 29 and an odd second is lost; 12:30:58 packs to
  // 0x63DD.
  return static_cast<std::uint16_t>(hour << 11 | minute << 5 | second / 2);
}

TEST(DosDateTime, ConvertsWithoutTimeZone) {
  struct Row {
    int year, month, day, hour, minute, second;
    std::int64_t expected;
  };
  // The seconds in these rows are even, since an odd one could not survive the way there and back.
  const Row rows[] = {
      {1980, 1, 1, 0, 0, 0, 315532800},
      {1980, 3, 1, 0, 0, 0, 320716800},     // the leap day of 1980 counted
      {1981, 1, 1, 0, 0, 0, 347155200},     // 1980 had 366 days
      {1995, 6, 15, 12, 30, 58, 803219458},
      {2000, 2, 29, 23, 59, 58, 951868798},
      {2026, 12, 20, 8, 0, 48, 1797753648},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.expected);
    auto seconds = dos_date_time_to_seconds(dos_date(row.year, row.month, row.day),
                                            dos_time(row.hour, row.minute, row.second));
    ASSERT_TRUE(seconds);
    EXPECT_EQ(*seconds, row.expected);
    DosDateTime back = seconds_to_dos_date_time(row.expected);
    EXPECT_EQ(back.date, dos_date(row.year, row.month, row.day));
    EXPECT_EQ(back.time, dos_time(row.hour, row.minute, row.second));
  }
}

TEST(DosDateTime, DamagedMonthIsNoDate) {
  // 0x01E0 covers the month bits 5 to 8, so clearing them gives month 0 and setting them gives 15,
  // while year and day stay valid.
  EXPECT_FALSE(dos_date_time_to_seconds(dos_date(1990, 1, 1) & ~0x01E0, 0));   // month 0
  EXPECT_FALSE(dos_date_time_to_seconds(dos_date(1990, 1, 1) | 0x01E0, 0));    // month 15
}

TEST(DosDateTime, EncodingRoundsToTwoSecondsAndClampsToTheDosRange) {
  EXPECT_EQ(*dos_date_time_to_seconds(seconds_to_dos_date_time(803219459).date,
                                      seconds_to_dos_date_time(803219459).time),
            803219458);
  // Zero is 1 January 1970, which a DOS year cannot express, so the earliest DOS date comes back
  // instead.
  DosDateTime early = seconds_to_dos_date_time(0);
  EXPECT_EQ(*dos_date_time_to_seconds(early.date, early.time), 315532800);
}

TEST(TextDate, AcceptsOnlyWellFormedDatesFrom1980To1999) {
  struct Row {
    const char* text;
    std::optional<std::int64_t> expected;
  };
  const Row rows[] = {
      {"1-1-80 0:0:0", 315532800},
      {"06-15-95 12:30:58", 803219458},
      {"2-29-96 1:02:03", 825555723},
      {"12-31-99 23:59:59", 946684799},
      {"2-29-97 0:0:0", std::nullopt},   // not a leap year
      {"4-31-90 0:0:0", std::nullopt},   // April has 30 days
      {"13-1-90 0:0:0", std::nullopt},
      {"0-1-90 0:0:0", std::nullopt},
      {"1-0-90 0:0:0", std::nullopt},
      {"1-1-79 0:0:0", std::nullopt},    // before 1980
      {"1-1-90 24:0:0", std::nullopt},
      {"1-1-90 0:60:0", std::nullopt},
      {"1-1-90 0:0:60", std::nullopt},
      {"1/1/90 0:0:0", std::nullopt},    // wrong separators
      {"1-1-90 0:0:0 ", std::nullopt},   // text goes on
      {"001-1-90 0:0:0", std::nullopt},  // three digits
      {"1-1-90 0:0", std::nullopt},
      {"", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(parse_text_date(row.text), row.expected);
  }
}

TEST(TextDate, LocalTimeIsTakenOffWithTheOffsetInEffect) {
  // Five hours west, four in summer (after 1 April 1995 00:00 UTC here).
  auto offset_at = [](std::int64_t utc) { return utc >= 796694400 ? -4 * 3600 : -5 * 3600; };
  // West of Greenwich the offset is negative, so taking it off adds hours. Both local times lie
  // months away from the switch, so the result does not depend on which instant is used to look
  // the offset up.
  EXPECT_EQ(local_to_utc(803219458, offset_at), 803219458 + 4 * 3600);
  EXPECT_EQ(local_to_utc(789004800, offset_at), 789004800 + 5 * 3600);
  EXPECT_EQ(local_to_utc(803219458, [](std::int64_t) { return 0; }), 803219458);
}

TEST(TextDate, StampTextFillsTwentyCharacters) {
  // Day and hour are padded with a zero, which keeps the text at one width.
  EXPECT_EQ(format_stamp_text(civil_from_seconds(1797753648)), "20 Dec 2026 08:00:48");
  EXPECT_EQ(format_stamp_text(civil_from_seconds(315532800)), "01 Jan 1980 00:00:00");
}

}  // namespace
}  // namespace objlib

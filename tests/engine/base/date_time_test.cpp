/*
 * Checks calendar arithmetic, time spans, zone conversion, text patterns and parsing against
 * fixed, known instants. Values are built from calendar parts, ticks or Unix time, then read back
 * through another route, so that an error in one direction shows up in the other. Equality
 * compares the clock reading and not the kind, which is why the kind is checked separately where
 * it matters. Tests that depend on local time pin the zone with LocalZone first, since the offset
 * is shared by the whole process.
 */
#include "engine/base/date_time.h"
#include "engine/base/error.h"
#include "engine/base/format.h"

#include <gtest/gtest.h>

using namespace Engine;

namespace {

// Pins the local zone for one test and gives the system's back afterwards.
struct LocalZone {
    explicit LocalZone(double hours) { SetLocalUtcOffset(TimeSpan::FromHours(hours)); }
    // Passing nullopt drops the pinned offset whatever it is by then, so a test may call
    // SetLocalUtcOffset again in between.
    ~LocalZone() { SetLocalUtcOffset(std::nullopt); }
};

} // namespace

TEST(DateTime, TicksCalendarAndUnixTime) {
    EXPECT_EQ(DateTime(1970, 1, 1).Ticks(), DateTime::UnixEpochTicks);
    // Ticks are 100 ns units counted from the start of year 1, so this is the 62135596800 seconds
    // up to 1970 times 10,000,000.
    EXPECT_EQ(DateTime::FromUnixSeconds(0).Ticks(), 621355968000000000);
    EXPECT_EQ(DateTime::FromUnixSeconds(0).Kind(), DateTimeKind::Utc);
    // The constructor stops at milliseconds, and one millisecond is 10,000 ticks. The last instant
    // is therefore 9,999 ticks further on.
    EXPECT_EQ(DateTime(9999, 12, 31, 23, 59, 59, 999).Ticks() + 9999, DateTime::MaxTicks);

    struct Case {
        std::int64_t unix;
        int y, mo, d, h, mi, s;
        DayOfWeek dow;
        int dayOfYear;
    };
    // The rows sit on edges: the leap day of 2000 is day 31 + 29 = 60, the last second of 2024
    // falls on day 366, and the negative row is the first instant of year 1, the lowest value that
    // can be held.
    const Case cases[] = {
        {0, 1970, 1, 1, 0, 0, 0, DayOfWeek::Thursday, 1},
        {951782400, 2000, 2, 29, 0, 0, 0, DayOfWeek::Tuesday, 60},
        {1704445387, 2024, 1, 5, 9, 3, 7, DayOfWeek::Friday, 5},
        {1735689599, 2024, 12, 31, 23, 59, 59, DayOfWeek::Tuesday, 366},
        {-62135596800, 1, 1, 1, 0, 0, 0, DayOfWeek::Monday, 1},
        {4102444800, 2100, 1, 1, 0, 0, 0, DayOfWeek::Friday, 1},
    };
    for (const auto& c : cases) {
        const DateTime t = DateTime::FromUnixSeconds(c.unix);
        EXPECT_EQ(t, DateTime(c.y, c.mo, c.d, c.h, c.mi, c.s)) << c.unix;
        EXPECT_EQ(t.Year(), c.y);
        EXPECT_EQ(t.Month(), c.mo);
        EXPECT_EQ(t.Day(), c.d);
        EXPECT_EQ(t.Hour(), c.h);
        EXPECT_EQ(t.Minute(), c.mi);
        EXPECT_EQ(t.Second(), c.s);
        EXPECT_EQ(t.DayOfWeek(), c.dow) << c.unix;
        EXPECT_EQ(t.DayOfYear(), c.dayOfYear) << c.unix;
        EXPECT_EQ(t.ToUnixSeconds(), c.unix);
    }
    // One millisecond before the epoch belongs to second -1. Division that cuts toward zero would
    // give 0 here.
    EXPECT_EQ(DateTime::FromUnixMilliseconds(-1).ToUnixMilliseconds(), -1);
    EXPECT_EQ(DateTime::FromUnixMilliseconds(-1).ToUnixSeconds(), -1); // rounded down
    EXPECT_EQ(DateTime::FromUnixMilliseconds(1704445387123).Millisecond(), 123);

    EXPECT_TRUE(DateTime::IsLeapYear(2000));
    // Century years are leap years only when 400 divides them, so 2000 is one and 1900 is not.
    EXPECT_FALSE(DateTime::IsLeapYear(1900));
    EXPECT_EQ(DateTime::DaysInMonth(2024, 2), 29);
    EXPECT_THROW(DateTime(2023, 2, 29), OutOfRangeError);
    EXPECT_THROW(DateTime(2023, 1, 1, 24), OutOfRangeError);
    EXPECT_THROW(DateTime(-1), OutOfRangeError);
    // This many seconds cannot be turned into ticks within 64 bits; the call has to report that
    // and not wrap round to some valid date.
    EXPECT_THROW(DateTime::FromUnixSeconds(INT64_MAX), OutOfRangeError);
}

TEST(DateTime, ArithmeticAndSpans) {
    const DateTime t(2024, 1, 31, 22, 30, 0);
    // January 31 has no counterpart in February, so the day is cut to the month's last: 29 in
    // 2024, and 28 in 2023 on the next line. The time of day is kept.
    EXPECT_EQ(t.AddMonths(1), DateTime(2024, 2, 29, 22, 30, 0));
    EXPECT_EQ(t.AddYears(-1).AddMonths(1), DateTime(2023, 2, 28, 22, 30, 0));
    EXPECT_EQ(t.AddHours(2), DateTime(2024, 2, 1, 0, 30, 0));
    EXPECT_EQ(t.AddDays(-0.5), DateTime(2024, 1, 31, 10, 30, 0));
    // Fractions of a millisecond are kept: 1.5 * 10,000 ticks.
    EXPECT_EQ(t.AddMilliseconds(1.5).Ticks() - t.Ticks(), 15000);
    EXPECT_EQ((DateTime(2024, 3, 1) - DateTime(2024, 2, 1)).TotalDays(), 29);
    EXPECT_EQ(t.Date(), DateTime(2024, 1, 31));
    EXPECT_EQ(t.TimeOfDay().TotalHours(), 22.5);
    EXPECT_THROW(DateTime::MaxValue().AddTicks(1), OutOfRangeError);
    EXPECT_THROW(DateTime().AddSeconds(-1), OutOfRangeError);
    EXPECT_THROW(DateTime().AddYears(10000), OutOfRangeError);

    // 93784.5 seconds are 86400 + 7200 + 180 + 4 + 0.5, one day, 2 h, 3 min, 4 s and 500 ms. The
    // properties give these parts, not totals.
    const TimeSpan span = TimeSpan::FromSeconds(93784.5);
    EXPECT_EQ(span.Days(), 1);
    EXPECT_EQ(span.Hours(), 2);
    EXPECT_EQ(span.Minutes(), 3);
    EXPECT_EQ(span.Seconds(), 4);
    EXPECT_EQ(span.Milliseconds(), 500);
    EXPECT_EQ(span.ToString(), "1.02:03:04.5000000");
    // The minus sign stands once, before the whole span, and the day part is left out when it is
    // zero.
    EXPECT_EQ((-TimeSpan::FromMinutes(90)).ToString(), "-01:30:00");
    EXPECT_THROW(TimeSpan::FromDays(1e20), OverflowError);
}

TEST(DateTime, LocalZoneSeam) {
    LocalZone zone(8);
    const DateTime utc = DateTime::FromUnixSeconds(0);
    const DateTime local = utc.ToLocalTime();
    EXPECT_EQ(local.Kind(), DateTimeKind::Local);
    EXPECT_EQ(local, DateTime(1970, 1, 1, 8, 0, 0));
    EXPECT_EQ(local.ToUniversalTime(), utc);
    EXPECT_EQ(local.ToUnixSeconds(), 0);
    // The offset comes from the pinned zone. For a local value K prints the same text as zzz,
    // while for a UTC value the "o" pattern ends in Z.
    EXPECT_EQ(local.ToString("yyyy-MM-dd HH:mm:ss zzz K"), "1970-01-01 08:00:00 +08:00 +08:00");
    EXPECT_EQ(utc.ToString("o"), "1970-01-01T00:00:00.0000000Z");
    // The "u" and "r" patterns write universal time, so the local 08:00 is turned back to 00:00
    // first.
    EXPECT_EQ(local.ToString("u"), "1970-01-01 00:00:00Z");
    EXPECT_EQ(local.ToString("r"), "Thu, 01 Jan 1970 00:00:00 GMT");
    // Now and UtcNow read the clock one after the other, so their difference is not exactly 8
    // hours. Anything under a minute passes.
    const std::int64_t skew = (DateTime::Now() - DateTime::UtcNow()).Ticks() - 8 * TimeSpan::TicksPerHour;
    EXPECT_LT(std::abs(skew), TimeSpan::TicksPerMinute);

    SetLocalUtcOffset(TimeSpan::FromHours(-3.5));
    // 00:00 less 3.5 hours is 20:30 on the day before. The z and zz patterns print whole hours
    // only and drop the 30 minutes.
    EXPECT_EQ(utc.ToLocalTime().ToString("HH:mm z zz"), "20:30 -3 -03");
}

TEST(DateTime, CustomAndStandardPatterns) {
    const DateTime t(2024, 1, 5, 9, 3, 7, 45);
    const DateTime pm(2023, 11, 20, 21, 45, 0);
    // A single letter selects a standard pattern, so "M" gives "January 5", and a lone custom
    // letter needs a percent sign, as in "%d". FFF drops trailing zeros, and with no fraction left
    // the point goes too. On the 12-hour clock, hour 0 and hour 12 both print as 12.
    const std::pair<std::string, std::string> cases[] = {
        {t.ToString("yyyy-MM-dd HH:mm:ss"), "2024-01-05 09:03:07"},
        {t.ToString("yyyy-MM-dd HH:mm:ss.fff"), "2024-01-05 09:03:07.045"},
        {t.ToString("yyyy/MM/dd"), "2024/01/05"},
        {t.ToString("MMddyyHHmmssfff"), "010524090307045"},
        {t.ToString("M/d/yy h:m:s t"), "1/5/24 9:3:7 A"},
        {t.ToString("ddd, MMM d"), "Fri, Jan 5"},
        {t.ToString("dddd MMMM"), "Friday January"},
        {t.ToString("ss.FFF"), "07.045"},
        {DateTime(2024, 1, 5, 9, 3, 7).ToString("ss.FFF"), "07"},
        {t.ToString("'at' HH\\h 'o''clock' \"x\""), "at 09h oclock x"},
        {t.ToString("%d"), "5"},
        {t.ToString("y yyy yyyyy"), "24 2024 02024"},
        {t.ToString("g"), "1/5/2024 9:03 AM"},
        {pm.ToString(), "11/20/2023 9:45:00 PM"},
        {pm.ToString("hh tt"), "09 PM"},
        {DateTime(2024, 1, 1, 0, 5, 0).ToString("h:mm tt"), "12:05 AM"},
        {DateTime(2024, 1, 1, 12, 5, 0).ToString("h:mm tt"), "12:05 PM"},
        {t.ToLongDateString(), "Friday, January 5, 2024"},
        {t.ToShortDateString(), "1/5/2024"},
        {t.ToLongTimeString(), "9:03:07 AM"},
        {t.ToString("F"), "Friday, January 5, 2024 9:03:07 AM"},
        {t.ToString("M"), "January 5"},
        {t.ToString("Y"), "January 2024"},
        {t.ToString("s"), "2024-01-05T09:03:07"},
        {t.ToString("o"), "2024-01-05T09:03:07.0450000"},
    };
    for (const auto& [got, want] : cases) EXPECT_EQ(got, want);
    // An unknown single letter, more than seven fraction digits, an open quote, and an escape or
    // percent sign with nothing after it.
    for (const char* bad : {"Q", "ffffffff", "'open", "\\", "%"})
        EXPECT_THROW(t.ToString(bad), FormatError) << bad;
}

TEST(DateTime, ParsingCommonForms) {
    LocalZone zone(8);
    struct Case {
        const char* text;
        DateTime want;
        DateTimeKind kind;
    };
    // Text without a zone stays Unspecified and is taken as written. Text with one is converted to
    // the pinned zone: 03:03:07 at -0200 is 05:03:07 UTC, which is 13:03:07 at +8. Slashed dates
    // that do not begin with the year are read month first.
    const Case cases[] = {
        {"2024-01-05 09:03:07", DateTime(2024, 1, 5, 9, 3, 7), DateTimeKind::Unspecified},
        {" 2024-1-5 ", DateTime(2024, 1, 5), DateTimeKind::Unspecified},
        {"2024/01/05 9:03", DateTime(2024, 1, 5, 9, 3, 0), DateTimeKind::Unspecified},
        {"2024-01-05T09:03:07.25", DateTime(2024, 1, 5, 9, 3, 7, 250), DateTimeKind::Unspecified},
        {"1/5/2024 9:03:07 PM", DateTime(2024, 1, 5, 21, 3, 7), DateTimeKind::Unspecified},
        {"1/5/2024 12:00:00 AM", DateTime(2024, 1, 5), DateTimeKind::Unspecified},
        {"2024-01-05T01:03:07Z", DateTime(2024, 1, 5, 9, 3, 7), DateTimeKind::Local},
        {"2024-01-05T09:03:07+08:00", DateTime(2024, 1, 5, 9, 3, 7), DateTimeKind::Local},
        {"2024-01-05 03:03:07 -0200", DateTime(2024, 1, 5, 13, 3, 7), DateTimeKind::Local},
    };
    for (const auto& c : cases) {
        DateTime got;
        // Stops the test on failure, because the checks below would then compare a value that was
        // not parsed.
        ASSERT_TRUE(DateTime::TryParse(c.text, got)) << c.text;
        EXPECT_EQ(got, c.want) << c.text;
        EXPECT_EQ(got.Kind(), c.kind) << c.text;
    }
    // Has whole seconds, since the default text carries no fraction and could not bring one back.
    const DateTime round(2023, 11, 20, 21, 45, 10);
    EXPECT_EQ(DateTime::Parse(round.ToString()), round);
    for (const char* bad : {"", "2024-13-01", "2023-02-29", "2024-01-05 25:00", "2024-01-05 09:03:07 junk",
                            "24-01-05", "2024-01-05T", "13/5/2024", "1/5/2024 13:00 PM", "0000-01-01"}) {
        DateTime got;
        EXPECT_FALSE(DateTime::TryParse(bad, got)) << bad;
    }
    EXPECT_THROW(DateTime::Parse("yesterday"), FormatError);
}

TEST(DateTime, FormatArguments) {
    EXPECT_EQ(Format("{0} | {0:yyyy-MM-dd} | {1}", DateTime(2024, 1, 5, 9, 3, 7), TimeSpan::FromSeconds(61)),
              "1/5/2024 9:03:07 AM | 2024-01-05 | 00:01:01");
}

// Dates and times as 100 ns ticks counted from 0001-01-01 00:00, the way stored records and the
// scripts count them (the Unix epoch is tick 621355968000000000).
//
//     DateTime now = DateTime::Now();                         // local wall clock
//     std::string stamp = now.ToString("yyyy-MM-dd HH:mm:ss"); // "2024-01-05 09:03:07"
//     DateTime t = DateTime::FromUnixMilliseconds(ms).ToLocalTime();
//
// A DateTime is a plain value: ticks and a kind (unspecified, UTC, local). Arithmetic and
// comparison look at the ticks alone. Texts use the en-US names and patterns whatever the
// device's locale. The local zone is the system's unless SetLocalUtcOffset fixes one, so that a
// device profile can say where the phone is.
#pragma once
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Engine {

enum class DateTimeKind { Unspecified = 0, Utc = 1, Local = 2 };
enum class DayOfWeek { Sunday = 0, Monday, Tuesday, Wednesday, Thursday, Friday, Saturday };

/// A length of time in 100 ns ticks; may be negative.
class TimeSpan {
public:
    static constexpr std::int64_t TicksPerMillisecond = 10'000;
    static constexpr std::int64_t TicksPerSecond = 10'000'000;
    static constexpr std::int64_t TicksPerMinute = 60 * TicksPerSecond;
    static constexpr std::int64_t TicksPerHour = 60 * TicksPerMinute;
    static constexpr std::int64_t TicksPerDay = 24 * TicksPerHour;

    constexpr TimeSpan() noexcept = default;
    constexpr explicit TimeSpan(std::int64_t ticks) noexcept
        : ticks_(ticks) {}
    /// Whole ticks nearest to the given amount; throws OverflowError beyond the tick range.
    static TimeSpan FromDays(double days);
    static TimeSpan FromHours(double hours);
    static TimeSpan FromMinutes(double minutes);
    static TimeSpan FromSeconds(double seconds);
    static TimeSpan FromMilliseconds(double milliseconds);

    constexpr std::int64_t Ticks() const noexcept { return ticks_; }
    // The parts of the span, each truncated towards zero, as "d.hh:mm:ss.fff" shows them.
    constexpr int Days() const noexcept { return int(ticks_ / TicksPerDay); }
    constexpr int Hours() const noexcept { return int(ticks_ / TicksPerHour % 24); }
    constexpr int Minutes() const noexcept { return int(ticks_ / TicksPerMinute % 60); }
    constexpr int Seconds() const noexcept { return int(ticks_ / TicksPerSecond % 60); }
    constexpr int Milliseconds() const noexcept { return int(ticks_ / TicksPerMillisecond % 1000); }
    constexpr double TotalDays() const noexcept { return double(ticks_) / TicksPerDay; }
    constexpr double TotalHours() const noexcept { return double(ticks_) / TicksPerHour; }
    constexpr double TotalMinutes() const noexcept { return double(ticks_) / TicksPerMinute; }
    constexpr double TotalSeconds() const noexcept { return double(ticks_) / TicksPerSecond; }
    constexpr double TotalMilliseconds() const noexcept { return double(ticks_) / TicksPerMillisecond; }

    constexpr TimeSpan operator-() const noexcept { return TimeSpan(-ticks_); }
    constexpr friend TimeSpan operator+(TimeSpan a, TimeSpan b) noexcept {
        return TimeSpan(a.ticks_ + b.ticks_);
    }
    constexpr friend TimeSpan operator-(TimeSpan a, TimeSpan b) noexcept {
        return TimeSpan(a.ticks_ - b.ticks_);
    }
    constexpr friend auto operator<=>(TimeSpan, TimeSpan) noexcept = default;

    /// "[-][d.]hh:mm:ss[.fffffff]", the span's constant form.
    std::string ToString() const;

private:
    std::int64_t ticks_ = 0;
};

class DateTime {
public:
    static constexpr std::int64_t UnixEpochTicks = 621'355'968'000'000'000;
    static constexpr std::int64_t MaxTicks = 3'155'378'975'999'999'999; // 9999-12-31 23:59:59.9999999

    /// 0001-01-01 00:00, unspecified: the smallest date.
    constexpr DateTime() noexcept = default;
    /// Throws OutOfRangeError for ticks outside 0 to MaxTicks.
    explicit DateTime(std::int64_t ticks, DateTimeKind kind = DateTimeKind::Unspecified);
    /// Throws OutOfRangeError for a date or time that does not exist (2023-02-29, hour 24).
    DateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int millisecond = 0,
             DateTimeKind kind = DateTimeKind::Unspecified);

    static DateTime MinValue() noexcept { return DateTime(); }
    static DateTime MaxValue() noexcept;
    static DateTime UtcNow() noexcept;
    /// The local wall clock now (kind local).
    static DateTime Now() noexcept;
    /// Midnight of the local date now (kind local).
    static DateTime Today() noexcept;
    /// The UTC moment of a Unix time; throws OutOfRangeError past year 9999.
    static DateTime FromUnixSeconds(std::int64_t seconds);
    static DateTime FromUnixMilliseconds(std::int64_t milliseconds);

    static bool IsLeapYear(int year);
    /// Throws OutOfRangeError for a month outside 1 to 12 or a year outside 1 to 9999.
    static int DaysInMonth(int year, int month);

    std::int64_t Ticks() const noexcept { return ticks_; }
    DateTimeKind Kind() const noexcept { return kind_; }
    /// The same ticks with another kind; nothing is converted.
    DateTime SpecifyKind(DateTimeKind kind) const noexcept { return FromParts(ticks_, kind); }

    /// Unix time, rounded down. Local values are converted to UTC first; unspecified ones are
    /// taken as UTC.
    std::int64_t ToUnixSeconds() const noexcept;
    std::int64_t ToUnixMilliseconds() const noexcept;

    int Year() const noexcept;
    int Month() const noexcept;
    int Day() const noexcept;
    int Hour() const noexcept { return int(ticks_ / TimeSpan::TicksPerHour % 24); }
    int Minute() const noexcept { return int(ticks_ / TimeSpan::TicksPerMinute % 60); }
    int Second() const noexcept { return int(ticks_ / TimeSpan::TicksPerSecond % 60); }
    int Millisecond() const noexcept { return int(ticks_ / TimeSpan::TicksPerMillisecond % 1000); }
    Engine::DayOfWeek DayOfWeek() const noexcept;
    /// 1 to 366.
    int DayOfYear() const noexcept;
    /// Midnight of the same date, same kind.
    DateTime Date() const noexcept { return FromParts(ticks_ - ticks_ % TimeSpan::TicksPerDay, kind_); }
    TimeSpan TimeOfDay() const noexcept { return TimeSpan(ticks_ % TimeSpan::TicksPerDay); }

    // Each throws OutOfRangeError when the result leaves year 1 to 9999. Fractions are rounded
    // to the nearest tick. AddMonths keeps the day, or takes the month's last day when it has
    // fewer days.
    DateTime Add(TimeSpan span) const;
    DateTime AddTicks(std::int64_t ticks) const;
    DateTime AddMilliseconds(double ms) const;
    DateTime AddSeconds(double seconds) const;
    DateTime AddMinutes(double minutes) const;
    DateTime AddHours(double hours) const;
    DateTime AddDays(double days) const;
    DateTime AddMonths(int months) const;
    DateTime AddYears(int years) const;

    /// Local time of a UTC (or unspecified) value; a local value is returned as it is.
    DateTime ToLocalTime() const;
    /// UTC of a local (or unspecified) value; a UTC value is returned as it is.
    DateTime ToUniversalTime() const;

    friend TimeSpan operator-(DateTime a, DateTime b) noexcept { return TimeSpan(a.ticks_ - b.ticks_); }
    friend DateTime operator+(DateTime a, TimeSpan b) { return a.Add(b); }
    friend DateTime operator-(DateTime a, TimeSpan b) { return a.Add(-b); }
    friend bool operator==(DateTime a, DateTime b) noexcept { return a.ticks_ == b.ticks_; }
    friend auto operator<=>(DateTime a, DateTime b) noexcept { return a.ticks_ <=> b.ticks_; }

    /// The general form, "M/d/yyyy h:mm:ss tt" ("1/5/2024 9:03:07 AM").
    std::string ToString() const;
    /// A custom pattern (yyyy, yy, y, MMMM, MMM, MM, M, dddd, ddd, dd, d, HH, H, hh, h, mm, m,
    /// ss, s, f to fffffff, F to FFFFFFF, tt, t, z, zz, zzz, K, g, ':' '/', quoted literals, '\'
    /// escapes, '%' before a single letter) or one of the standard letters: d "M/d/yyyy",
    /// D "dddd, MMMM d, yyyy", f, F, g, G, m/M "MMMM d", o/O round trip, r/R RFC 1123 (in UTC),
    /// s sortable, t "h:mm tt", T "h:mm:ss tt", u universal sortable (in UTC), U, y/Y
    /// "MMMM yyyy". Throws FormatError for a bad pattern.
    std::string ToString(std::string_view format) const;
    /// "Friday, January 5, 2024": the long date form; it carries no time of day.
    std::string ToLongDateString() const { return ToString("D"); }
    std::string ToShortDateString() const { return ToString("d"); }
    std::string ToLongTimeString() const { return ToString("T"); }
    std::string ToShortTimeString() const { return ToString("t"); }

    /// Reads "yyyy-MM-dd", "yyyy/MM/dd" or "M/d/yyyy", optionally followed (after a blank or
    /// "T") by "H:mm[:ss[.fffffff]]", an optional "AM"/"PM" and an optional zone "Z" or
    /// "+hh:mm"; months, days and time fields may have one or two digits. White space around it
    /// is allowed. A text with a zone gives its moment in local time (kind local), one without
    /// a zone gives the wall clock as written (kind unspecified).
    static bool TryParse(std::string_view text, DateTime& result) noexcept;
    /// The same; throws FormatError.
    static DateTime Parse(std::string_view text);

private:
    static DateTime FromParts(std::int64_t ticks, DateTimeKind kind) noexcept {
        DateTime d;
        d.ticks_ = ticks;
        d.kind_ = kind;
        return d;
    }

    std::int64_t ticks_ = 0;
    DateTimeKind kind_ = DateTimeKind::Unspecified;
};

/// For Format: "{0}" writes the general form, "{0:yyyy-MM-dd}" a pattern.
std::string ToText(const DateTime& t);
std::string ToText(const DateTime& t, std::string_view format);
std::string ToText(TimeSpan span);

/// Fixes the local zone to a constant offset from UTC (the device profile's), or gives it back
/// to the system's zone with nullopt. Safe from any thread.
void SetLocalUtcOffset(std::optional<TimeSpan> offset) noexcept;
/// The offset of local time from UTC in force at a UTC moment given in ticks.
TimeSpan LocalUtcOffset(std::int64_t utcTicks) noexcept;

} // namespace Engine

/*
 * Turns Unix seconds into zone-shifted clocks, day numbers and text, and reads such text back into
 * seconds. Zones are whole hours: the device's offset is read afresh for each call that needs it
 * and applied as hours times 3600. Date text is made by shifting the seconds first and then
 * formatting them as if they were UTC. Parsing throws on missing or malformed numbers, while
 * TimeManVerify logs and returns false instead. Nothing is kept between calls.
 */
#include "hub/util/zw_util_time.h"

#include "engine/base/date_time.h"
#include "engine/base/error.h"
#include "engine/base/log.h"

#include <charconv>
#include <vector>

namespace {

using Engine::DateTime;
using Engine::TimeSpan;

std::int64_t UnixNow() {
    return DateTime::UtcNow().ToUnixSeconds();
}

// Empty pieces are kept, so n separators always give n + 1 parts: "a::b" gives "a", "" and "b",
// and an empty text gives one empty part. Callers rely on this when they check the number of
// parts.
std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t at; (at = s.find(sep, start)) != std::string::npos; start = at + 1)
        parts.push_back(s.substr(start, at - start));
    parts.push_back(s.substr(start));
    return parts;
}

// Accepts spaces around the number but nothing else: " 08 " gives 8, while "8x", an empty text and
// a value too large for int all throw FormatError.
int ParseInt(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && s[b] == ' ') ++b;
    while (e > b && s[e - 1] == ' ') --e;
    int v = 0;
    auto [end, ec] = std::from_chars(s.data() + b, s.data() + e, v);
    // from_chars stops quietly at the first character it can't use, so the end pointer must be
    // compared as well.
    if (b == e || ec != std::errc() || end != s.data() + e)
        throw Engine::FormatError("Input string was not in a correct format.");
    return v;
}

// Pads by text length, so 5 gives "05" and 123 stays "123".
std::string Two(int v) {
    std::string s = std::to_string(v);
    return s.size() < 2 ? "0" + s : s;
}
std::string Padded(int v) {
    return v <= 9 ? "0" + std::to_string(v) : std::to_string(v);
}

// Ticks are 100 ns units counted from year 1, hence the epoch offset. No zone is applied here;
// callers add it to the seconds beforehand.
std::string Format(std::int64_t unixSeconds, const std::string& format) {
    return DateTime(DateTime::UnixEpochTicks + unixSeconds * TimeSpan::TicksPerSecond).ToString(format);
}

} // namespace

int ZWUtilTime::GetTimeZone() {
    TimeSpan offset = Engine::LocalUtcOffset(DateTime::UtcNow().Ticks());
    // Integer division drops the minutes towards zero, for negative offsets too.
    return static_cast<int>(offset.Ticks() / TimeSpan::TicksPerHour);
}

// Both start from the true Unix time: the difference between the device's zone now and its zone
// in 1970 (summer time, a changed standard offset) must not leak into the result.
std::int64_t ZWUtilTime::TimeUnix(int zoneOffset) {
    int h = GetTimeZone();
    if (zoneOffset == 999) zoneOffset = h;
    // With the device at zone 5 and zoneOffset 8, the result is now plus 3 * 3600; for 999 the
    // shift is zero.
    return UnixNow() + static_cast<std::int64_t>(zoneOffset - h) * 3600;
}

// Parts beyond the expected ones are ignored, missing ones throw IndexError.
std::int64_t ZWUtilTime::TimeUnix(int zoneOffset, const std::string& timeMan) {
    auto halves = Split(timeMan, ' ');
    if (halves.size() < 2) throw Engine::IndexError("Index was outside the bounds of the array.");
    auto date = Split(halves[0], '-');
    auto time = Split(halves[1], ':');
    if (date.size() < 3 || time.size() < 3)
        throw Engine::IndexError("Index was outside the bounds of the array.");
    DateTime wall(ParseInt(date[0]), ParseInt(date[1]), ParseInt(date[2]), ParseInt(time[0]),
                  ParseInt(time[1]), ParseInt(time[2]));
    // 36'000'000'000 ticks are one hour. "1970-01-01 08:00:00" read in zone 8 loses eight hours
    // and gives 0.
    return (wall.Ticks() - static_cast<std::int64_t>(zoneOffset) * 36'000'000'000 -
            DateTime::UnixEpochTicks) /
           TimeSpan::TicksPerSecond;
}

std::int64_t ZWUtilTime::TickMS() {
    return DateTime::Now().Ticks() / 10'000;
}
std::int64_t ZWUtilTime::TickMM() {
    return DateTime::Now().Ticks() / 10;
}
int ZWUtilTime::GetDayIndex() {
    // Counts local days, so the number changes at the device's midnight: at zone 8, Unix 57600 is
    // hour 16, and (16 + 8) / 24 gives day 1.
    return static_cast<int>((TimeUnix(999) / 3600 + GetTimeZone()) / 24);
}
int ZWUtilTime::GetDayIndex(int timeUnix) {
    return (GetTimeZone() + timeUnix / 3600) / 24;
}
int ZWUtilTime::GetSeconds(int time) {
    // Seconds since local midnight: at zone 8, 57600 + 28800 = 86400, which leaves 0.
    return static_cast<int>((static_cast<std::int64_t>(time) + GetTimeZone() * 3600) % 86400);
}

std::string ZWUtilTime::TimeMan(const std::optional<std::string>& format) {
    return TimeMan(GetTimeZone(), format);
}

std::string ZWUtilTime::TimeMan(int zoneOffset, const std::optional<std::string>& format) {
    return Format(UnixNow() + static_cast<std::int64_t>(zoneOffset) * 3600,
                  format.value_or("yyyy-MM-dd HH:mm:ss"));
}

std::string ZWUtilTime::TimeMan(int zoneOffset, std::int64_t timeUnix, const std::string& format) {
    return Format(timeUnix + static_cast<std::int64_t>(zoneOffset) * 3600, format);
}

// Checks the shape only, by part counts and lengths, not digits or ranges. It is stricter than the
// parsing TimeUnix, which also takes one-digit parts such as "2024-1-2 3:4:5".
bool ZWUtilTime::TimeManVerify(const std::string& timeMan) {
    auto halves = Split(timeMan, ' ');
    if (halves.size() != 2) {
        Engine::Log::Error("必须用空格分隔为2个字符串");
        return false;
    }
    auto date = Split(halves[0], '-');
    if (date.size() != 3) {
        Engine::Log::Error("必须被-号分隔为3个字符串");
        return false;
    }
    auto time = Split(halves[1], ':');
    if (time.size() != 3) {
        Engine::Log::Error("必须被:号分隔成3个字符串");
        return false;
    }
    bool lengths = date[0].size() == 4 && date[1].size() == 2 && date[2].size() == 2 && time[0].size() == 2 &&
                   time[1].size() == 2 && time[2].size() == 2;
    if (!lengths) {
        Engine::Log::Error("有项目长度不正确");
        return false;
    }
    return true;
}

int ZWUtilTime::TimeTotimestamp(const std::string& timeStr) {
    auto parts = Split(timeStr, ':');
    if (parts.size() < 3) throw Engine::IndexError("Index was outside the bounds of the array.");
    // "01:02:03" gives 3600 + 120 + 3 = 3723.
    return ParseInt(parts[0]) * 3600 + ParseInt(parts[1]) * 60 + ParseInt(parts[2]);
}

int ZWUtilTime::GetRemainTime(int curTime, int totalTime, int beginTime) {
    // Summed in 64 bits so that totalTime + beginTime can't overflow. Begin 100, total 60 and now
    // 130 leave 30; from 160 on the result is 0.
    std::int64_t r = static_cast<std::int64_t>(totalTime) + beginTime - curTime;
    return r < 0 ? 0 : static_cast<int>(r);
}
int ZWUtilTime::TimeSpacing(int laterTime, int beforeTime) {
    std::int64_t r = static_cast<std::int64_t>(laterTime) - beforeTime;
    return r < 0 ? 0 : static_cast<int>(r);
}
bool ZWUtilTime::IsTimeOn(int curTime, int beginTime, int endTime) {
    // Both ends count as on.
    return beginTime <= curTime && curTime <= endTime;
}

std::string ZWUtilTime::ConvertToCountTime(int seconds, bool mustHour, bool mustMinutes) {
    int h = seconds / 3600, m = seconds % 3600 / 60, s = seconds % 60;
    // The flags only matter for parts that would otherwise be left out: 5 gives "05", and
    // "00:00:05" with both set. Once there are hours, minutes are written regardless, so 3605
    // gives "01:00:05".
    std::string hour = seconds > 3599 ? Two(h) + ":" : mustHour ? "00:" : "";
    std::string minute = (h > 0 || m > 0) ? Two(m) + ":" : mustMinutes ? "00:" : "";
    return hour + minute + Two(s);
}

std::string ZWUtilTime::ConvertToTime(int seconds) {
    return Two(seconds / 3600) + ":" + Two(seconds % 3600 / 60) + ":" + Two(seconds % 60);
}

std::string ZWUtilTime::CovertToNumberTime(int seconds) {
    return Padded(seconds / 3600) + ":" + Padded(seconds % 3600 / 60) + ":" + Padded(seconds % 60);
}

// Minutes are written whenever there are hours, so 3605 reads 01:00:05 and not as 65 does.
std::string ZWUtilTime::CovertToSimpleNumberTime(int seconds) {
    int h = seconds / 3600, m = seconds % 3600 / 60, s = seconds % 60;
    std::string hour = h >= 1 ? Padded(h) + ":" : "";
    std::string minute = (m > 0 || h >= 1) ? Padded(m) + ":" : "";
    return hour + minute + Padded(s);
}

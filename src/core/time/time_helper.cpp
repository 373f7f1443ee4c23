/*
 * Derives the server's clock from the device's through two stored offsets, and splits counts of
 * seconds into units and texts. ServerTime sets both offsets from one reading of the device clock.
 * UnixTime subtracts the averaged offset in seconds and UnixTimeMSec the latest one in
 * milliseconds, so the two can differ for a while after a synchronisation. The functions that take
 * fractional seconds round once, before splitting, so that all units come from the same whole
 * number.
 */
#include "core/time/time_helper.h"

#include "engine/base/error.h"
#include "engine/base/format.h"

#include <chrono>
#include <cmath>
#include <limits>

namespace Util {

namespace {

// time rounded to a whole number, halves to the even neighbour; out-of-range values saturate.
std::int32_t RoundSeconds(double time) {
    // NaN has to go first: it would fail both range tests and reach the cast, which is undefined
    // for it, as for values out of range.
    if (std::isnan(time)) return 0;
    // In the default rounding mode 2.5 gives 2 and 3.5 gives 4.
    double n = std::nearbyint(time);
    if (n >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (n <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(n);
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    // C++ division truncates towards zero, so an inexact quotient of operands with different signs
    // is lowered by one: -1 / 1000 gives 0 and becomes -1.
    std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

} // namespace

std::int64_t TimeHelper::DeviceUnixMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void TimeHelper::ServerTime(std::int64_t time) {
    const std::int64_t now = DeviceUnixMs();
    // Each part is taken as a 32-bit number, as the offset itself is; the sum wraps explicitly.
    const auto nowSeconds = static_cast<std::int32_t>(static_cast<std::uint32_t>(FloorDiv(now, 1000)));
    const auto serverSeconds = static_cast<std::int32_t>(static_cast<std::uint32_t>(time / 1000));
    // With the device 10 s ahead, repeated calls move the offset from 0 to 5, 7, 8 and then 9, as
    // the halving truncates.
    const auto sum = static_cast<std::int32_t>(static_cast<std::uint32_t>(s_serverTimeOffer) +
                                               static_cast<std::uint32_t>(nowSeconds) -
                                               static_cast<std::uint32_t>(serverSeconds));
    s_serverTimeOffer = sum / 2;
    s_serverTimeOffsetL = now - time;
}

std::int32_t TimeHelper::UnixTime() {
    // The difference is taken in 64 bits and cut to 32 only at the end.
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(FloorDiv(DeviceUnixMs(), 1000) - s_serverTimeOffer));
}

std::int64_t TimeHelper::UnixTimeMSec() {
    return DeviceUnixMs() - s_serverTimeOffsetL;
}

std::int64_t TimeHelper::UnixTimeToTime(std::int32_t time) {
    // Widening comes before the multiplication: at 10,000,000 ticks a second, a 32-bit product
    // would overflow after 214 seconds.
    return static_cast<std::int64_t>(time) * Engine::TimeSpan::TicksPerSecond +
           Engine::DateTime::UnixEpochTicks;
}

Engine::DateTime TimeHelper::GetUTCTime(std::int64_t time) {
    return Engine::DateTime::FromUnixMilliseconds(time).ToLocalTime();
}

std::string TimeHelper::UnixTimeToYearString(std::int32_t time, const std::string& format) {
    // The shift to local time must come before the fields are read, since near midnight the local
    // day can differ from the UTC day.
    const Engine::DateTime local = Engine::DateTime::FromUnixSeconds(time).ToLocalTime();
    return Engine::Format(format, local.Year(), local.Month(), local.Day());
}

void TimeHelper::UnixTimeToDataTime(std::int64_t time, std::int32_t& year, std::int32_t& month,
                                    std::int32_t& day) {
    const Engine::DateTime local = GetUTCTime(time);
    year = local.Year();
    month = local.Month();
    day = local.Day();
}

void TimeHelper::SecondToTime(double time, std::int32_t& days, std::int32_t& hours, std::int32_t& minutes,
                              std::int32_t& seconds) {
    const std::int32_t n = RoundSeconds(time);
    days = n / 86400;
    // The hours held in whole days are taken off the total: 90061 has 25 hours, 24 of them in the
    // day, which leaves 1 day, 1 hour, 1 minute and 1 second.
    hours = n / 3600 - (n / 86400) * 24;
    minutes = n / 60 - (n / 3600) * 60;
    seconds = n % 60;
}

std::string TimeHelper::SecondToMinString(std::int32_t second) {
    const std::int32_t m = second / 60, s = second % 60;
    // From 600 seconds on the minutes have two digits of their own; 599 needs the zero and gives
    // 09:59.
    std::string minutes = second >= 600 ? std::to_string(m) : "0" + std::to_string(m);
    std::string seconds = s >= 10 ? std::to_string(s) : "0" + std::to_string(s);
    return minutes + ":" + seconds;
}

std::string TimeHelper::SecondToHour(double time) {
    const std::int32_t n = RoundSeconds(time);
    std::int32_t hours = 0, minutes = 0, seconds = n;
    // The larger units are split off in steps: 3725 first becomes 62 minutes and 5 seconds, then 1
    // hour and 2 minutes.
    if (n >= 60) {
        minutes = n / 60;
        seconds = n % 60;
    }
    if (n >= 3600) {
        hours = n / 3600;
        minutes %= 60;
    }
    return std::to_string(hours) + ":" + std::to_string(minutes) + ":" + std::to_string(seconds);
}

std::string TimeHelper::SecondToMin(double time) {
    const std::int32_t n = RoundSeconds(time);
    std::int32_t minutes = 0, seconds = n;
    if (n >= 60) {
        minutes = n / 60;
        seconds = n % 60;
        // The hours leave no trace in the text: 3725 and 125 both give 2:5.
        if (n >= 3600) minutes %= 60;
    }
    return std::to_string(minutes) + ":" + std::to_string(seconds);
}

std::string TimeHelper::GetLastTime(std::int32_t time) {
    // A month counts as 31 days (2678400 seconds). The first unit of at least 1 is returned and
    // the rest dropped, so 90000 seconds give 1天 although an hour is left.
    if (const std::int32_t months = (time / 2678400) % 12; months >= 1) return std::to_string(months) + "月";
    if (const std::int32_t days = (time / 86400) % 31; days >= 1) return std::to_string(days) + "天";
    if (const std::int32_t hours = time / 3600 - (time / 86400) * 24; hours >= 1)
        return std::to_string(hours) + "小时";
    if (const std::int32_t minutes = time / 60 - (time / 3600) * 60; minutes >= 1)
        return std::to_string(minutes) + "分";
    // Division and remainder keep the sign of time, so a negative time fails every test and gives
    // the empty text.
    return time % 60 > 0 ? "小于1分" : "";
}

} // namespace Util

// TimeHelper: the server's clock, and texts and date parts of times for the Lua scripts.
//
// The offsets between the device clock and the game server's clock start at 0 (server time =
// device time) and are set by ServerTime whenever the scripts learn the server's time. Unix
// times count from 1970-01-01 00:00 UTC; date-time values are ticks of 100 ns from 0001-01-01.
// Dates are the device's local dates. Main thread only.
#pragma once
#include "engine/base/date_time.h"
#include "engine/reflect/annotations.h"

#include <cstdint>
#include <string>

namespace Util {

class SCRIPT(Lua) TimeHelper {
public:
    /// Device clock minus server clock in whole seconds: a running average, each ServerTime
    /// taking the mean of the previous value and the new difference.
    static inline std::int32_t s_serverTimeOffer = 0;
    /// Device clock minus server clock in milliseconds, from the last ServerTime.
    static inline std::int64_t s_serverTimeOffsetL = 0;

    /// Synchronises both offsets with the server's time in milliseconds.
    static void ServerTime(std::int64_t time);
    /// Unix seconds on the server's clock, truncated to 32 bits.
    static std::int32_t UnixTime();
    /// Unix milliseconds on the server's clock.
    static std::int64_t UnixTimeMSec();
    /// Date-time ticks of a Unix second.
    static std::int64_t UnixTimeToTime(std::int32_t time);
    /// The local date-time of a moment given in Unix milliseconds.
    NOSCRIPT static Engine::DateTime GetUTCTime(std::int64_t time);
    /// The local date of a Unix second, written with format's {0}, {1} and {2} as year, month
    /// and day (number specs such as {1:D2} work too).
    static std::string UnixTimeToYearString(std::int32_t time, const std::string& format);
    /// The local date of a moment in Unix milliseconds.
    static void UnixTimeToDataTime(std::int64_t time, std::int32_t& year, std::int32_t& month,
                                   std::int32_t& day);
    /// Whole days, hours, minutes and seconds of time rounded to whole seconds (halves to even).
    static void SecondToTime(double time, std::int32_t& days, std::int32_t& hours, std::int32_t& minutes,
                             std::int32_t& seconds);
    /// "mm:ss" with at least two digits each: 05:07 for 307, 61:01 for 3661.
    static std::string SecondToMinString(std::int32_t second);
    /// "h:m:s" without leading zeros: 1:2:5 for 3725, 0:0:45 for 45.
    static std::string SecondToHour(double time);
    /// "m:s" without leading zeros, hours dropped: 2:5 for 3725.
    static std::string SecondToMin(double time);
    /// The largest non-zero unit with its word: "3天", "2小时", "小于1分" below a minute, empty for 0.
    static std::string GetLastTime(std::int32_t time);

    /// Unix milliseconds of the device clock now.
    static std::int64_t DeviceUnixMs();
};

} // namespace Util

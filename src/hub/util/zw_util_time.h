// ZWUtilTime: the hub's clock, time-zone, countdown and date-text routines. The server sends Unix
// seconds; scripts show countdowns and dates with these. Zones are whole hours (the device's is
// its offset with the minutes dropped); 999 as a zone stands for the device's. Stateless; any
// thread.
//
//     ZWUtilTime::TimeMan(8, 0);                     // "1970-01-01 08:00:00"
//     ZWUtilTime::ConvertToCountTime(61);            // "01:01"
#pragma once
#include "engine/reflect/annotations.h"

#include <cstdint>
#include <optional>
#include <string>

class SCRIPT(JS) ZWUtilTime {
public:
    /// The whole hours of the device's UTC offset now (+5:30 gives 5, -3:30 gives -3).
    static int GetTimeZone();
    /// The Unix time now, shifted by the whole hours between zoneOffset and the device's zone.
    static std::int64_t TimeUnix(int zoneOffset = 999);
    /// The Unix time of a "yyyy-MM-dd HH:mm:ss" wall-clock text read in zoneOffset.
    static std::int64_t TimeUnix(int zoneOffset, const std::string& timeMan);
    /// Milliseconds (microseconds) of the local clock since year 1.
    static std::int64_t TickMS();
    static std::int64_t TickMM();
    static int GetDayIndex();
    static int GetDayIndex(int timeUnix);
    static int GetSeconds(int time);

    static std::string TimeMan(const std::optional<std::string>& format = std::nullopt);
    static std::string TimeMan(int zoneOffset, const std::optional<std::string>& format = std::nullopt);
    static std::string TimeMan(int zoneOffset, std::int64_t timeUnix,
                               const std::string& format = "yyyy-MM-dd HH:mm:ss");
    static bool TimeManVerify(const std::string& timeMan);
    static int TimeTotimestamp(const std::string& timeStr);

    static int GetRemainTime(int curTime, int totalTime, int beginTime);
    static int TimeSpacing(int laterTime, int beforeTime);
    static bool IsTimeOn(int curTime, int beginTime, int endTime);
    static std::string ConvertToCountTime(int seconds, bool mustHour = false, bool mustMinutes = false);
    static std::string ConvertToTime(int seconds);
    static std::string CovertToNumberTime(int seconds);
    static std::string CovertToSimpleNumberTime(int seconds);
};

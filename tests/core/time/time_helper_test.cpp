/*
 * Checks the time texts, the server clock offset, the conversions from Unix time and the counters
 * built on them. TimeHelper keeps its offsets in static fields and the local UTC offset is global
 * too, so the fixture sets them to zero before each test. Where a result depends on the device
 * clock, the tests allow for a second passing between two readings.
 */
#include "core/time/time_counters.h"
#include "core/time/time_helper.h"
#include "engine/base/error.h"

#include <gtest/gtest.h>

using Util::TimeHelper;

namespace {
class TimeHelperTest : public ::testing::Test {
protected:
    // Takes away the fixed UTC offset, so it does not carry over into tests outside this fixture.
    void TearDown() override { Engine::SetLocalUtcOffset(std::nullopt); }
    void SetUp() override {
        Engine::SetLocalUtcOffset(Engine::TimeSpan(0));
        // Two offsets are kept: this one in whole seconds, averaged over calls, and the next in
        // milliseconds, replaced by each call.
        TimeHelper::s_serverTimeOffer = 0;
        TimeHelper::s_serverTimeOffsetL = 0;
    }
};
} // namespace

TEST_F(TimeHelperTest, SecondTexts) {
    struct Case {
        // A double, because the hour and minute texts round while the first text gets a truncated
        // int: 59.5 gives "00:59" but "0:1:0". Halves round to even, so 60.5 stays at 60. The last
        // column drops whole hours (3661 gives "1:1"), whereas the first keeps counting minutes
        // ("61:01").
        double time;
        const char *minString, *hour, *min;
    } cases[] = {
        {0, "00:00", "0:0:0", "0:0"},     {45, "00:45", "0:0:45", "0:45"},  {59, "00:59", "0:0:59", "0:59"},
        {59.5, "00:59", "0:1:0", "1:0"},  {60, "01:00", "0:1:0", "1:0"},    {307, "05:07", "0:5:7", "5:7"},
        {600, "10:00", "0:10:0", "10:0"}, {720, "12:00", "0:12:0", "12:0"}, {3600, "60:00", "1:0:0", "0:0"},
        {3661, "61:01", "1:1:1", "1:1"},  {3725, "62:05", "1:2:5", "2:5"},  {60.5, "01:00", "0:1:0", "1:0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TimeHelper::SecondToMinString(static_cast<int>(c.time)), c.minString) << c.time;
        EXPECT_EQ(TimeHelper::SecondToHour(c.time), c.hour) << c.time;
        EXPECT_EQ(TimeHelper::SecondToMin(c.time), c.min) << c.time;
    }
    // A number below ten gets a leading zero, and -5 is below ten, hence "0" followed by "-5".
    EXPECT_EQ(TimeHelper::SecondToMinString(-5), "00:0-5") << "negative counts keep their sign";
}

TEST_F(TimeHelperTest, SecondToTimeAndLastTime) {
    int d, h, m, s;
    TimeHelper::SecondToTime(90061.5, d, h, m, s); // 1 d 1 h 1 min 1.5 s, the half rounding to even
    EXPECT_EQ((std::vector<int>{d, h, m, s}), (std::vector<int>{1, 1, 1, 2}));

    // Just the largest unit is named, rounded down: 7260 s is 2 hours and a minute and reads as 2
    // hours. A month counts 31 days (2678400 s). Twelve of them wrap to nothing, so 12 months and
    // 60 s reads as one minute.
    struct Case {
        int time;
        const char* text;
    } cases[] = {
        {0, ""},          {59, "小于1分"},    {60, "1分"},
        {3599, "59分"},   {7260, "2小时"},    {86400 * 3 + 5, "3天"},
        {2678400, "1月"}, {12 * 2678400, ""}, {12 * 2678400 + 60, "1分"},
    };
    for (const auto& c : cases) EXPECT_EQ(TimeHelper::GetLastTime(c.time), c.text) << c.time;
}

TEST_F(TimeHelperTest, ServerTimeAveragesTheSecondsOffset) {
    // The offsets are read against the device clock; retry in the rare case that a second
    // boundary passes during the three calls.
    for (int attempt = 0;; ++attempt) {
        // Each attempt starts again from zero, since the average depends on the value before it.
        TimeHelper::s_serverTimeOffer = 0;
        const std::int64_t before = TimeHelper::DeviceUnixMs();
        std::vector<int> offers;
        std::vector<std::int64_t> offsets;
        for (int i = 0; i < 3; ++i) {
            // Reports a server that is 10 s behind. The seconds offset moves half way to 10 on
            // each call and is cut to an integer: 0 to 5, then 7.5 to 7, then 8.5 to 8.
            TimeHelper::ServerTime(before - 10000);
            offers.push_back(TimeHelper::s_serverTimeOffer);
            offsets.push_back(TimeHelper::s_serverTimeOffsetL);
        }
        const std::int64_t after = TimeHelper::DeviceUnixMs();
        if (before / 1000 != after / 1000 && attempt < 5) continue;
        EXPECT_EQ(offers, (std::vector<int>{5, 7, 8}));
        for (auto offset : offsets) {
            // The device clock is read inside the call, at some moment between before and after,
            // which bounds the millisecond offset on both sides.
            EXPECT_GE(offset, 10000);
            EXPECT_LE(offset, 10000 + (after - before));
        }
        break;
    }
    const std::int64_t now = TimeHelper::DeviceUnixMs();
    // The millisecond time uses the latest offset of 10000, the time in seconds the averaged 8, so
    // the two differ by about 2 s here.
    EXPECT_NEAR(static_cast<double>(TimeHelper::UnixTimeMSec()), static_cast<double>(now - 10000), 1000);
    EXPECT_NEAR(TimeHelper::UnixTime(), static_cast<double>(now / 1000 - 8), 2);
}

TEST_F(TimeHelperTest, UnixConversions) {
    // Ticks are 100 ns long and count from the year 1, so one second adds 10,000,000. GetUTCTime
    // below takes milliseconds: 1500 adds 15,000,000.
    EXPECT_EQ(TimeHelper::UnixTimeToTime(0), 621355968000000000);
    EXPECT_EQ(TimeHelper::UnixTimeToTime(1), 621355968010000000);
    EXPECT_EQ(TimeHelper::UnixTimeToTime(-1), 621355967990000000);
    EXPECT_EQ(TimeHelper::GetUTCTime(1500).Ticks(), 621355968015000000);
    Engine::SetLocalUtcOffset(Engine::TimeSpan::FromHours(8));
    EXPECT_EQ(TimeHelper::GetUTCTime(0).Hour(), 8) << "local time";
    int y, m, d;
    TimeHelper::UnixTimeToDataTime(1714608000LL * 1000 - 1, y, m, d); // 23:59:59 UTC, next day at +8
    EXPECT_EQ((std::vector<int>{y, m, d}), (std::vector<int>{2024, 5, 2}));
    Engine::SetLocalUtcOffset(Engine::TimeSpan(0));

    const int moment = 1714564800; // 2024-05-01 12:00:00 UTC
    // A plain {1} writes the month as it is, {1:D2} pads it to two digits. Just the places 0 to 2
    // are filled, so {3} is a format error.
    EXPECT_EQ(TimeHelper::UnixTimeToYearString(moment, "{0}年{1}月{2}日"), "2024年5月1日");
    EXPECT_EQ(TimeHelper::UnixTimeToYearString(moment, "{0}-{1:D2}-{2:D2}"), "2024-05-01");
    EXPECT_THROW(TimeHelper::UnixTimeToYearString(moment, "{3}"), Engine::FormatError);
    // Widened before the multiplication, because the milliseconds do not fit into an int.
    TimeHelper::UnixTimeToDataTime(static_cast<std::int64_t>(moment) * 1000, y, m, d);
    EXPECT_EQ((std::vector<int>{y, m, d}), (std::vector<int>{2024, 5, 1}));
}

TEST_F(TimeHelperTest, ServerCounterTextsAndHeartbeat) {
    Util::ServerUnixTimeCounter counter;
    const int now = TimeHelper::UnixTime();
    counter.SetEndTime(now + 307);
    counter.SetStartTime(now - 59);
    // The clock may move on by a second after now was read, so the numbers have a tolerance of 1
    // and each text has two accepted forms.
    EXPECT_NEAR(counter.GetRemainTime(), 307, 1);
    EXPECT_TRUE(counter.GetRemainTimeString() == "05:07" || counter.GetRemainTimeString() == "05:06");
    EXPECT_TRUE(counter.GetEnterTime() == "00:59" || counter.GetEnterTime() == "01:00");

    EXPECT_EQ(Game::HeartbeatTime::Instance()->GetMilliServerTime(), 0);
    // The heartbeat reads its time through this static callback and gives 0 while none is set. It
    // is reset below so that the value 42 does not reach other tests.
    Game::HeartbeatTime::getMill = [] { return std::int64_t{42}; };
    EXPECT_EQ(Game::HeartbeatTime::Instance()->GetMilliServerTime(), 42);
    Game::HeartbeatTime::getMill.Reset();

    Util::LongTimeCounter device;
    EXPECT_GE(device.GetPassLongTime(), 0);
}

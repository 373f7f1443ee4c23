// The time functions agree with the date command in whole-hour zones, with summer time too; at
// +5:30 the Unix time does, and the rest keep the whole-hour zone.
#include "hub/util/zw_util_time.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// Runs a command and returns its standard output without the line breaks at the end. The result is
// empty when the pipe cannot be opened or nothing is printed; the exit status is not looked at.
std::string Shell(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    // fgets takes at most 255 characters at a time; longer output is joined piece by piece.
    std::array<char, 256> buffer;
    while (fgets(buffer.data(), buffer.size(), pipe)) out += buffer.data();
    pclose(pipe);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

// Runs a test once per zone name. TZ belongs to the whole process, so the old value is put back
// after each run.
class Zone : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        const char* old = std::getenv("TZ");
        // The text is copied before setenv runs, because the pointer from getenv may not outlive
        // that call.
        saved = old ? old : "";
        // An unset TZ and an empty one mean different things to the C library, so the saved text
        // alone could not tell which to restore.
        hadTz = old != nullptr;
        setenv("TZ", GetParam(), 1);
        // Makes the C library read TZ again; localtime_r, for one, need not do so by itself.
        tzset();
    }
    void TearDown() override {
        if (hadTz)
            setenv("TZ", saved.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    std::string Date(const std::string& args) {
        return Shell("TZ=" + std::string(GetParam()) + " date " + args);
    }

    std::string saved;
    bool hadTz = false;
};

TEST_P(Zone, AgreesWithDate) {
    // The zone's whole hours now, as the date command reads it (+0530 gives 5).
    std::string z = Date("+%z");
    // The sign is applied after the digits are read, so an offset of -0330 gives -3 and not -4:
    // the minutes are dropped towards zero.
    int hours = std::stoi(z.substr(1, 2)) * (z[0] == '-' ? -1 : 1);
    bool wholeHour = z.substr(3, 2) == "00";
    EXPECT_EQ(ZWUtilTime::GetTimeZone(), hours);

    // The clock runs on during the test, so the results are held between two readings of the date
    // command and not compared with one.
    long before = std::stol(Date("+%s"));
    std::int64_t unix = ZWUtilTime::TimeUnix();
    // Two hours further east than the zone's whole hours, which should add 2 * 3600 = 7200
    // seconds.
    std::int64_t shifted = ZWUtilTime::TimeUnix(hours + 2);
    std::string man = ZWUtilTime::TimeMan(std::optional<std::string>("yyyy-MM-dd HH:mm:ss"));
    long after = std::stol(Date("+%s"));
    EXPECT_GE(unix, before);
    EXPECT_LE(unix, after);
    // Another zone shifts by the difference of whole hours (a second may pass between the calls).
    EXPECT_GE(shifted, unix + 7200);
    EXPECT_LE(shifted, after + 7200);

    // TimeMan shows the wall clock in whole-hour zones; with minutes in the offset it keeps to
    // the whole hours.
    bool matched = false;
    // The text was made at some second from before to after, so each of them is tried and one
    // match is enough.
    for (long s = before; s <= after && !matched; ++s) {
        std::string expected =
            wholeHour
                ? Date("-d @" + std::to_string(s) + " '+%Y-%m-%d %H:%M:%S'")
                : Shell("TZ=UTC date -d @" + std::to_string(s + hours * 3600) + " '+%Y-%m-%d %H:%M:%S'");
        matched = man == expected;
    }
    EXPECT_TRUE(matched) << man;

    // Fixed instants, in the given zones: the January and July sides of summer time.
    for (std::int64_t t : {0LL, 1704067200LL, 1719792000LL}) {
        // The offset is asked for at the instant itself: New York has -0500 in January and -0400
        // in July, whatever today's is.
        std::string offset = Date("-d @" + std::to_string(t) + " +%z");
        int h = std::stoi(offset.substr(1, 2)) * (offset[0] == '-' ? -1 : 1);
        // A whole number of hours cannot express an offset with minutes, so such instants are
        // passed over.
        if (offset.substr(3, 2) != "00") continue;
        EXPECT_EQ(ZWUtilTime::TimeMan(h, t), Date("-d @" + std::to_string(t) + " '+%Y-%m-%d %H:%M:%S'"));
        std::string wall = Date("-d @" + std::to_string(t) + " '+%Y-%m-%d %H:%M:%S'");
        // The way back: the same wall clock text and the same hours must lead to the instant it
        // came from.
        EXPECT_EQ(ZWUtilTime::TimeUnix(h, wall), t);
    }

    if (wholeHour) {
        // Zones with minutes are left out, since a day counted in whole hours starts at another
        // moment than the date command's midnight.
        int midnight = static_cast<int>(std::stol(Date("-d 'today 00:00' +%s")));
        EXPECT_EQ(ZWUtilTime::GetSeconds(midnight), 0);
        EXPECT_EQ(ZWUtilTime::TimeMan(ZWUtilTime::GetTimeZone(), std::optional<std::string>("yyyy-MM-dd")),
                  ZWUtilTime::TimeMan(std::optional<std::string>("yyyy-MM-dd")));
    }
}

// UTC, zones east and west of it, with and without summer time, and two with a half hour, one on
// each side.
INSTANTIATE_TEST_SUITE_P(Zones, Zone,
                         ::testing::Values("UTC", "Asia/Shanghai", "America/New_York", "Europe/Berlin",
                                           "Asia/Kolkata", "America/St_Johns"));

TEST(Countdowns, Texts) {
    struct Case {
        // The short count form drops leading fields that are zero: 59 gives "59" and 61 gives
        // "01:01". The first flag keeps the hours, so 3599 gives "00:59:59". Hours do not wrap at
        // a day: 360000 / 3600 = 100 gives "100:00:00".
        std::string got, expected;
    } cases[] = {
        {ZWUtilTime::ConvertToCountTime(59), "59"},
        {ZWUtilTime::ConvertToCountTime(59, true, true), "00:00:59"},
        {ZWUtilTime::ConvertToCountTime(61), "01:01"},
        {ZWUtilTime::ConvertToCountTime(3600), "01:00:00"},
        {ZWUtilTime::ConvertToCountTime(3599, true), "00:59:59"},
        {ZWUtilTime::ConvertToTime(3725), "01:02:05"},
        {ZWUtilTime::CovertToNumberTime(3725), "01:02:05"},
        {ZWUtilTime::ConvertToTime(360000), "100:00:00"},
        {ZWUtilTime::CovertToSimpleNumberTime(5), "05"},
        {ZWUtilTime::CovertToSimpleNumberTime(65), "01:05"},
        {ZWUtilTime::CovertToSimpleNumberTime(3605), "01:00:05"},
        {ZWUtilTime::CovertToSimpleNumberTime(3725), "01:02:05"},
        {ZWUtilTime::TimeMan(8, 0), "1970-01-01 08:00:00"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
    // 1 * 3600 + 2 * 60 + 3.
    EXPECT_EQ(ZWUtilTime::TimeTotimestamp("01:02:03"), 3723);
    EXPECT_TRUE(ZWUtilTime::TimeManVerify("2024-01-05 09:03:07"));
    // Every field must be there, and the next line shows that a month without its leading zero is
    // refused as well.
    EXPECT_FALSE(ZWUtilTime::TimeManVerify("2024-01-05 09:03"));
    EXPECT_FALSE(ZWUtilTime::TimeManVerify("2024-1-05 09:03:07"));
    // Both ends of the span count as inside it.
    EXPECT_TRUE(ZWUtilTime::IsTimeOn(5, 5, 9));
    EXPECT_TRUE(ZWUtilTime::IsTimeOn(9, 5, 9));
    EXPECT_EQ(ZWUtilTime::GetRemainTime(100, 10, 50), 0);
    EXPECT_EQ(ZWUtilTime::TimeSpacing(10, 4), 6);
}

} // namespace

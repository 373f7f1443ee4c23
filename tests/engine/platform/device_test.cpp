#include "engine/platform/device.h"

#include "engine/base/error.h"

#include <cstdlib>
#include <gtest/gtest.h>

using namespace Engine;

namespace {
std::filesystem::path Data(const char* name) {
    const char* root = std::getenv("KALVET_SOURCE_DIR");
    return std::filesystem::path(root ? root : ".") / "tests/engine/platform/data" / name;
}
} // namespace

TEST(DeviceProfile, TheDesktopDefaultsDescribeThisMachineAsADesktop) {
    const DeviceProfile p = DeviceProfile::Desktop();
    EXPECT_EQ(p.platform, PlatformKind::Linux);
    EXPECT_FALSE(p.IsMobile());
    EXPECT_FALSE(p.IsOpenGlEs2());
    EXPECT_GE(p.processorCount, 1);
    EXPECT_GT(p.processorFrequencyMHz, 0);
    EXPECT_GT(p.systemMemoryMB, 0);
    EXPECT_TRUE(p.networkInterfaces.has_value());
    EXPECT_EQ(p.uniqueIdentifier.size(), 32u);
    EXPECT_EQ(p.uniqueIdentifier.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(DeviceProfile::Desktop().uniqueIdentifier, p.uniqueIdentifier);
    EXPECT_FALSE(p.language.empty());
    EXPECT_EQ(p.notchHeight, 0);
    EXPECT_EQ(p.safeArea.top, 0);
    EXPECT_FALSE(p.location.enabled);
    EXPECT_EQ(DeviceProfile::Current().uniqueIdentifier, p.uniqueIdentifier);
}

TEST(DeviceProfile, APhoneProfileOverridesEveryMember) {
    const DeviceProfile p = DeviceProfile::Load(Data("phone.json"));
    EXPECT_EQ(p.platform, PlatformKind::Android);
    EXPECT_TRUE(p.IsMobile());
    EXPECT_EQ(p.model, "Pixel-like 7");
    EXPECT_EQ(p.operatingSystem, "Android OS 13 / API-33");
    EXPECT_EQ(p.uniqueIdentifier, "0123456789abcdef0123456789abcdef");
    EXPECT_FALSE(p.IsOpenGlEs2());
    EXPECT_EQ(p.graphicsMemoryMB, 3000);
    EXPECT_EQ(p.systemMemoryMB, 6000);
    EXPECT_EQ(p.processorCount, 8);
    EXPECT_EQ(p.processorFrequencyMHz, 2000);
    ASSERT_TRUE(p.networkInterfaces.has_value());
    ASSERT_EQ(p.networkInterfaces->size(), 2u);
    EXPECT_EQ((*p.networkInterfaces)[0].name, "wlan0");
    EXPECT_EQ((*p.networkInterfaces)[0].address, "02AABBCCDDEE");
    EXPECT_EQ(p.reachability, Reachability::Carrier);
    EXPECT_EQ(p.language, "ChineseSimplified");
    EXPECT_EQ(p.utcOffsetMinutes, 480);
    EXPECT_EQ(p.timeZone, "Asia/Shanghai");
    EXPECT_EQ(p.screenWidth, 1080);
    EXPECT_EQ(p.screenHeight, 2400);
    EXPECT_EQ(p.screenDpi, 420);
    EXPECT_EQ(p.notchHeight, 80);
    EXPECT_EQ(p.safeArea.top, 80); // follows the notch unless given
    EXPECT_EQ(p.batteryLevel, 0.75f);
    EXPECT_TRUE(p.location.enabled);
    EXPECT_TRUE(p.location.hasFix);
    EXPECT_DOUBLE_EQ(p.location.latitude, 31.2304);
    EXPECT_DOUBLE_EQ(p.location.horizontalAccuracy, 12.5);
}

TEST(DeviceProfile, SmallProfilesKeepTheRest) {
    const DeviceProfile desktop = DeviceProfile::Desktop();
    DeviceProfile p = DeviceProfile::Parse(
        R"({"graphicsInterface": "OpenGL ES 2.0", "networkInterfaces": "unavailable",
            "safeArea": {"top": 50, "bottom": 20}, "notchHeight": 30})",
        "es2.json");
    EXPECT_TRUE(p.IsOpenGlEs2());
    EXPECT_FALSE(p.networkInterfaces.has_value());
    EXPECT_EQ(p.safeArea.top, 50);
    EXPECT_EQ(p.safeArea.bottom, 20);
    EXPECT_EQ(p.processorCount, desktop.processorCount);

    p = DeviceProfile::Parse(R"({"networkInterfaces": [], "reachability": "none", "model": null})", "x.json");
    ASSERT_TRUE(p.networkInterfaces.has_value());
    EXPECT_TRUE(p.networkInterfaces->empty());
    EXPECT_EQ(p.reachability, Reachability::NotReachable);
    EXPECT_EQ(p.model, "Desktop");
}

TEST(DeviceProfile, ErrorsNameTheFileAndTheKey) {
    struct Case {
        const char* text;
        const char* key; // expected in the message
    };
    const Case cases[] = {
        {R"({"screenWidth": "wide"})", "\"screenWidth\" must be a 32-bit integer"},
        {R"({"processorCount": 8.5})", "\"processorCount\""},
        {R"({"graphicsMemoryMB": 9999999999})", "\"graphicsMemoryMB\""},
        {R"({"renderThread": 1})", "\"renderThread\" must be true or false"},
        {R"({"location": {"latitude": "north"}})", "\"location.latitude\" must be a number"},
        {R"({"location": 3})", "\"location\" must be an object"},
        {R"({"networkInterfaces": [{"name": 3}]})", "\"networkInterfaces[0].name\""},
        {R"({"networkInterfaces": "none"})", "\"networkInterfaces\""},
        {R"({"platform": "Toaster"})", "\"platform\" must be a platform name"},
        {R"({"screenWidht": 5})", "\"screenWidht\" is not a member"},
        {R"({"screenWidth": 0})", "screen"},
        {R"([1, 2])", "must be a JSON object"},
        {R"({"model": "x",})", "line 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            DeviceProfile::Parse(c.text, "devices/bad.json");
            ADD_FAILURE() << "no error";
        } catch (const FormatError& e) {
            EXPECT_TRUE(e.Message().starts_with("devices/bad.json: ")) << e.Message();
            EXPECT_NE(e.Message().find(c.key), std::string::npos) << e.Message();
        }
    }
    EXPECT_THROW(DeviceProfile::Load(Data("no such profile.json")), IoError);
}

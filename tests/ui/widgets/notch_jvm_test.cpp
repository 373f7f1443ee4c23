// The hub's notch reader on a real Java virtual machine: the engine's activity window answers
// from the device profile (the one current at start, and each one shared after it), read from
// JavaScript at profiles with a cutout and without, and at API levels below 28 and below 23.
#include "engine/js/environment.h"
#include "engine/platform/app_manifest.h"
#include "engine/platform/device.h"
#include "engine/platform/java/java_bridge.h"
#include "engine/platform/java/jni_bridge.h"
#include "ui/adapt/screen_fit.h"

#include <gtest/gtest.h>

namespace {

using namespace Engine;

struct NoFiles final : Js::Loader {
    bool FileExists(const std::string&) override { return false; }
    std::string ReadFile(const std::string& specifier, std::string&) override { return specifier; }
};

DeviceProfile Profile(const char* json) {
    return DeviceProfile::Parse(json, "phone.json");
}

// The SDK stand-in's hub activity: its own window (with system-bar calls) is still the engine's.
JavaBridge& Java() {
    static bool started = [] {
        DeviceProfile::SetCurrent(Profile(R"({"platform": "Android", "apiLevel": 30, "notchHeight": 0,
                                              "layoutInDisplayCutoutMode": 2})"));
        auto app = AppManifest::Parse(R"({"id": "notch.tests", "java": {
            "classPath": ["kalvet-sdk-standin.jar"], "activity": "com.kalvet.sample.HubActivity"}})");
        JniOptions extra;
        extra.output = [](std::string_view) {};
        JavaBridge::StartForApp(app, KALVET_JAVA_DIR, extra);
        return true;
    }();
    (void)started;
    return JavaBridge::Current();
}

std::string ReadNotch() {
    Js::Environment js(MakeRef<NoFiles>());
    std::string out = js.Eval<std::string>(R"(
        const n = new Native.ZWNotchScreenAdapt();
        n.Init();
        [n.isAndroid, n.APILevel, n.layoutInDisplayCutoutMode, n.hasDisplayCutout,
         "stable", ...n.stableInsets, "system", ...n.systemInsets, "safe", ...n.safeInsets].join(" ")
    )",
                                           "notch.js");
    js.Dispose();
    return out;
}

TEST(NotchOnJava, TheWindowAnswersFromTheDeviceProfile) {
    JavaBridge& java = Java();
    // The profile current at start: API 30, no notch; the cutout mode is read all the same.
    EXPECT_EQ(java.GetStatic(java.FindClass("android.os.Build$VERSION"), "SDK_INT").AsInt(), 30);
    EXPECT_EQ(ReadNotch(), "true 30 2 false stable 0 0 0 0 system 0 0 0 0 safe 0 0 0 0");

    struct Case {
        const char* profile;
        const char* read; // bottom, left, right, top
    } cases[] = {
        // A notch of 96 with the safe area's top following it.
        {R"({"apiLevel": 33, "notchHeight": 96, "layoutInDisplayCutoutMode": 1})",
         "true 33 1 true stable 0 0 0 0 system 0 0 0 0 safe 0 0 0 96"},
        // A notch under a taller status bar and a navigation bar: the cutout is the notch alone.
        {R"({"apiLevel": 29, "notchHeight": 80, "safeArea": {"top": 110, "bottom": 126}})",
         "true 29 0 true stable 0 0 0 0 system 0 0 0 0 safe 0 0 0 80"},
        // Below 28 the insets are the safe area, and no cutout is asked for.
        {R"({"apiLevel": 26, "notchHeight": 80, "safeArea": {"left": 0, "top": 63, "bottom": 126}})",
         "true 26 0 false stable 126 0 0 63 system 126 0 0 63 safe 0 0 0 0"},
        // Below 23 only the level.
        {R"({"apiLevel": 22, "notchHeight": 80})",
         "true 22 0 false stable 0 0 0 0 system 0 0 0 0 safe 0 0 0 0"},
        // No notch at 34: no cutout, the mode still read.
        {R"({"apiLevel": 34, "safeArea": {"top": 72.4, "bottom": 0}, "layoutInDisplayCutoutMode": 3})",
         "true 34 3 false stable 0 0 0 0 system 0 0 0 0 safe 0 0 0 0"},
    };
    for (const Case& c : cases) {
        java.ShareDeviceProfile(Profile(c.profile));
        EXPECT_EQ(ReadNotch(), c.read) << c.profile;
    }
    java.ShareDeviceProfile(Profile(R"({"apiLevel": 31})"));
    EXPECT_EQ(java.GetStatic(java.FindClass("android.os.Build$VERSION"), "SDK_INT").AsInt(), 31);
    // The hub activity's own window still records its system-bar calls.
    JavaRef window = java.Call(java.CurrentActivity(), "getWindow", {}).AsObject();
    java.Call(window, "setStatusBarColor", {std::int32_t{7}});
    EXPECT_NE(java.CallStatic(java.FindClass("com.kalvet.sample.HubCalls"), "takeCalls", {})
                  .AsString()
                  .find("Window.setStatusBarColor(7)"),
              std::string::npos);
}

} // namespace

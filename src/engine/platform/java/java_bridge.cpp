/*
 * Keeps the process-wide current bridge and the parts of JavaBridge that do not depend on how Java
 * is reached. Calls pass through Check before they go to the virtual Do functions of the bridge in
 * use. Until SetCurrent runs, the current bridge is one whose calls throw. StartForApp reads the
 * manifest, starts the machine, prepares the profile and the activity, and makes the new bridge
 * current last, so a failure on the way leaves the previous bridge in place.
 */
#include "engine/platform/java/java_bridge.h"

#include "engine/base/json.h"
#include "engine/base/thread.h"
#include "engine/platform/app_manifest.h"
#include "engine/platform/device.h"
#include "engine/platform/java/jni_bridge.h"

#include <cmath>
#include <fmt/format.h>
#include <mutex>

namespace Engine {

namespace {

constexpr const char* kPlayerClass = "com.kalvet.engine.Player";

// Stands in where there is no Java, so the current bridge is never null; callers ask HasJava or
// handle the JavaError.
class NoJavaBridge final : public JavaBridge {
public:
    bool HasJava() const noexcept override { return false; }
    JavaRef MakeRunnable(std::function<void()>) override { Missing("java.lang.Runnable"); }

protected:
    JavaRef DoFindClass(std::string_view name) override { Missing(name); }
    // No reference of this bridge can exist, so these are never reached.
    JavaRef DoNew(const JavaRef&, Args) override { Missing("?"); }
    JavaValue DoCall(const JavaRef&, std::string_view, Args, bool) override { Missing("?"); }
    JavaValue DoGet(const JavaRef&, std::string_view, bool) override { Missing("?"); }
    void DoSet(const JavaRef&, std::string_view, const JavaValue&, bool) override { Missing("?"); }
    std::string DoClassName(const JavaRef&) override { Missing("?"); }

private:
    // Being noreturn lets the overrides that return a value end in this call without a return
    // statement.
    [[noreturn]] static void Missing(std::string_view name) {
        throw JavaError("java.lang.ClassNotFoundException",
                        fmt::format("{} (the app ships no Java side)", name));
    }
};

std::mutex g_currentLock;
// Made on first use. Callers hold g_currentLock while they read or replace the pointer.
std::shared_ptr<JavaBridge>& CurrentSlot() {
    static std::shared_ptr<JavaBridge> current = std::make_shared<NoJavaBridge>();
    return current;
}

} // namespace

JavaBridge::~JavaBridge() = default;

const JavaRef& JavaBridge::Check(const JavaRef& ref) const {
    if (!ref) throw NullError("a Java call on a null reference");
    // Compared by identity, so a reference made by a bridge that has since been replaced is
    // refused by the new one.
    if (ref.Get()->bridge != this) throw ArgumentError("a Java reference of another bridge");
    return ref;
}

JavaRef JavaBridge::CurrentActivity() {
    JavaValue v = GetStatic(FindClass(kPlayerClass), "currentActivity");
    // A null field gives an empty reference. Without Java, FindClass throws before this point
    // instead.
    return v.IsNull() ? JavaRef() : v.AsObject();
}

void JavaBridge::ShareDeviceProfile(const DeviceProfile& profile) {
    if (!HasJava()) return;
    // Rounds to the nearest whole pixel, halves away from zero: 47.5 becomes 48.
    auto px = [](float v) { return static_cast<std::int32_t>(std::lround(v)); };
    const SafeInsets& s = profile.safeArea;
    CallStatic(FindClass("com.kalvet.engine.Device"), "set",
               {std::int32_t{profile.apiLevel}, std::int32_t{profile.layoutInDisplayCutoutMode}, px(s.left),
                px(s.top), px(s.right), px(s.bottom), px(profile.notchHeight)});
}

JavaBridge& JavaBridge::Current() {
    std::lock_guard lock(g_currentLock);
    // The lock covers reading the slot only; the reference does not keep the bridge alive, as
    // CurrentShared does.
    return *CurrentSlot();
}

std::shared_ptr<JavaBridge> JavaBridge::CurrentShared() {
    std::lock_guard lock(g_currentLock);
    return CurrentSlot();
}

void JavaBridge::SetCurrent(std::shared_ptr<JavaBridge> bridge) {
    if (!IsMainThread()) throw StateError("the Java bridge is set on the main thread");
    std::lock_guard lock(g_currentLock);
    // A null bridge puts back the one without Java, which keeps the slot filled.
    CurrentSlot() = bridge ? std::move(bridge) : std::make_shared<NoJavaBridge>();
}

std::shared_ptr<JavaBridge> JavaBridge::WithoutJava() {
    return std::make_shared<NoJavaBridge>();
}

void JavaBridge::StartForApp(const AppManifest& app, const std::filesystem::path& appFolder) {
    StartForApp(app, appFolder, JniOptions{});
}

void JavaBridge::StartForApp(const AppManifest& app, const std::filesystem::path& appFolder,
                             const JniOptions& extra) {
    if (!app.Has("java")) {
        SetCurrent(WithoutJava());
        return;
    }
    JniOptions options = extra;
    // The class path comes from the manifest alone, while the machine options in extra stay and
    // the app's follow them.
    options.classPath.clear();
    // A key that reads as null adds nothing. A single text in place of a list throws, and so does
    // a list with one entry that is not a text, all before the machine starts.
    auto list = [&](std::string_view key, auto add) {
        const Json& v = app.Find(key);
        if (v.IsNull()) return;
        if (!v.IsArray())
            throw FormatError(fmt::format("{}: \"{}\" must be a list of texts", app.Source(), key));
        for (std::size_t i = 0; i < v.Size(); ++i) {
            if (!v.At(i).IsString())
                throw FormatError(fmt::format("{}: \"{}\" must be a list of texts", app.Source(), key));
            add(v.At(i).AsString());
        }
    };
    // Entries are relative to the app's folder: "libs/a.jar" in "game" becomes "game/libs/a.jar".
    // An absolute entry stays as it is.
    list("java.classPath", [&](const std::string& p) { options.classPath.push_back(appFolder / p); });
    list("java.options", [&](const std::string& o) { options.vmOptions.push_back(o); });
    const std::string activity = app.GetString("java.activity");

    auto bridge = JniBridge::Start(options);
    // The profile goes first, so the activity's constructor already finds it. These steps use the
    // local bridge because Current still gives the old one.
    bridge->ShareDeviceProfile(DeviceProfile::Current());
    if (!activity.empty()) {
        JavaRef instance = bridge->New(bridge->FindClass(activity), {});
        bridge->SetStatic(bridge->FindClass(kPlayerClass), "currentActivity", instance);
    }
    SetCurrent(std::move(bridge));
}

} // namespace Engine

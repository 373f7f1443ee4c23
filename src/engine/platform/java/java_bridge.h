// JavaBridge: calls into the app's Java side.
//
// Classes are found by name, constructors, methods and fields by name too; the overload is the one
// whose parameter types fit the arguments' kinds best (an exact fit over a widening one). A Java
// exception comes back as a JavaError with the Java class name and message. Java answers later
// by messages to scene objects (JavaMessages).
//
//     JavaBridge& java = JavaBridge::Current();
//     JavaRef activity = java.CurrentActivity();
//     java.Call(activity, "SDKLogin", {});
//     bool ok = java.Call(activity, "IsSDKLogin", {}).AsBool();
//     JavaRef sdk = java.CallStatic(java.FindClass("com.example.Platform"), "getInstance", {}).AsObject();
//     java.Call(activity, "runOnUiThread", {java.MakeRunnable([] { ... })});
//
// The virtual machine starts only when the app ships a Java side (StartForApp); without one the
// bridge has no Java, and every call fails as a missing class does. Tests that only need
// answers may set a ScriptedJavaBridge as the current bridge.
//
// A bridge may be called on the main thread and on Java's own threads (inside a runnable, say);
// a native worker thread is refused. The current bridge is set on the main thread at start and
// stays for the life of the process (the virtual machine cannot start twice).
#pragma once
#include "engine/platform/java/java_value.h"

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace Engine {

class AppManifest;
struct DeviceProfile;
struct JniOptions;

class JavaBridge {
public:
    using Args = std::span<const JavaValue>;
    virtual ~JavaBridge();

    /// Whether a Java side runs behind the bridge.
    virtual bool HasJava() const noexcept = 0;

    /// A class by its name, "com.example.Platform" (a nested class: "com.example.Outer$Inner").
    /// java.lang.ClassNotFoundException when there is none.
    JavaRef FindClass(std::string_view name) { return DoFindClass(name); }
    /// A new instance by the public constructor that fits the arguments.
    JavaRef New(const JavaRef& cls, Args args) { return DoNew(Check(cls), args); }
    JavaRef New(const JavaRef& cls, std::initializer_list<JavaValue> args) { return New(cls, Span(args)); }
    /// A public static method. A void method gives Null.
    JavaValue CallStatic(const JavaRef& cls, std::string_view method, Args args) {
        return DoCall(Check(cls), method, args, true);
    }
    JavaValue CallStatic(const JavaRef& cls, std::string_view method, std::initializer_list<JavaValue> args) {
        return CallStatic(cls, method, Span(args));
    }
    /// A public instance method, also an inherited one.
    JavaValue Call(const JavaRef& object, std::string_view method, Args args) {
        return DoCall(Check(object), method, args, false);
    }
    JavaValue Call(const JavaRef& object, std::string_view method, std::initializer_list<JavaValue> args) {
        return Call(object, method, Span(args));
    }
    /// Public fields, static or of an instance. java.lang.NoSuchFieldException when missing.
    JavaValue GetStatic(const JavaRef& cls, std::string_view field) { return DoGet(Check(cls), field, true); }
    void SetStatic(const JavaRef& cls, std::string_view field, const JavaValue& value) {
        DoSet(Check(cls), field, value, true);
    }
    JavaValue Get(const JavaRef& object, std::string_view field) {
        return DoGet(Check(object), field, false);
    }
    void Set(const JavaRef& object, std::string_view field, const JavaValue& value) {
        DoSet(Check(object), field, value, false);
    }
    /// The name of the object's class, "com.example.Platform".
    std::string ClassName(const JavaRef& object) { return DoClassName(Check(object)); }

    /// A java.lang.Runnable that runs work on whichever Java thread runs it (the UI thread, for
    /// runOnUiThread), as often as it is run. work may use the bridge with JavaRefs and plain
    /// values; it must not touch handles (Ref) of the main thread. An exception from it is logged.
    virtual JavaRef MakeRunnable(std::function<void()> work) = 0;

    /// The activity that the game runs in: the static "currentActivity" of the engine's player
    /// class "com.kalvet.engine.Player".
    JavaRef CurrentActivity();

    /// Tells the Java side which phone it stands in for: android.os.Build.VERSION.SDK_INT becomes
    /// the profile's API level, and the activity's window answers getAttributes,
    /// getRootWindowInsets and getDisplayCutout from its safe area, notch and cutout mode.
    /// StartForApp tells it the current profile. Without Java it does nothing.
    void ShareDeviceProfile(const DeviceProfile& profile);

    /// The bridge of the running app; the one without Java until something else is set.
    static JavaBridge& Current();
    /// The same, shared: for holders that must keep the bridge they were made with.
    static std::shared_ptr<JavaBridge> CurrentShared();
    static void SetCurrent(std::shared_ptr<JavaBridge> bridge);
    /// Starts the app's Java side as its app.json says (key "java", see docs/platform.md) and
    /// makes that bridge current; an app without the key gets the bridge without Java. extra adds
    /// machine options and an output receiver (the player's and tests'). Throws JavaError or
    /// IoError when the Java side cannot start, FormatError for a bad "java" key.
    static void StartForApp(const AppManifest& app, const std::filesystem::path& appFolder,
                            const JniOptions& extra);
    static void StartForApp(const AppManifest& app, const std::filesystem::path& appFolder);

    /// The bridge without Java: every call fails with java.lang.ClassNotFoundException.
    static std::shared_ptr<JavaBridge> WithoutJava();

protected:
    virtual JavaRef DoFindClass(std::string_view name) = 0;
    virtual JavaRef DoNew(const JavaRef& cls, Args args) = 0;
    virtual JavaValue DoCall(const JavaRef& target, std::string_view method, Args args, bool isStatic) = 0;
    virtual JavaValue DoGet(const JavaRef& target, std::string_view field, bool isStatic) = 0;
    virtual void DoSet(const JavaRef& target, std::string_view field, const JavaValue& value,
                       bool isStatic) = 0;
    virtual std::string DoClassName(const JavaRef& object) = 0;

private:
    static Args Span(std::initializer_list<JavaValue> args) { return {args.begin(), args.size()}; }
    /// A reference of this bridge: NullError for none, ArgumentError for another bridge's.
    const JavaRef& Check(const JavaRef& ref) const;
};

} // namespace Engine

// JniBridge: the Java bridge on a real Java virtual machine (OpenJDK 17 through JNI).
//
// The machine is loaded at run time (libjvm from JAVA_HOME, else the system's Java 17) and
// started once per process, on the main thread, with -Xrs so that it leaves the process's
// signals alone. Its class path is the engine's own Java side (kalvet-engine.jar, found beside the
// program in ../java/) followed by the app's jars and class folders. Every call runs inside a
// local frame of its own, so no call leaves a local reference behind, and results that are
// objects are global references owned by their JavaRef.
//
//     JniOptions options;
//     options.classPath = {"app/java/sdk.jar"};
//     auto java = JniBridge::Start(options);
//     JavaBridge::SetCurrent(java);
#pragma once
#include "engine/platform/java/java_bridge.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

struct JniOptions {
    /// The app's jars and class folders, in order.
    std::vector<std::filesystem::path> classPath;
    /// Further options for the machine, such as "-Xcheck:jni" or "-Xmx256m".
    std::vector<std::string> vmOptions;
    /// Receives what the machine itself prints (warnings, -Xcheck:jni reports); none: stderr.
    /// Called on any thread, also while the machine holds its own locks: copy and return.
    std::function<void(std::string_view)> output;
    /// The engine's jar; empty: kalvet-engine.jar in ../java/ beside the running program.
    std::filesystem::path engineJar;
};

class JniBridge final : public JavaBridge {
public:
    /// Starts the machine. StateError when one was started before or when not on the main
    /// thread; IoError when no libjvm or no engine jar is found; JavaError when it fails to start.
    static std::shared_ptr<JniBridge> Start(const JniOptions& options);
    /// The libjvm that Start loads. IoError when there is none.
    static std::filesystem::path FindLibJvm();
    /// The engine's jar as Start finds it by default.
    static std::filesystem::path DefaultEngineJar();

    bool HasJava() const noexcept override { return true; }
    JavaRef MakeRunnable(std::function<void()> work) override;

    struct Impl;
    JniBridge();
    ~JniBridge() override;

protected:
    JavaRef DoFindClass(std::string_view name) override;
    JavaRef DoNew(const JavaRef& cls, Args args) override;
    JavaValue DoCall(const JavaRef& target, std::string_view method, Args args, bool isStatic) override;
    JavaValue DoGet(const JavaRef& target, std::string_view field, bool isStatic) override;
    void DoSet(const JavaRef& target, std::string_view field, const JavaValue& value, bool isStatic) override;
    std::string DoClassName(const JavaRef& object) override;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace Engine

// The memory read-out against a real Java virtual machine with the SDK stand-in as the app's Java
// side: it shows the process's own figures (as the kernel counts them), and a figure of 2^63 - 1
// from the Java side stays in "T".
#include "core/log/console/read_outs.h"
#include "engine/base/file.h"
#include "engine/base/log.h"
#include "engine/gui/gui.h"
#include "engine/platform/app_manifest.h"
#include "engine/platform/java/java_bridge.h"
#include "engine/platform/java/jni_bridge.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>

namespace {

using Engine::JavaBridge;

JavaBridge& Java() {
    static bool started = [] {
        auto app = Engine::AppManifest::Parse(R"({"id": "console.tests", "java": {
            "classPath": ["kalvet-sdk-standin.jar"], "activity": "com.kalvet.sample.SdkActivity"}})");
        Engine::JniOptions extra;
        extra.output = [](std::string_view) {};
        JavaBridge::StartForApp(app, KALVET_JAVA_DIR, extra);
        return true;
    }();
    (void)started;
    return JavaBridge::Current();
}

// One field of the kernel's rollup of this process, in kB.
long Rollup(const std::string& field) {
    std::istringstream in(Engine::ReadFile("/proc/self/smaps_rollup"));
    std::string line;
    while (std::getline(in, line))
        if (line.starts_with(field)) return std::stol(line.substr(field.size()));
    return -1;
}

std::string DrawnWithPrefix(std::string_view prefix) {
    for (const auto& t : Engine::GUI::drawnTexts())
        if (t.text.starts_with(prefix)) return t.text;
    return {};
}

} // namespace

TEST(ConsoleJava, TheMemoryReadOutShowsTheProcesssOwnFiguresAndHugeOnesInT) {
    JavaBridge& java = Java();
    Engine::Time::UseSteppedClock(0.25f);
    Engine::SceneManager::CreateScene("Memory");
    auto o = Engine::SceneObject::Create("Panel");
    auto memory = o->AddComponent<Util::DebugTools::ShowMemory>();
    for (int i = 0; i < 6; ++i) Engine::FrameLoop::Step(); // past the first second: Java was asked
    const long pss = Rollup("Pss:"), dirty = Rollup("Private_Dirty:");
    ASSERT_GT(pss, 0);
    EXPECT_NEAR(static_cast<double>(memory->totalPss), static_cast<double>(pss), pss * 0.2)
        << "the activity answers this process's proportional set size in kB";
    EXPECT_NEAR(static_cast<double>(memory->totalUss), static_cast<double>(dirty), dirty * 0.3);
    EXPECT_EQ(memory->maxSize, memory->totalUss);
    EXPECT_EQ(DrawnWithPrefix("- Total Pss: "),
              "- Total Pss: " + Util::DebugTools::MemoryText(memory->totalPss));

    java.Call(java.CurrentActivity(), "setResult", {"getTotalPss", "9223372036854775807"});
    for (int i = 0; i < 5; ++i) Engine::FrameLoop::Step();
    EXPECT_EQ(memory->totalPss, std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(DrawnWithPrefix("- Total Pss: "), "- Total Pss: 8388607.9990234375 T");
    Engine::FrameLoop::Shutdown();
}

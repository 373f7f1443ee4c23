// Lua logs in and pays through a real Java virtual machine (the SDK stand-in as the app's Java
// side), before and after the Lua host is started anew; a Lua error in "Update" reaches the Java
// side as one crash report.
#include "core/log/log_helper.h"
#include "engine/base/log.h"
#include "engine/lua/lua_env.h"
#include "engine/platform/app_manifest.h"
#include "engine/platform/java/java_bridge.h"
#include "engine/platform/java/jni_bridge.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "net/host/host_links.h"
#include "net/sdk/sdk_call_back_listener.h"

#include <gtest/gtest.h>

namespace {

using Engine::JavaBridge;

// Starts the virtual machine on first use and shares it between the tests of this process, since a
// Java virtual machine cannot be started a second time in one process. State on the Java side
// therefore outlives a single test.
JavaBridge& Java() {
    static bool started = [] {
        auto app = Engine::AppManifest::Parse(R"({"id": "sdk.tests", "java": {
            "classPath": ["kalvet-sdk-standin.jar"], "activity": "com.kalvet.sample.SdkActivity"}})");
        Engine::JniOptions extra;
        // Discards what the Java side prints.
        extra.output = [](std::string_view) {};
        JavaBridge::StartForApp(app, KALVET_JAVA_DIR, extra);
        return true;
    }();
    (void)started;
    return JavaBridge::Current();
}

// Returns the recorded SDK calls, one per line, and empties the record, so each reading covers
// just what happened since the last one.
std::string TakeCalls() {
    JavaBridge& java = Java();
    return java.Call(java.CurrentActivity(), "takeCalls", {}).AsString();
}

// A login and a payment each leave two entries in log, one from the callback passed in and one
// from the global function, hence the 4 in Done.
constexpr const char* kGame = R"(
local SDK = Native.Game.SDKHelper
log = {}
function onCallLuaSDKLogin(ok, json) log[#log + 1] = "lua login " .. tostring(ok) end
function onCallLuaSDKPay(ok, json) log[#log + 1] = "lua pay " .. json end
function Play()
    SDK.SDKLogin(function(ok, json) log[#log + 1] = "login " .. tostring(ok) .. " " .. json end)
    SDK.SDKPay('{"sku":"gem.60"}', function(ok, json) log[#log + 1] = "pay " .. tostring(ok) end)
end
function Done() return #log == 4 end
function Update() error("boom in Update") end
)";

// Calls the Lua "Update" once per frame, as the root does.
class LuaUpdater final : public Engine::Component {
public:
    Engine::Callback<void()> update;

protected:
    void OnUpdate() override { update(); }
};

class SdkJvm : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Log::SetTerminal(false);
        Engine::Time::UseSteppedClock(0);
        Engine::SceneManager::CreateScene("Test");
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a
        // missing machine.
        ASSERT_TRUE(Java().HasJava());
        // The helper's state is static and the recorded calls live in the shared machine, so both
        // are cleared of what an earlier test left.
        Game::SDKHelper::Forget();
        TakeCalls();
        listener = Engine::SceneObject::Create("SDKCallBackListener")->AddComponent<SDKCallBackListener>();
    }
    void TearDown() override {
        Util::Network::HostLinks::luaEnv = nullptr;
        Engine::FrameLoop::Shutdown();
        Engine::Log::SetTerminal(true);
    }
    /// Starts the game's Lua as the host does: the script, then the listener's binding.
    Engine::Ref<Engine::LuaEnv> StartLua() {
        // The script must run before Init, which binds global functions that the script defines,
        // and the host link must already lead to this environment.
        auto env = Engine::MakeRef<Engine::LuaEnv>();
        env->DoString(kGame, "LuaMain");
        Util::Network::HostLinks::luaEnv = [env] { return env; };
        listener->Init();
        return env;
    }
    // Tests the condition before each frame, so one that already holds costs no frame. Yielding
    // gives Java threads time to answer, and the limit turns a missing answer into a failure
    // instead of a hang.
    static bool FramesUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 100000; ++i) {
            if (done()) return true;
            Engine::FrameLoop::Step();
            std::this_thread::yield();
        }
        return done();
    }
    Engine::Ref<SDKCallBackListener> listener;
};

TEST_F(SdkJvm, LuaLogsInAndPaysBeforeAndAfterAReset) {
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        auto env = StartLua();
        env->Global<Engine::Callback<void()>>("Play")();
        auto done = env->Global<Engine::Callback<bool()>>("Done");
        // Asserting here protects the reads up to log[3] below, which would run past the end if an
        // answer were missing.
        ASSERT_TRUE(FramesUntil([&] { return done(); }));
        const auto log = env->Global<std::vector<std::string>>("log");
        EXPECT_EQ(log[0], R"(login true {"success":"true","uid":"10001","token":"stand-in-token"})");
        EXPECT_EQ(log[1], "lua login true");
        EXPECT_EQ(log[2], "pay true");
        EXPECT_EQ(log[3],
                  R"(lua pay {"success":"true","orderId":"stand-in-)" + std::to_string(round) + "\"}");
        EXPECT_EQ(TakeCalls(), "SDKLogin()\nSDKPay({\"sku\":\"gem.60\"})");

        // The reset: the host drops its bindings and its environment; the next round starts anew.
        listener->ReleaseLuaFunc();
        env->Dispose();
    }
}

TEST_F(SdkJvm, ALuaErrorInUpdateReachesJavaAsOneCrashReport) {
    Game::SDKHelper::ConnectCrashReports();
    LogHelper::Init();
    auto env = StartLua();
    auto updater = Engine::SceneObject::Create("Root")->AddComponent<LuaUpdater>();
    updater->update = env->Global<Engine::Callback<void()>>("Update");
    Engine::FrameLoop::Step();
    // Drops the Lua function before its environment is disposed, and no frame runs in between.
    updater->update = nullptr;
    // This hook is static; left in place, errors logged by later tests would also be posted to
    // Java.
    LogHelper::s_postException = nullptr;
    const std::string calls = TakeCalls();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test. A
    // second report would begin on a new line, which the last check rules out.
    EXPECT_EQ(calls.rfind("PostException(LuaException, ", 0), 0u) << calls;
    EXPECT_NE(calls.find("boom in Update"), std::string::npos) << calls;
    EXPECT_EQ(calls.find("\nPostException"), std::string::npos) << "one report: " << calls;
    env->Dispose();
}

} // namespace

// The SDK bridge against a scripted Java side and without one, and the answers' routing.
#include "engine/base/log.h"
#include "engine/lua/lua_env.h"
#include "engine/platform/java/java_messages.h"
#include "engine/platform/java/scripted_java_bridge.h"
#include "engine/platform/services/permissions.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "net/host/host_links.h"
#include "net/sdk/sdk_call_back_listener.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Engine::JavaBridge;
using Engine::JavaRef;
using Engine::JavaValue;
using Game::SDKHelper;

// Names the activity and also keys the scripted handlers, so both have to use the same text.
constexpr const char* kActivity = "com.kalvet.test.Activity";

// Every log line of a case, as "Level|text".
class SdkTest : public ::testing::Test {
protected:
    // The log handler is in place before Forget. Forget itself is needed because the helper keeps
    // its callbacks and cached answers in static state.
    void SetUp() override {
        Engine::Log::SetTerminal(false);
        Engine::Time::UseSteppedClock(0.1f);
        Engine::SceneManager::CreateScene("Test");
        logged_ = [this](const std::string& text, const std::string&, Engine::LogLevel level) {
            lines.push_back(std::string(Engine::LogLevelName(level)) + "|" + text);
        };
        Engine::Log::Notice().Add(logged_);
        SDKHelper::Forget();
    }
    // Scripted handlers capture locals of the finished test, so the bridge is replaced by the one
    // without Java, and stored callbacks and undelivered messages are dropped too.
    void TearDown() override {
        Engine::Log::Notice().Remove(logged_);
        Util::Network::HostLinks::luaEnv = nullptr;
        JavaBridge::SetCurrent(JavaBridge::WithoutJava());
        SDKHelper::Forget();
        Engine::JavaMessages::Clear();
        Engine::FrameLoop::Shutdown();
        Engine::Log::SetTerminal(true);
    }
    /// Lines that begin with start and hold part.
    int Count(std::string_view part) const { return Count("", part); }
    // Both conditions must hold for the same line, and start is matched only at its beginning. The
    // one-argument form passes an empty start, which fits any line.
    int Count(std::string_view start, std::string_view part) const {
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.starts_with(start) && l.find(part) != std::string::npos;
        }));
    }
    // The object's name is the address that answers are delivered to, so it must match the first
    // argument of Deliver.
    Engine::Ref<SDKCallBackListener> MakeListener() {
        return Engine::SceneObject::Create("SDKCallBackListener")->AddComponent<SDKCallBackListener>();
    }

    std::vector<std::string> lines;
    Engine::Callback<void(const std::string&, const std::string&, Engine::LogLevel)> logged_;
};

TEST_F(SdkTest, WithoutJavaEveryCallGivesItsDefaultAndALogLine) {
    JavaBridge::SetCurrent(JavaBridge::WithoutJava());
    EXPECT_FALSE(SDKHelper::CheckPermission());
    EXPECT_FALSE(SDKHelper::IsSDKInit());
    EXPECT_FALSE(SDKHelper::IsSDKLogin());
    EXPECT_EQ(SDKHelper::GetDistinctId(), "");
    EXPECT_EQ(SDKHelper::GetSDKVersion(), "");
    EXPECT_EQ(SDKHelper::GetChannel(), "");
    EXPECT_EQ(SDKHelper::GetSDKInfo(), "");
    EXPECT_EQ(SDKHelper::GetFreeDiskSpace(), 0);
    EXPECT_EQ(SDKHelper::GetAppBrightness(), 0.0f);
    EXPECT_EQ(SDKHelper::GetPresetProperty("k"), "");
    EXPECT_EQ(SDKHelper::GetPresetProperties(), "");
    // The number of typed calls above, from CheckPermission to GetPresetProperties. It feeds the
    // total below and must grow with them.
    const int typed = 11;
    EXPECT_EQ(SDKHelper::GetFringeHeight(), 0.0f);
    // The fringe height writes this line in addition to the general one about the missing class.
    EXPECT_EQ(Count("获取刘海失败 "), 1);
    SDKHelper::SDKLogin([](bool, std::string) {});
    SDKHelper::SDKPay(R"({"order":"secret-order"})", [](bool, std::string) {});
    SDKHelper::SDKInit(R"({"appId":"app-1234"})", [](bool, std::string) {});
    SDKHelper::SendNotificationByTimeMillis("t", "b", 5);
    SDKHelper::SetAppBrightness(0.5f);
    SDKHelper::SetScreenShotCallBack({});
    EXPECT_EQ(SDKHelper::JavaObj(), nullptr);
    // The sum is 11 typed calls, 1 for the fringe height, 6 calls without a result from SDKLogin
    // to SetScreenShotCallBack, and 1 for JavaObj: 19 lines, one for each call.
    EXPECT_EQ(Count("Warning|Base time = ", "log :   CallAndroid:java.lang.ClassNotFoundException"),
              typed + 1 + 6 + 1);
    // Arguments are never logged.
    EXPECT_EQ(Count("secret-order"), 0);
    EXPECT_EQ(Count("app-1234"), 0);
    // The log names the method but puts a fixed placeholder where the arguments would be, which is
    // how the order and the app id stay out.
    EXPECT_EQ(Count("CallAndroid:SDKPay Params:[arguments]"), 1);

    // Members without a Java call.
    EXPECT_TRUE(SDKHelper::UseSDKLogin());
    EXPECT_FALSE(SDKHelper::IsWhiteList());
    // Pins the exact text that the method returns, spelling included, since callers may compare
    // against it.
    EXPECT_EQ(SDKHelper::GetOSName(), "Anidroid");
    EXPECT_FALSE(SDKHelper::GetUniqueID().empty());
}

TEST_F(SdkTest, TypedResultsChannelFringeBrightnessAndPermissions) {
    auto java = std::make_shared<Engine::ScriptedJavaBridge>();
    java->SetActivity(kActivity);
    // The handlers capture channel and fringe by reference, so assigning to them later changes
    // what Java answers next.
    JavaValue channel = "";
    std::string fringe = "88.5";
    java->On(kActivity, "GetChannel", [&](const JavaRef&, JavaBridge::Args) { return channel; });
    java->On(kActivity, "GetFringeHeight",
             [&](const JavaRef&, JavaBridge::Args) { return JavaValue(fringe); });
    // 2 to the power 40 does not fit in 32 bits, so a result narrowed on the way would fail the
    // comparison.
    java->On(kActivity, "GetFreeDiskSpace",
             [](const JavaRef&, JavaBridge::Args) { return JavaValue(std::int64_t{1} << 40); });
    java->On(kActivity, "IsSDKLogin", [](const JavaRef&, JavaBridge::Args) { return JavaValue(true); });
    std::vector<float> brightness;
    java->On(kActivity, "SetAppBrightness", [&](const JavaRef&, JavaBridge::Args a) {
        brightness.push_back(a[0].AsFloat());
        return JavaValue();
    });
    java->On(kActivity, "RequestPermission", [](const JavaRef&, JavaBridge::Args) { return JavaValue(); });
    // Plays the UI thread by calling run on the given object at once, so work handed over this way
    // is finished before the helper's call returns.
    java->On(kActivity, "runOnUiThread", [&](const JavaRef&, JavaBridge::Args a) {
        java->Call(a[0].AsObject(), "run", {});
        return JavaValue();
    });
    JavaBridge::SetCurrent(java);

    EXPECT_TRUE(SDKHelper::IsSDKLogin());
    EXPECT_EQ(Count("CallAndroid:IsSDKLogin Params:[arguments]Return:True"), 1);
    EXPECT_EQ(SDKHelper::GetFreeDiskSpace(), std::int64_t{1} << 40);

    // An empty channel is asked again; a non-empty one once.
    auto channelCalls = [&] {
        int n = 0;
        for (auto& c : java->Calls()) n += c.member == "GetChannel";
        return n;
    };
    EXPECT_EQ(SDKHelper::GetChannel(), "");
    channel = "huawei";
    EXPECT_EQ(SDKHelper::GetChannel(), "huawei");
    EXPECT_EQ(SDKHelper::GetChannel(), "huawei");
    // Three questions reach Java twice: the empty answer is not kept, the first "huawei" is, and
    // the third call is served from it.
    EXPECT_EQ(channelCalls(), 2);

    EXPECT_EQ(SDKHelper::GetFringeHeight(), 88.5f);
    // Java gives the height as text. Text that is no number yields 0 and an error in the log
    // instead of an exception.
    fringe = "tall";
    EXPECT_EQ(SDKHelper::GetFringeHeight(), 0.0f);
    EXPECT_EQ(Count("Error|Base time = "), 1);
    EXPECT_EQ(Count("获取刘海失败 "), 1);

    // Values from 0 to 1 pass with both ends included. Anything else becomes -1 instead of being
    // clamped, and NaN must as well, although it fails every ordered comparison.
    for (float v : {1.0f, 1.5f, -0.1f, 0.0f, NAN}) SDKHelper::SetAppBrightness(v);
    EXPECT_EQ(brightness, (std::vector<float>{1.0f, -1.0f, -1.0f, 0.0f, -1.0f}));

    // Notifications are granted at once, before the user answers; others as the system says.
    auto permissions = std::make_shared<Engine::DesktopPermissions>();
    Engine::Permissions::SetCurrent(permissions);
    EXPECT_TRUE(SDKHelper::CheckPermission("android.permission.POST_NOTIFICATIONS"));
    EXPECT_EQ(java->Calls().back().member, "RequestPermission");
    // A refused permission is requested in the same call, but the result is the state now. After
    // the grant the same question gives true.
    EXPECT_FALSE(SDKHelper::CheckPermission("android.permission.CAMERA"));
    EXPECT_EQ(permissions->calls.Lines().back(), "Request(android.permission.CAMERA)");
    permissions->Grant("android.permission.CAMERA");
    EXPECT_TRUE(SDKHelper::CheckPermission("android.permission.CAMERA"));
    Engine::Permissions::SetCurrent(nullptr);
}

TEST_F(SdkTest, AnswersReachTheOneShotCallbackThenLua) {
    auto listener = MakeListener();
    auto env = Engine::MakeRef<Engine::LuaEnv>();
    Util::Network::HostLinks::luaEnv = [env] { return env; };
    env->DoString(R"(
        seen = {}
        local function note(name) return function(a, b) seen[#seen + 1] = name .. ":" .. tostring(a) .. "," .. tostring(b) end end
        onCallLuaSDKLogin = note("login")
        onCallLuaSDKPay = note("pay")
        onCallLuaSDKExit = note("exit")
        onCallLuaRewardedVideoAdRewarded = note("rewarded")
        onSDKGetSkuDetails = note("sku")
        onNotifySDKPayVerify = note("verify")
    )");
    // Init has to follow the script, because it binds the global functions defined there.
    listener->Init();
    // Reads the Lua table anew each time, so back() is the latest entry.
    auto seen = [&] { return env->Global<std::vector<std::string>>("seen"); };

    std::vector<std::string> oneShot;
    SDKHelper::SDKLogin(
        [&](bool ok, std::string json) { oneShot.push_back("login:" + std::to_string(ok) + json); });
    // An empty answer counts as success: the callback gets true and empty text, which makes
    // "login:1".
    Engine::JavaMessages::Deliver("SDKCallBackListener", "OnSDKLogin", "");
    Engine::JavaMessages::Deliver("SDKCallBackListener", "OnSDKLogin",
                                  R"({"success":"true","token":"tk-9"})");
    EXPECT_EQ(oneShot, (std::vector<std::string>{"login:1"})) << "the one-shot callback runs once";
    EXPECT_EQ(Count("tk-9"), 0) << "login answers are logged without their text";

    struct Case {
        const char* answer;
        const char* expected;
    };
    // Only the string "true" means success. A JSON boolean true is passed on as false, as the
    // second row shows, while Lua still receives the original text.
    const Case pays[] = {
        {R"({"success":"true"})", "pay:true,{\"success\":\"true\"}"},
        {R"({"success":true})", "pay:false,{\"success\":true}"},
        {R"({"success":"false"})", "pay:false,{\"success\":\"false\"}"},
    };
    for (const Case& c : pays) {
        Engine::JavaMessages::Deliver("SDKCallBackListener", "OnSDKPay", c.answer);
        EXPECT_EQ(seen().back(), c.expected);
    }

    // No "success" member: nothing is called, an error reaches the log, the stored callback stays.
    int inits = 0;
    SDKHelper::SDKInit("{}", [&](bool, std::string) { ++inits; });
    // Calls the listener directly, so the exception arrives here. The callback must survive the
    // malformed answer, which the next, empty answer proves by running it.
    EXPECT_THROW(listener->OnSDKInit(R"({"code":0})"), Engine::Error);
    EXPECT_EQ(inits, 0);
    listener->OnSDKInit("");
    EXPECT_EQ(inits, 1);

    // A retry stored from inside the callback stays for the next answer.
    int pays2 = 0;
    // Declared before it is assigned so that the lambda can refer to itself by reference.
    std::function<void(bool, std::string)> retry;
    retry = [&](bool, std::string) {
        if (++pays2 == 1) SDKHelper::SDKPay("{}", retry);
    };
    SDKHelper::SDKPay("{}", retry);
    // The first answer runs retry, which stores itself again; the second runs it without storing;
    // the third finds nothing, so the count is 2. This works only if the slot is emptied before
    // the callback runs, as clearing it afterwards would wipe the new one.
    listener->OnSDKPay("");
    listener->OnSDKPay("");
    listener->OnSDKPay("");
    EXPECT_EQ(pays2, 2);

    int exits = 0;
    SDKHelper::SDKExit([&] { ++exits; });
    listener->OnSDKExit("bye");
    EXPECT_EQ(exits, 1);
    // The exit text is not passed on: Lua is called without arguments.
    EXPECT_EQ(seen().back(), "exit:nil,nil");
    listener->OnSDKGetSkuDetails(R"({"success":"true","sku":"gem"})");
    EXPECT_EQ(seen().back(), "sku:true,{\"success\":\"true\",\"sku\":\"gem\"}");
    const int before = static_cast<int>(lines.size());
    listener->OnRewardedVideoAdRewarded("slot");
    // The reward's text goes to Lua as it is, as a single argument, with no "success" member
    // looked up.
    EXPECT_EQ(seen().back(), "rewarded:slot,nil");
    EXPECT_EQ(static_cast<int>(lines.size()), before) << "a reward writes no log line";

    // Lua text from the Java side runs in the host's state.
    listener->DoString("fromJava = 42");
    EXPECT_EQ(env->GetGlobal("fromJava").AsInt(), 42);

    // After the release only the one-shot callbacks and onScreenShot are reached.
    const std::size_t count = seen().size();
    // Releasing cuts the Lua bindings while the environment is still alive; it is disposed only at
    // the end.
    listener->ReleaseLuaFunc();
    int shots = 0;
    listener->onScreenShot = [&] { ++shots; };
    SDKHelper::SDKLogin([&](bool, std::string) { oneShot.push_back("again"); });
    Engine::JavaMessages::Deliver("SDKCallBackListener", "OnSDKLogin", "");
    Engine::JavaMessages::Deliver("SDKCallBackListener", "OnScreenShotCallBack", "");
    Engine::JavaMessages::Deliver("SDKCallBackListener", "OnScreenShotCallBack", "");
    EXPECT_EQ(oneShot.back(), "again");
    // Unlike the one-shot callbacks, onScreenShot stays set and runs for both deliveries.
    EXPECT_EQ(shots, 2);
    // The login answer after the release added nothing to the Lua table, though the stored
    // callback still ran.
    EXPECT_EQ(seen().size(), count);
    env->Dispose();
}

} // namespace

#include "engine/platform/java/jni_bridge.h"

#include "engine/base/thread.h"
#include "engine/platform/app_manifest.h"
#include "engine/platform/java/java_messages.h"
#include "java_error_of.h"

#include <atomic>
#include <cstdlib>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <jni.h>
#include <mutex>
#include <sys/resource.h>
#include <thread>

namespace Engine {
namespace {

// What the machine printed; -Xcheck:jni reports misuse, leaked local references among it.
std::mutex g_outputLock;
std::string g_output;

std::string TakeOutput() {
    std::lock_guard lock(g_outputLock);
    return std::exchange(g_output, {});
}

// The app of these tests ships the SDK stand-in as its Java side, and the probe class beside it.
JavaBridge& Java() {
    static bool started = [] {
        auto app = AppManifest::Parse(R"({"id": "java.tests", "java": {
            "classPath": ["kalvet-sdk-standin.jar", "kalvet-probe.jar"],
            "activity": "com.kalvet.sample.SdkActivity", "options": ["-Xcheck:jni"]}})");
        JniOptions extra;
        extra.output = [](std::string_view text) {
            std::lock_guard lock(g_outputLock);
            g_output += text;
        };
        JavaBridge::StartForApp(app, KALVET_JAVA_DIR, extra);
        return true;
    }();
    (void)started;
    return JavaBridge::Current();
}

JavaRef Probe() {
    return Java().FindClass("com.kalvet.test.Probe");
}

TEST(JniBridge, ChoosesOverloadsByArgumentKinds) {
    JavaBridge& java = Java();
    ASSERT_TRUE(java.HasJava());
    JavaRef probe = Probe();
    JavaRef instance = java.New(probe, {});
    struct Case {
        std::vector<JavaValue> args;
        const char* chosen;
    };
    const Case cases[] = {
        {{std::int32_t{1}}, "int"}, {{std::int64_t{1}}, "long"},
        {{1.5f}, "float"},          {{1.5}, "double"},
        {{"text"}, "String"},       {{true}, "boolean"},
        {{JavaValue()}, "String"}, // null: the most specific reference type
        {{instance}, "Object"},     {{std::int32_t{2}, "b"}, "int,String"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(java.Call(instance, "which", c.args).AsString(), c.chosen) << c.chosen;
    // Widening where no exact overload exists.
    EXPECT_EQ(java.Call(instance, "wide", {std::int32_t{5}}).AsString(), "long 5");
    EXPECT_EQ(java.Call(instance, "wider", {std::int32_t{5}}).AsString(), "double 5.0");
    EXPECT_EQ(java.Call(instance, "wider", {2.5f}).AsString(), "double 2.5");

    // Constructors choose the same way.
    EXPECT_EQ(java.Get(java.New(probe, {"named"}), "name").AsString(), "named");
    JavaRef counted = java.New(probe, {std::int32_t{7}});
    EXPECT_EQ(java.Get(counted, "count").AsInt(), 7);
    EXPECT_EQ(java.Get(counted, "name").AsString(), "counted");
    EXPECT_EQ(java.ClassName(counted), "com.kalvet.test.Probe");
}

TEST(JniBridge, ResultsAndTextCrossIntact) {
    JavaBridge& java = Java();
    JavaRef probe = Probe();
    EXPECT_EQ(java.CallStatic(probe, "join", {"a", "b"}).AsString(), "a|b");
    EXPECT_TRUE(java.CallStatic(probe, "nothing", {}).IsNull());
    EXPECT_EQ(java.CallStatic(probe, "textAsObject", {}).AsString(), "text");
    EXPECT_EQ(java.CallStatic(probe, "letter", {}).AsInt(), 'K');
    EXPECT_EQ(java.CallStatic(probe, "small", {}).AsInt(), -5);

    // Text outside the basic plane, and a NUL, survive both ways; lengths are UTF-16 units.
    const std::string text = std::string("h\xC3\xA9llo \xF0\x9F\x98\x80 ") + '\0' + "end";
    EXPECT_EQ(java.CallStatic(probe, "echo", {text}).AsString(), text);
    EXPECT_EQ(java.CallStatic(probe, "length", {"\xF0\x9F\x98\x80"}).AsInt(), 2);
    EXPECT_EQ(java.CallStatic(probe, "length", {JavaValue()}).AsInt(), -1);

    JavaRef made = java.CallStatic(probe, "make", {"made"}).AsObject();
    EXPECT_EQ(java.Call(made, "getName", {}).AsString(), "made");
    EXPECT_EQ(java.Call(made, "addBig", {std::int64_t{1} << 40}).AsLong(), std::int64_t{1} << 40);
}

// The Java machine finds its own installation whole: its cryptography reads policy files beside
// it (the demo's SDK signs its login token with it). RFC 4231's second case.
TEST(JniBridge, TheJavaMachinesOwnLibrariesWork) {
    JavaBridge& java = Java();
    EXPECT_EQ(java.CallStatic(Probe(), "hmacSha256", {"Jefe", "what do ya want for nothing?"}).AsString(),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

TEST(JniBridge, FieldsStaticAndOfInstances) {
    JavaBridge& java = Java();
    JavaRef probe = Probe();
    const int before = java.GetStatic(probe, "created").AsInt();
    JavaRef p = java.New(probe, {"x"});
    EXPECT_EQ(java.GetStatic(probe, "created").AsInt(), before + 1);
    java.SetStatic(probe, "created", std::int32_t{100});
    EXPECT_EQ(java.GetStatic(probe, "created").AsInt(), 100);
    EXPECT_EQ(java.GetStatic(probe, "KIND").AsString(), "probe");

    java.Set(p, "name", "renamed");
    java.Set(p, "big", std::int32_t{3}); // an int widens into a long field
    java.Set(p, "ratio", 0.25f);
    java.Set(p, "name", JavaValue());
    EXPECT_TRUE(java.Get(p, "name").IsNull());
    EXPECT_EQ(java.Get(p, "big").AsLong(), 3);
    EXPECT_EQ(java.Get(p, "ratio").AsDouble(), 0.25);

    struct Case {
        std::function<void()> call;
        const char* javaClass;
    };
    const Case cases[] = {
        {[&] { java.Get(p, "missing"); }, "java.lang.NoSuchFieldException"},
        {[&] { java.GetStatic(probe, "name"); }, "java.lang.NoSuchFieldException"},
        {[&] { java.Get(p, "created"); }, "java.lang.NoSuchFieldException"},
        {[&] { java.Set(p, "count", "text"); }, "java.lang.IllegalArgumentException"},
    };
    for (const Case& c : cases) JavaErrorOf(c.call, c.javaClass);
}

TEST(JniBridge, JavaExceptionsBecomeErrors) {
    JavaBridge& java = Java();
    JavaRef probe = Probe();
    struct Case {
        std::function<void()> call;
        const char* javaClass;
        const char* message; // the part that the message holds
    };
    const Case cases[] = {
        {[&] { java.CallStatic(probe, "fail", {"boom"}); }, "java.lang.IllegalStateException", "boom"},
        {[&] { java.CallStatic(probe, "failWithoutMessage", {}); }, "java.lang.UnsupportedOperationException",
         ""},
        // The causes follow the message: a failed static initializer says nothing of its own.
        {[&] { java.CallStatic(probe, "failWithCause", {"disk"}); }, "java.lang.IllegalStateException",
         "outer; caused by java.lang.RuntimeException: middle; caused by java.io.IOException: disk"},
        {[&] { java.CallStatic(probe, "unready", {}); }, "java.lang.ExceptionInInitializerError",
         "caused by java.lang.NumberFormatException: For input string: \"not a number\""},
        {[&] { java.CallStatic(probe, "missing", {}); }, "java.lang.NoSuchMethodError",
         "com.kalvet.test.Probe.missing()"},
        {[&] { java.CallStatic(probe, "join", {"only one"}); }, "java.lang.NoSuchMethodError",
         "join(String)"},
        {[&] { java.CallStatic(probe, "which", {std::int32_t{1}}); }, "java.lang.NoSuchMethodError",
         "static"},
        {[&] { java.New(probe, {true}); }, "java.lang.NoSuchMethodException", "<init>(Bool)"},
        {[&] { java.FindClass("com.kalvet.test.Missing"); }, "java.lang.ClassNotFoundException",
         "com.kalvet.test.Missing"},
    };
    for (const Case& c : cases) {
        if (auto message = JavaErrorOf(c.call, c.javaClass)) {
            EXPECT_NE(message->find(c.message), std::string::npos) << c.javaClass << ": " << *message;
            if (!*c.message) EXPECT_EQ(*message, "");
        }
        // Nothing stays pending: the next call works.
        EXPECT_EQ(java.CallStatic(probe, "echo", {"after"}).AsString(), "after");
    }
    EXPECT_THROW(java.Call(JavaRef(), "x", {}), NullError);
}

JNIEnv* RawEnv() {
    using GetVms = jint (*)(JavaVM**, jsize, jsize*);
    auto getVms = reinterpret_cast<GetVms>(dlsym(RTLD_DEFAULT, "JNI_GetCreatedJavaVMs"));
    JavaVM* vm = nullptr;
    jsize count = 0;
    if (!getVms || getVms(&vm, 1, &count) != JNI_OK || count != 1) return nullptr;
    JNIEnv* env = nullptr;
    vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_10);
    return env;
}

// -Xcheck:jni reports a native frame that holds more local references than it planned for. A
// leak of one reference a call would pass that mark within a few calls of the loop.
TEST(JniBridge, CallsLeaveNoLocalReferences) {
    JavaBridge& java = Java();
    JavaRef probe = Probe();
    // The check itself first: references made by hand and left over are reported. Java 17 updates
    // from 17.0.21 on no longer make that report, on any architecture.
    JNIEnv* env = RawEnv();
    ASSERT_TRUE(env);
    TakeOutput();
    env->PushLocalFrame(16);
    for (int i = 0; i < 100; ++i) env->NewStringUTF("leak");
    env->PopLocalFrame(nullptr);
    if (TakeOutput().find("JNI local refs") == std::string::npos)
        GTEST_SKIP() << "this Java virtual machine does not report frames over their capacity";

    for (int i = 0; i < 5000; ++i) {
        JavaRef p = java.New(probe, {"n"});
        java.Call(p, "which", {std::int32_t{i}});
        java.Call(p, "which", {p});
        java.Set(p, "name", "renamed");
        java.Get(p, "name");
        java.CallStatic(probe, "make", {"m"});
        java.ClassName(p);
        try {
            java.CallStatic(probe, "fail", {"x"});
        } catch (const JavaError&) {
        }
    }
    std::string o = TakeOutput();
    EXPECT_EQ(o.find("WARNING"), std::string::npos) << o.substr(0, 3000);
}

// The machine's threads print while the process exits too, after the app's static objects are
// gone: from the start of exit on, that text no longer reaches the app's output function. Here
// the machine logs a collection made after the bridge's own exit step; before it the function
// would have been called, and the child would end with 3.
TEST(JniBridgeDeathTest, OutputStopsReachingTheAppOnceTheProcessExits) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    static std::atomic<bool> exiting{false};
    EXPECT_EXIT(
        {
            // Registered before the machine starts, so it runs after the bridge's own exit step.
            std::atexit([] {
                exiting = true;
                JNIEnv* env = RawEnv();
                jclass system = env->FindClass("java/lang/System");
                env->CallStaticVoidMethod(system, env->GetStaticMethodID(system, "gc", "()V"));
            });
            auto app = AppManifest::Parse(R"({"id": "java.exit", "java": {"options": ["-Xlog:gc"]}})");
            JniOptions extra;
            std::atomic<int> lines{0};
            extra.output = [&lines](std::string_view text) {
                if (exiting) std::_Exit(3);
                if (text.find("Pause") != std::string_view::npos) ++lines;
            };
            JavaBridge::StartForApp(app, KALVET_JAVA_DIR, extra);
            // The log does reach the function while the process runs.
            JNIEnv* env = RawEnv();
            jclass system = env->FindClass("java/lang/System");
            env->CallStaticVoidMethod(system, env->GetStaticMethodID(system, "gc", "()V"));
            std::exit(lines > 0 ? 0 : 4);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(JniBridge, MessagesFromAJavaThreadArriveOnTheMainThread) {
    JavaBridge& java = Java();
    std::vector<std::string> got;
    bool onMain = true;
    auto receiver = JavaMessages::Receiver([&](const std::string& method, const std::string& text) {
        onMain = onMain && IsMainThread();
        got.push_back(method + ":" + text);
    });
    JavaMessages::Listen("Receiver", receiver);
    EXPECT_EQ(java.CallStatic(Probe(), "sendFromThread", {"Receiver", std::int32_t{3}}).AsString(),
              "probe-sender");
    EXPECT_TRUE(got.empty()) << "delivered before the main thread asked";
    MainQueue::Drain();
    EXPECT_TRUE(onMain);
    EXPECT_EQ(got, (std::vector<std::string>{"OnProbe:message 0", "OnProbe:message 1", "OnProbe:message 2"}));
    JavaMessages::Unlisten("Receiver", receiver);
}

TEST(JniBridge, RunnablesRunOnJavasThreadAndMayCallJava) {
    JavaBridge& java = Java();
    JavaRef probe = Probe();
    // Java's thread hands back through Thread.join, which the thread sanitizer cannot see.
    std::mutex lock;
    std::thread::id ranOn;
    std::string echoed;
    JavaRef runnable = java.MakeRunnable([&] {
        std::string text = JavaBridge::Current().CallStatic(probe, "echo", {"from the runner"}).AsString();
        std::lock_guard guard(lock);
        ranOn = std::this_thread::get_id();
        echoed = text;
    });
    EXPECT_EQ(java.ClassName(runnable), "com.kalvet.engine.NativeRunnable");
    java.CallStatic(probe, "runOnThread", {runnable});
    {
        std::lock_guard guard(lock);
        EXPECT_NE(ranOn, std::this_thread::get_id());
        EXPECT_EQ(echoed, "from the runner");
    }
    // An error inside a runnable is logged, not carried into Java.
    JavaRef failing = java.MakeRunnable([] { throw StateError("inside"); });
    EXPECT_NO_THROW(java.CallStatic(probe, "runOnThread", {failing}));
    // A native worker thread is refused.
    std::string refused;
    std::thread([&] {
        try {
            JavaBridge::Current().FindClass("com.kalvet.test.Probe");
        } catch (const StateError& e) {
            refused = e.Message();
        }
    }).join();
    EXPECT_FALSE(refused.empty());
}

// The SDK stand-in answers as the SDK does: results at once, answers later from its UI thread.
TEST(JniBridge, TheSdkStandInRecordsAndAnswers) {
    JavaBridge& java = Java();
    JavaRef activity = java.CurrentActivity();
    ASSERT_TRUE(activity);
    EXPECT_EQ(java.ClassName(activity), "com.kalvet.sample.SdkActivity");
    std::vector<std::string> answers;
    auto receiver = JavaMessages::Receiver(
        [&](const std::string& method, const std::string& text) { answers.push_back(method + " " + text); });
    JavaMessages::Listen("SDKCallBackListener", receiver);

    EXPECT_FALSE(java.Call(activity, "IsSDKLogin", {}).AsBool());
    java.Call(activity, "SDKLogin", {});
    java.Call(activity, "SDKPay", {R"({"sku":"gem"})"});
    EXPECT_TRUE(java.Call(activity, "IsSDKLogin", {}).AsBool());
    EXPECT_GT(java.Call(activity, "GetFreeDiskSpace", {}).AsLong(), 0);
    EXPECT_EQ(java.Call(activity, "GetChannel", {}).AsString(), "desktop");
    java.Call(activity, "RequestPermission", {});
    java.Call(activity, "RequestPermission", {"android.permission.POST_NOTIFICATIONS"});
    java.Call(activity, "SDKRoleLevelUpgrade", {std::int32_t{12}});
    java.Call(activity, "setResult", {"GetAppBrightness", "0.75"});
    EXPECT_EQ(java.Call(activity, "GetAppBrightness", {}).AsFloat(), 0.75f);
    // Work for the UI thread: a runnable that calls the activity from there.
    JavaRef set =
        java.MakeRunnable([activity] { JavaBridge::Current().Call(activity, "SetAppBrightness", {0.5f}); });
    java.Call(activity, "runOnUiThread", {set});
    java.Call(activity, "waitForUiThread", {});

    EXPECT_EQ(java.Call(activity, "takeCalls", {}).AsString(),
              "IsSDKLogin()\nSDKLogin()\nSDKPay({\"sku\":\"gem\"})\nIsSDKLogin()\nGetFreeDiskSpace()"
              "\nGetChannel()\n"
              "RequestPermission()\nRequestPermission(android.permission.POST_NOTIFICATIONS)"
              "\nSDKRoleLevelUpgrade(12)\n"
              "GetAppBrightness()\nSetAppBrightness(0.5)");
    EXPECT_TRUE(answers.empty());
    MainQueue::Drain();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0], R"(OnSDKLogin {"success":"true","uid":"10001","token":"stand-in-token"})");
    EXPECT_EQ(answers[1], R"(OnSDKPay {"success":"true","orderId":"stand-in-1"})");

    // Told to answer otherwise, or not at all.
    java.Call(activity, "setAnswer", {"OnSDKLogin", R"({"success":"false"})"});
    java.Call(activity, "setAnswer", {"OnSDKExit", JavaValue()});
    java.Call(activity, "SDKLogin", {});
    java.Call(activity, "SDKExit", {});
    java.Call(activity, "waitForUiThread", {});
    MainQueue::Drain();
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[2], R"(OnSDKLogin {"success":"false"})");
    JavaMessages::Unlisten("SDKCallBackListener", receiver);
}

// Uses about `kib` KiB of the stack, a page a call.
[[gnu::noinline]] int Descend(int kib, volatile char* above) {
    volatile char page[1024];
    page[0] = static_cast<char>(kib);
    page[sizeof page - 1] = above ? above[0] : 0;
    if (kib <= 1) return page[0];
    return Descend(kib - 1, page) + page[sizeof page - 1];
}

TEST(JniBridge, TheMainThreadKeepsItsWholeStack) {
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_STACK, &limit), 0);
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < (6u << 20))
        GTEST_SKIP() << "the main thread's stack is smaller than the 6 MiB that this test needs";
    ASSERT_TRUE(IsMainThread());
    Java();
    // Far past the 1 or 2 MiB that the Java machine takes a thread's stack to be by default.
    volatile int deepest = Descend(3072, nullptr);
    (void)deepest;
}

TEST(JniBridge, StartsOncePerProcess) {
    Java();
    EXPECT_THROW(JniBridge::Start({}), StateError);
    EXPECT_TRUE(std::filesystem::exists(JniBridge::FindLibJvm()));
}

} // namespace
} // namespace Engine

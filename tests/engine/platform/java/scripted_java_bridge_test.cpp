/*
 * The tests register functions by Java class and member name, then make the calls the engine would
 * make through the bridge and check the answers, the recorded calls and the Java exception names.
 * The current bridge is shared by the whole process, so a test that needs one installs it first,
 * and both bridge tests end with none installed. The value tests at the end need no bridge and
 * check which kinds may be read as which.
 */
#include "engine/platform/java/scripted_java_bridge.h"

#include "engine/platform/java/java_object.h"
#include "java_error_of.h"

#include <gtest/gtest.h>

namespace Engine {
namespace {

TEST(ScriptedJavaBridge, AnswersRecordsAndFailsAsJavaWould) {
    auto java = std::make_shared<ScriptedJavaBridge>();
    JavaRef activity = java->SetActivity("com.example.GameActivity");
    java->On("com.example.GameActivity", "IsSDKLogin",
             [](const JavaRef&, JavaBridge::Args) { return JavaValue(true); });
    java->On("com.example.GameActivity", "SDKPay", [](const JavaRef&, JavaBridge::Args args) {
        // The script checks its own arguments, so calling SDKPay with an empty list below ends in
        // this error although the member is registered.
        if (args.size() != 1) throw JavaError("java.lang.NoSuchMethodError", "SDKPay takes one text");
        return JavaValue();
    });
    // The last argument, true, makes the member static: CallStatic reaches it, while an instance
    // Call of the same name fails below. The function reads the local pointer by reference, so it
    // may only run before java is reset.
    java->On(
        "com.example.Platform", "getInstance",
        [&](const JavaRef&, JavaBridge::Args) { return JavaValue(java->MakeObject("com.example.Platform")); },
        true);
    JavaBridge::SetCurrent(java);
    JavaBridge& bridge = JavaBridge::Current();

    EXPECT_EQ(bridge.CurrentActivity(), activity);
    EXPECT_TRUE(bridge.Call(activity, "IsSDKLogin", {}).AsBool());
    bridge.Call(activity, "SDKPay", {"{}"});
    JavaRef platform =
        bridge.CallStatic(bridge.FindClass("com.example.Platform"), "getInstance", {}).AsObject();
    EXPECT_EQ(bridge.ClassName(platform), "com.example.Platform");

    bridge.Set(platform, "level", std::int32_t{3});
    EXPECT_EQ(bridge.Get(platform, "level").AsInt(), 3);

    struct Case {
        std::function<void()> call;
        const char* javaClass;
    };
    const Case cases[] = {
        {[&] { bridge.FindClass("com.example.Missing"); }, "java.lang.ClassNotFoundException"},
        {[&] { bridge.Call(activity, "Missing", {}); }, "java.lang.NoSuchMethodError"},
        {[&] { bridge.Call(activity, "SDKPay", {}); }, "java.lang.NoSuchMethodError"},
        {[&] { bridge.Get(platform, "missing"); }, "java.lang.NoSuchFieldException"},
        {[&] { bridge.Call(bridge.FindClass("com.example.Platform"), "getInstance", {}); },
         "java.lang.NoSuchMethodError"},
    };
    for (const Case& c : cases) JavaErrorOf(c.call, c.javaClass);

    auto calls = java->Calls();
    // Stops the test before the reads up to index 3 could run past the end.
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls[1].member, "IsSDKLogin");
    EXPECT_EQ(calls[2].member, "SDKPay");
    EXPECT_EQ(calls[2].args, std::vector<JavaValue>{"{}"});
    EXPECT_EQ(calls[3].kind, ScriptedJavaBridge::CallKind::Static);

    // A handle keeps its bridge, also when another becomes current.
    Ref<JavaObject> handle = JavaObject::Wrap(activity);
    EXPECT_EQ(handle->ClassName(), "com.example.GameActivity");
    EXPECT_FALSE(JavaObject::Wrap(JavaRef()));

    bool ran = false;
    JavaRef runnable = bridge.MakeRunnable([&] { ran = true; });
    bridge.Call(runnable, "run", {});
    EXPECT_TRUE(ran);

    // A reference of one bridge means nothing to another.
    auto other = std::make_shared<ScriptedJavaBridge>();
    EXPECT_THROW(other->Call(activity, "IsSDKLogin", {}), ArgumentError);
    JavaBridge::SetCurrent(nullptr);
    // From here the test holds the bridge only through the handle, and none is current. The last
    // call therefore works only if the handle owns its bridge instead of looking up the current
    // one.
    java.reset();
    EXPECT_TRUE(handle->Call("IsSDKLogin", {}).AsBool());
}

TEST(ScriptedJavaBridge, WithoutJavaEveryCallFailsAsAMissingClass) {
    JavaBridge::SetCurrent(nullptr);
    // With null installed there is still an object to refer to, so callers can ask HasJava instead
    // of testing a pointer.
    JavaBridge& none = JavaBridge::Current();
    EXPECT_FALSE(none.HasJava());
    for (auto call : std::vector<std::function<void()>>{[&] { none.FindClass("com.example.X"); },
                                                        [&] { none.CurrentActivity(); },
                                                        [&] { none.MakeRunnable([] {}); }}) {
        try {
            call();
            // This records a failure without leaving the loop, so the remaining calls are still
            // tried.
            ADD_FAILURE() << "a call without Java succeeded";
        } catch (const JavaError& e) {
            EXPECT_EQ(e.Type(), "java.lang.ClassNotFoundException");
        }
    }
}

TEST(JavaValue, ReadsCheckTheirKind) {
    EXPECT_EQ(JavaValue(std::int32_t{5}).AsLong(), 5);
    EXPECT_EQ(JavaValue(std::int32_t{5}).AsDouble(), 5.0);
    EXPECT_EQ(JavaValue(2.5f).AsDouble(), 2.5);
    // The stored kind decides, not the number: 5 would fit an int, yet a long is refused, while an
    // int reads as a long or a double.
    EXPECT_THROW(JavaValue(std::int64_t{5}).AsInt(), StateError);
    EXPECT_THROW(JavaValue("x").AsBool(), StateError);
    EXPECT_THROW(JavaValue().AsObject(), StateError);
    EXPECT_TRUE(JavaValue(JavaRef()).IsNull());
    EXPECT_EQ(JavaValue(true).ToString(), "true");
    EXPECT_EQ(JavaValue(1.5).ToString(), "1.5");
    EXPECT_EQ(JavaValue().ToString(), "null");
}

} // namespace
} // namespace Engine

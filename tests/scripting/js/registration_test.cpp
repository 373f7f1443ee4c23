/*
 * Checks, through a live script environment taken from the JsTest fixture, how native helpers look
 * to scripts: signature registration, method lookup, coroutines, behaviour callbacks, coloured
 * logging and text. Two tests work largely by running script text with Eval, which parks its
 * results on globalThis so that later Eval calls, separate pieces of script, can read them back.
 * Those that depend on time create a scene first and then advance it with Frames. Signature
 * records belong to one environment, and the first test opens a second one to show that.
 */
#include "scripting/js/auto_static_code.h"
#include "scripting/js/zw_puerts_auto_bind.h"
#include "scripting/js/zw_puerts_coroutine.h"

#include "engine/js/js_fixture.h"
#include "engine/scene/component.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"

#include <algorithm>

using namespace Engine;
using PuertsStaticWrap::AutoStaticCodeRegister;
using PuertsStaticWrap::AutoStaticCodeUsing;

namespace {
struct Host : Component {};

// Compares whole strings, so a signature must match to the space after each comma.
bool Has(const std::vector<std::string>& list, const std::string& s) {
    return std::find(list.begin(), list.end(), s) != list.end();
}
} // namespace

TEST_F(JsTest, SignaturesAreCheckedAndRecordedPerEnvironment) {
    EXPECT_GT(AutoStaticCodeRegister::Register(*env), 0u);
    AutoStaticCodeUsing::AutoUsing(*env);
    // This is a copy, so the later UsingFunc call cannot alter it and its size serves as the
    // baseline at the end.
    const auto standard = AutoStaticCodeUsing::Registered(*env);
    EXPECT_TRUE(Has(standard, "nothing(int32, string)"));
    EXPECT_TRUE(Has(standard, "float(float, float, float, float)"));
    EXPECT_TRUE(Has(standard, "boolean(string, Engine.PointerEventData)"));
    EXPECT_EQ(std::count(standard.begin(), standard.end(), "nothing(Engine.Quaternion)"), 1); // listed twice

    // UsingFunc takes the return type last, yet the signature shows it first: {SceneObject,
    // string, int64} becomes "int64(Engine.SceneObject, string)". A new signature goes to the end
    // of the list, where back() finds it.
    AutoStaticCodeUsing::UsingFunc(*env, {"Engine.SceneObject", "string", "int64"});
    EXPECT_EQ(AutoStaticCodeUsing::Registered(*env).back(), "int64(Engine.SceneObject, string)");

    struct Case {
        bool action;
        std::vector<std::string> args;
        const char* error;
    };
    // In the first row a known type precedes the unknown one, so a call that fails half way must
    // leave no record either. The lengths count every string passed, the return type of UsingFunc
    // included: six floats would be five parameters and a result.
    const Case cases[] = {
        {true, {"int32", "No.Such"}, "Not found type: 'No.Such'"},
        {false, {"int"}, "Not found type: 'int'"},
        {true,
         {"int32", "int32", "int32", "int32", "int32"},
         "Not found method: 'UsingAction', ArgsLength=5"},
        {false, {}, "Not found method: 'UsingFunc', ArgsLength=0"},
        {false,
         {"float", "float", "float", "float", "float", "float"},
         "Not found method: 'UsingFunc', ArgsLength=6"},
    };
    for (const Case& c : cases) {
        try {
            c.action ? AutoStaticCodeUsing::UsingAction(*env, c.args)
                     : AutoStaticCodeUsing::UsingFunc(*env, c.args);
            // Reached only when nothing was thrown; it marks the failure and lets the remaining
            // rows run.
            ADD_FAILURE() << "no error for " << c.error;
        } catch (const ArgumentError& e) {
            EXPECT_EQ(e.Message(), c.error);
        }
    }
    // The one extra entry is the int64 signature added above.
    EXPECT_EQ(AutoStaticCodeUsing::Registered(*env).size(),
              standard.size() + 1); // the failures recorded nothing

    Js::Environment other(loader);
    EXPECT_TRUE(AutoStaticCodeUsing::Registered(other).empty());
}

// GetMethod takes a name, a class and the list of parameter type names. A name that exists with
// other parameter types is as much a miss as an unknown name: SetActive is found with boolean but
// not with int32.
TEST_F(JsTest, ScriptsFindMethodsByExactParametersUpTheBaseChain) {
    env->Eval(R"(
        const B = Native.ZWPuertsAutoBind, O = Native.Engine.SceneObject;
        globalThis.own = B.GetMethod("SetActive", O, ["boolean"]);
        globalThis.wrong = B.GetMethod("SetActive", O, ["int32"]);
        globalThis.none = B.GetMethod("NoSuchMethod", O, []);
        globalThis.inherited = B.GetMethod("StartGenerator", Native.Engine.Transform, ["function", "function"]);
    )");
    EXPECT_EQ(env->Eval<std::string>("own.signature"), "SetActive(boolean)");
    EXPECT_TRUE(env->Eval<bool>("own.declaringType === Native.Engine.SceneObject"));
    // The loose comparison accepts undefined as well as null.
    EXPECT_TRUE(env->Eval<bool>("wrong == null && none == null"));
    // The lookup starts at Transform, but declaringType names the base class where the method was
    // found.
    EXPECT_TRUE(env->Eval<bool>("inherited.declaringType === Native.Engine.Component"));
}

// Generator gets two functions: the first advances the script's iterator and returns the yielded
// value, the second tells whether it has finished. step stays null until the first has run, so
// asking the second beforehand would throw.
TEST_F(JsTest, AGeneratorFromScriptsRunsOnceOnTheHostThatStartsIt) {
    SceneManager::CreateScene("Test");
    SceneObject::Create("ZWGameObject");
    // As the class's own header shows it: made by Generator, started by the hub's host.
    env->Eval(R"(
        globalThis.steps = [];
        const it = (function* () { steps.push("a"); yield null; steps.push("b"); yield 0.25; steps.push("c"); })();
        let step = null;
        globalThis.pending = Native.ZWPuertsCoroutine.Generator(() => (step = it.next()).value, () => step.done);
    )");
    EXPECT_TRUE(env->Eval<std::vector<std::string>>("steps").empty()); // nothing runs before it starts
    env->Eval("globalThis.run = Native.ZWUtilCoroutine.DoCoroutine(pending)");
    EXPECT_TRUE(env->Eval<bool>("pending.Taken"));
    EXPECT_THROW(env->Eval("Native.ZWUtilCoroutine.DoCoroutine(pending)"), Js::ScriptError); // once only
    // One frame is enough to get past "yield null"; the yield of 0.25 then holds back "c".
    Frames(1);
    EXPECT_EQ(env->Eval<std::vector<std::string>>("steps"), (std::vector<std::string>{"a", "b"}));
    Frames(4);
    EXPECT_TRUE(env->Eval<bool>("run.IsDone()"));
    EXPECT_EQ(env->Eval<std::vector<std::string>>("steps").back(), "c");
    // A null function and a null coroutine both surface in the script as errors.
    EXPECT_THROW(env->Eval("Native.ZWPuertsCoroutine.Generator(null, () => true)"), Js::ScriptError);
    EXPECT_THROW(env->Eval("Native.ZWUtilCoroutine.DoCoroutine(null)"), Js::ScriptError);
}

// The expected list has no "enable" before "start", because the callbacks are assigned after
// AddComponent, when the first enabling is already over. Switching off and on adds "disable" and
// "enable"; destroying an active object adds a second "disable" ahead of "destroy".
TEST_F(JsTest, HubScriptsSetTheEmptyBehavioursActionsAndLogInColour) {
    SceneManager::CreateScene("Test");
    env->Eval(R"(
        globalThis.seen = [];
        const o = Native.Engine.SceneObject.Create("empty");
        const b = o.AddComponent(Native.ZWEmptyBehaviour);
        b.onStart = () => seen.push("start");
        b.onEnable = () => seen.push("enable");
        b.onDisable = () => seen.push("disable");
        b.onDestroy = () => seen.push("destroy");
        globalThis.o = o;
    )");
    Frames(1);
    env->Eval("o.SetActive(false); o.SetActive(true); Native.Engine.SceneObject.Destroy(o)");
    Frames(1);
    EXPECT_EQ(env->Eval<std::vector<std::string>>("seen"),
              (std::vector<std::string>{"start", "disable", "enable", "disable", "destroy"}));

    // Each channel becomes two hex digits, alpha last: 255, 10, 0, 128 gives FF 0A 00 80.
    env->Eval(R"(Native.ZWDebug.LogColor("【Yarlo】hello", new Native.Engine.Color32(255, 10, 0, 128)))");
    EXPECT_TRUE(Logged(LogLevel::Plain, "<color=#FF0A0080>【Yarlo】hello</color>"));
}

// escape keeps the result in ASCII, so stray bytes show up as %uFFFD. In the other direction, the
// lone surrogate is encoded as U+FFFD: the bytes 61 00 62 EF BF BD give "YQBi77+9".
TEST_F(JsTest, TextCrossesToAndFromScriptsWhole) {
    // Decoded bytes FF FE 41 E4 BD: each stray byte is one U+FFFD, as lengths count them.
    EXPECT_EQ(env->Eval<std::string>("escape(Native.ZWUtilEncrypt.Base64Decrypt('//5B5L0='))"),
              "%uFFFD%uFFFDA%uFFFD%uFFFD");
    EXPECT_TRUE(env->Eval<bool>("Native.Yarlo.ZWScaleAnim.AnimationType.弹窗动画1 !== undefined"));
    // A script's text reaches native code whole, NUL characters included.
    EXPECT_EQ(env->Eval<std::string>("Native.ZWUtilEncrypt.Base64Encrypt('a\\0b\\ud800')"), "YQBi77+9");
}

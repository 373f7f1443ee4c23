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

bool Has(const std::vector<std::string>& list, const std::string& s) {
    return std::find(list.begin(), list.end(), s) != list.end();
}
} // namespace

TEST_F(JsTest, SignaturesAreCheckedAndRecordedPerEnvironment) {
    EXPECT_GT(AutoStaticCodeRegister::Register(*env), 0u);
    AutoStaticCodeUsing::AutoUsing(*env);
    const auto standard = AutoStaticCodeUsing::Registered(*env);
    EXPECT_TRUE(Has(standard, "nothing(int32, string)"));
    EXPECT_TRUE(Has(standard, "float(float, float, float, float)"));
    EXPECT_TRUE(Has(standard, "boolean(string, Engine.PointerEventData)"));
    EXPECT_EQ(std::count(standard.begin(), standard.end(), "nothing(Engine.Quaternion)"), 1); // listed twice

    AutoStaticCodeUsing::UsingFunc(*env, {"Engine.SceneObject", "string", "int64"});
    EXPECT_EQ(AutoStaticCodeUsing::Registered(*env).back(), "int64(Engine.SceneObject, string)");

    struct Case {
        bool action;
        std::vector<std::string> args;
        const char* error;
    };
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
            ADD_FAILURE() << "no error for " << c.error;
        } catch (const ArgumentError& e) {
            EXPECT_EQ(e.Message(), c.error);
        }
    }
    EXPECT_EQ(AutoStaticCodeUsing::Registered(*env).size(),
              standard.size() + 1); // the failures recorded nothing

    Js::Environment other(loader);
    EXPECT_TRUE(AutoStaticCodeUsing::Registered(other).empty());
}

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
    EXPECT_TRUE(env->Eval<bool>("wrong == null && none == null"));
    EXPECT_TRUE(env->Eval<bool>("inherited.declaringType === Native.Engine.Component"));
}

TEST_F(JsTest, AGeneratorFromScriptsRunsOnceOnTheHostThatTakesIt) {
    SceneManager::CreateScene("Test");
    auto host = SceneObject::Create("host")->AddComponent<Host>();
    auto pending = env->Eval<Ref<PendingSequence>>(R"(
        globalThis.steps = [];
        const it = (function* () { steps.push("a"); yield null; steps.push("b"); yield 0.25; steps.push("c"); })();
        let last = null;
        Native.ZWPuertsCoroutine.Generator(() => (last = it.next()).value, () => last.done)
    )");
    ASSERT_TRUE(pending);
    EXPECT_TRUE(env->Eval<std::vector<std::string>>("steps").empty()); // nothing runs before it starts
    auto run = host->StartSequence(pending->Take());
    EXPECT_TRUE(pending->Taken());
    EXPECT_THROW((void)pending->Take(), StateError);
    Frames(1);
    EXPECT_EQ(env->Eval<std::vector<std::string>>("steps"), (std::vector<std::string>{"a", "b"}));
    Frames(4);
    EXPECT_TRUE(run->IsDone());
    EXPECT_EQ(env->Eval<std::vector<std::string>>("steps").back(), "c");
    EXPECT_THROW(env->Eval("Native.ZWPuertsCoroutine.Generator(null, () => true)"), Js::ScriptError);
}

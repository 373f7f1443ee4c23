/*
 * Tests what survives an environment and what ends with it. Callbacks, object handles, errors and
 * generator sequences are taken out of an environment, which is then disposed, and the leftovers
 * are used again. Callbacks turn empty and return a default value, object handles throw, and
 * sequences finish at the next frame. Other tests cover disposal from inside a running script,
 * memory over many environments, and two environments living side by side.
 */
#include "js_fixture.h"
#include "native_fixture.h"

#include "engine/js/generator_sequence.h"
#include "engine/scene/scene.h"

using namespace Engine;
using namespace Engine::Js;

TEST_F(JsTest, CallbacksKeptAfterDisposalDoNothing) {
    Fixture::Register();
    loader->files["m.mjs"] = "export const count = () => 7; export const obj = { a: 1 };";
    auto count = env->GetExport<Callback<int()>>("m.mjs", "count");
    auto obj = env->GetExport<ScriptObject>("m.mjs", "obj");
    // Keep stores the script function in native storage that outlives the environment. The
    // interval leaves a pending timer, so the later TimerCount of 0 shows that disposal dropped
    // it.
    env->Eval("Native.Test.Counter.Keep((x) => x + 1); setInterval(() => {}, 10);");
    EXPECT_EQ(Fixture::Kept()(1), 2);
    EXPECT_EQ(count(), 7);

    env->Dispose();
    EXPECT_TRUE(env->IsDisposed());
    EXPECT_FALSE(count);
    // A dead callback is false when tested, yet calling it is allowed and gives 0. An object
    // handle has no such default, so reading through it throws StateError.
    EXPECT_EQ(count(), 0);
    EXPECT_FALSE(Fixture::Kept());
    EXPECT_EQ(Fixture::Kept()(1), 0);
    EXPECT_FALSE(obj.Valid());
    EXPECT_THROW(obj.Get<int>("a"), StateError);
    EXPECT_THROW(env->Eval("1"), StateError);
    EXPECT_EQ(env->TimerCount(), 0u);
    env->Tick(); // nothing to do, nothing breaks
    env->Dispose();
    // Kept refers to storage outside this test, so it is emptied to keep the dead callback from
    // reaching later tests.
    Fixture::Kept() = nullptr;
}

TEST_F(JsTest, DisposingFromInsideWaitsForTheOutermostCall) {
    Environment* self = env.get();
    env->Global().Set("disposeMe", Callback<void()>([self] { self->Dispose(); }));
    auto probe = env->Eval<ScriptObject>("({ after: 0 })");
    env->Global().Set("probe", probe);
    const auto before = GetStats(false).environments;
    // disposeMe() returns into a script that still has work to do, so tearing down at that point
    // would pull the environment from under it. The disposal completes when this Eval, the
    // outermost call, returns; only then do the count of environments drop and probe become
    // invalid.
    env->Eval(R"(
        Promise.resolve().then(() => { probe.job = 1; });
        disposeMe();
        probe.after = 1;   // still running: the environment waits
    )");
    EXPECT_TRUE(env->IsDisposed());
    EXPECT_EQ(GetStats(false).environments, before - 1);
    EXPECT_FALSE(probe.Valid());
}

TEST_F(JsTest, CreatingAndDisposingLeavesMemoryFlat) {
    Fixture::Register();
    loader->files["app.mjs"] = R"(
        import { helper } from "./helper.mjs";
        export const tick = () => helper();
        globalThis.keep = [];
        for (let i = 0; i < 50; ++i) keep.push(new Native.Test.Counter(i), { text: "x".repeat(100) });
        setInterval(() => keep.length, 100);
        Promise.reject(new Error("left unhandled"));
    )";
    loader->files["helper.mjs"] = "export const helper = () => 1;";
    // The fixture's own environment is removed before counting, so that the figures depend only on
    // the rounds below.
    env.reset();
    const int counters = Fixture::Counter::alive;
    // These outlive the environment of each round on purpose: a callback or a stored error must
    // not keep its dead environment in memory.
    std::vector<Callback<int()>> kept;
    std::vector<ScriptError> errors;
    auto round = [&] {
        Environment e(loader);
        e.ExecuteModule("app.mjs");
        kept.push_back(e.GetExport<Callback<int()>>("app.mjs", "tick"));
        try {
            e.Eval("throw new Error('kept error')");
        } catch (const ScriptError& error) {
            errors.push_back(error); // holds the thrown value only while its environment lives
        }
        e.Tick();
        lines.clear(); // the log keeps nothing: each round logs its unhandled rejection
    };
    for (int i = 0; i < 20; ++i) round();
    // The first 20 rounds let one-time allocations settle before the baseline is taken.
    const Stats warm = GetStats(true);
    for (int i = 0; i < 200; ++i) round();
    const Stats after = GetStats(true);
    EXPECT_EQ(after.environments, warm.environments);
    EXPECT_EQ(after.wrappers, warm.wrappers);
    EXPECT_EQ(Fixture::Counter::alive, counters);
    // The allowance is 524,288 bytes over 200 rounds, about 2,600 per round. Each round keeps 50
    // texts of 100 characters, so leaking those alone would add 1,000,000 characters.
    EXPECT_LT(after.gcBytes, warm.gcBytes + 512 * 1024)
        << "warm " << warm.gcBytes << " after " << after.gcBytes;
    for (auto& cb : kept) EXPECT_EQ(cb(), 0);
    env = std::make_unique<Environment>(loader);
}

namespace {
struct Host : Component {};
} // namespace

TEST_F(JsTest, GeneratorSequencesStepAndEndWithTheEnvironment) {
    SceneManager::CreateScene("Test");
    auto host = SceneObject::Create("host")->AddComponent<Host>();
    auto gen = env->Eval<ScriptObject>(R"(
        globalThis.steps = [];
        globalThis.gate = { open: null };
        (function* () {
            steps.push("start");
            yield null;                      // a frame
            steps.push("frame");
            yield 0.25;                      // seconds
            steps.push("seconds");
            yield new Promise((r) => { gate.open = r; });
            steps.push("promise");
            for (;;) { steps.push("loop"); yield; }
        })()
    )");
    // StartSequence runs the generator up to its first yield at once, which is why "start" is
    // there before any frame.
    auto run = host->StartSequence(GeneratorSequence(gen));
    auto steps = [&] { return env->Eval<std::vector<std::string>>("steps"); };
    EXPECT_EQ(steps(), std::vector<std::string>{"start"});
    Frames(1);
    EXPECT_EQ(steps().back(), "frame");
    // Four frames are 0.4 s, enough for the 0.25 s wait. The generator then stops at the promise,
    // whose executor has already stored the resolver in gate.open.
    Frames(4);
    EXPECT_EQ(steps().back(), "seconds");
    Frames(2);
    EXPECT_EQ(steps().back(), "seconds"); // waits for the promise
    env->Eval("gate.open()");
    Frames(1);
    EXPECT_EQ(steps(), (std::vector<std::string>{"start", "frame", "seconds", "promise", "loop"}));
    // The bare yield in the endless loop waits one frame at a time, so the sequence cannot finish
    // by itself; disposing the environment is what ends it.
    Frames(2);
    EXPECT_FALSE(run->IsDone());
    env->Dispose();
    Frames(1);
    EXPECT_TRUE(run->IsDone());
}

TEST_F(JsTest, AFailingGeneratorEndsItsSequenceAndIsLogged) {
    SceneManager::CreateScene("Test");
    auto host = SceneObject::Create("host")->AddComponent<Host>();
    auto gen = env->Eval<ScriptObject>("(function* () { yield; throw new Error('gen broke'); })()", "gen.js");
    auto run = host->StartSequence(GeneratorSequence(gen));
    // The first frame resumes the generator after its yield and it throws there. The error goes to
    // the log and does not escape from Frames.
    Frames(2);
    EXPECT_TRUE(run->IsDone());
    EXPECT_TRUE(Logged(LogLevel::Exception, "gen.js:1: gen broke"));
}

TEST_F(JsTest, EnvironmentsAreSeparateWorlds) {
    auto otherLoader = MakeRef<MemoryLoader>();
    loader->files["m.mjs"] = "export const who = 'first';";
    otherLoader->files["m.mjs"] = "export const who = 'second';";
    Environment other(otherLoader);
    EXPECT_EQ(env->GetExport<std::string>("m.mjs", "who"), "first");
    EXPECT_EQ(other.GetExport<std::string>("m.mjs", "who"), "second");
    env->Eval("globalThis.mark = 1; globalThis.fired = 0; setTimeout(() => fired++, 0);");
    other.Eval("globalThis.fired = 0; setTimeout(() => fired++, 0);");
    EXPECT_EQ(other.Eval<std::string>("typeof mark"), "undefined");
    // Both environments have a zero-delay timer waiting, but a Tick serves its own environment
    // alone, so fired stays 0 in the other one.
    env->Tick();
    EXPECT_EQ(env->Eval<int>("fired"), 1);
    EXPECT_EQ(other.Eval<int>("fired"), 0);

    // What one hands to the other ends with its own environment.
    other.Global().Set("fromFirst", env->Eval<Callback<int()>>("() => 5"));
    other.Global().Set("objFromFirst", env->Eval<ScriptObject>("({ n: 3 })"));
    EXPECT_EQ(other.Eval<int>("fromFirst() + objFromFirst.n"), 8);
    // The second environment still holds both values after the first is gone. The function gives 0
    // instead of 5, while the object throws. The Tick below shows that the second environment
    // itself is unharmed: its timer still fires.
    env->Dispose();
    EXPECT_EQ(other.Eval<int>("fromFirst()"), 0);
    EXPECT_THROW(other.Eval("objFromFirst.n"), ScriptError);
    other.Tick();
    EXPECT_EQ(other.Eval<int>("fired"), 1);
}

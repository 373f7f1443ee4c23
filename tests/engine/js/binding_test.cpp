/*
 * Checks the script bindings by driving the native Counter class from script and comparing the
 * results in C++. SetUp registers the fixture types, lets the base class build the environment and
 * gives Native.Test.Counter a short global name for the snippets. Values, callbacks and exceptions
 * then cross the border in both directions. Snippets of one test share an environment, so a const
 * declared in an earlier Run can be used by a later one.
 */
#include "js_fixture.h"
#include "native_fixture.h"

using namespace Engine;
using namespace Engine::Js;

class BindingTest : public JsTest {
protected:
    void SetUp() override {
        // Registration comes before JsTest::SetUp, which builds the environment; the Eval after it
        // already looks up Native.Test.Counter.
        Fixture::Register();
        JsTest::SetUp();
        env->Eval("globalThis.Counter = Native.Test.Counter;");
    }
    template <class T>
    T Run(const char* code) {
        return env->Eval<T>(code);
    }
};

TEST_F(BindingTest, ClassesHaveConstructorsMethodsStaticsPropertiesAndConstants) {
    EXPECT_EQ(Run<int>("const c = new Counter(5); c.Add(2); c.Add(3)"), 10);
    EXPECT_EQ(Run<int>("c.Value = 40; c.Value + Counter.Max"), 140);
    EXPECT_EQ(Run<std::string>("c.Describe()"), "counter 40"); // inherited from Test.Shape
    EXPECT_TRUE(Run<bool>("c instanceof Native.Test.Shape && c.constructor === Counter"));
    EXPECT_EQ(Run<double>("Counter.Twice(21)"), 42);
    EXPECT_EQ(Run<int>("Counter.Alive"), Fixture::Counter::alive);
    EXPECT_EQ(Run<std::string>("JSON.stringify(c.Split(2.5))"), "[2,0.5]"); // [result, out...]
    // typeof applies to the first call alone. The second shows that a plain number is accepted for
    // the same parameter: 4 comes back as 8.
    EXPECT_EQ(Run<std::string>("typeof Counter.Big(2n ** 40n) + ' ' + Counter.Big(4)"), "bigint 8");
    EXPECT_EQ(Run<std::string>("Counter.Reverse(new Uint8Array([1, 2, 3])).join()"), "3,2,1");
    EXPECT_EQ(Run<std::string>("Counter.Sum([1, 2, 3]).join()"), "6,3");
    EXPECT_TRUE(Run<bool>("Native.Test.Nothing === undefined"));
}

TEST_F(BindingTest, OneObjectIsAlwaysTheSameScriptValue) {
    auto counter = MakeRef<Fixture::Counter>(1);
    auto same = env->Eval<ScriptObject>("(x) => Counter.Same(x) === x && Counter.AsShape(x) === x");
    EXPECT_TRUE(same.Call<bool>(counter));
    // Pushed under its base type, it still gets its own class.
    auto roundTrip = env->Eval<ScriptObject>("(x) => Counter.AsShape(x).Add(1)");
    EXPECT_EQ(roundTrip.Call<int>(counter), 2);
    EXPECT_EQ(env->Eval<ScriptObject>("(x) => x").Call<Ref<Fixture::Counter>>(counter), counter);
}

TEST_F(BindingTest, ErrorsCrossBothWays) {
    // An Engine::Error reaches the script as an exception of its type.
    EXPECT_EQ(Run<std::string>("try { Counter.Fail('input'); } catch (e) { e.name + ': ' + e.message }"),
              "ArgumentException: bad input");
    EXPECT_EQ(Run<std::string>("try { Counter.Twice('x'); } catch (e) { e.name }"), "ArgumentException");
    EXPECT_EQ(Run<std::string>("try { Counter(1); } catch (e) { e.message }"),
              "class Counter must be called with new");
    // Uncaught, it comes back to C++ with the script's place.
    try {
        env->Eval("\nCounter.Fail('again');", "caller.js");
        FAIL();
    } catch (const ScriptError& e) {
        EXPECT_EQ(e.Type(), "ArgumentException");
        EXPECT_EQ(e.Text(), "bad again");
        EXPECT_EQ(e.File(), "caller.js");
        EXPECT_EQ(e.Line(), 2);
    }
}

TEST_F(BindingTest, ScriptErrorsPassNativeFramesAndRunTheirDestructors) {
    // script -> native (Counter.Call) -> script callback that throws -> back through native.
    static int destroyed = 0;
    // A local class cannot use automatic variables of the function around it, hence the static
    // counter.
    struct Guard {
        ~Guard() { ++destroyed; }
    };
    auto call = Callback<int(Callback<int(int)>, int)>([](Callback<int(int)> f, int x) {
        Guard g;
        return f(x);
    });
    env->Global().Set("nativeCall", call);
    // The bare "same" at the end is the snippet's result. Since === compares identity, an Error
    // rebuilt with the same message on the way through native code would give false.
    EXPECT_TRUE(Run<bool>(R"(
        const thrown = new Error("deep");
        let same = false;
        try { nativeCall(() => { throw thrown; }, 1); } catch (e) { same = e === thrown; }
        same
    )"));
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(Run<int>("Counter.Call((x) => x * 3, 5)"), 15);
}

TEST_F(BindingTest, DestroyedObjectsThrowButStayObjects) {
    EXPECT_EQ(Run<std::string>(R"(
        const d = new Counter(1);
        d.Kill();
        let r = [d !== null, d.IsAlive()];
        try { d.Add(1); } catch (e) { r.push(e.name); }
        try { d.Value; } catch (e) { r.push(e.name); }
        JSON.stringify(r)
    )"),
              R"([true,false,"NullReferenceException","NullReferenceException"])");
}

// In the subscription part, k.Add(1) reports 1 to seen, and the second Add must report nothing. If
// Unsubscribe received a callback unequal to the subscribed one, seen would grow and Listeners
// would stay at 1.
TEST_F(BindingTest, CallbacksCrossBothWays) {
    // A native callback becomes a function; a script function becomes a callback.
    EXPECT_EQ(Run<int>("const add5 = Counter.MakeAdder(5); add5(1)"), 6);
    EXPECT_EQ(Run<int>("Counter.Call(add5, 10)"), 15); // the same native callback comes back
    // One script function gives equal callbacks, so an event can take it off again.
    EXPECT_EQ(Run<std::string>(R"(
        const k = new Counter(0); const seen = [];
        const f = (v) => seen.push(v);
        k.Subscribe(f); k.Add(1); k.Unsubscribe(f); k.Add(1);
        seen.join() + "/" + k.Listeners()
    )"),
              "1/0");
}

TEST_F(BindingTest, ObjectsLiveWhileTheScriptHoldsThem) {
    const int before = Fixture::Counter::alive;
    // One counter stays reachable through held, while the 100 from the loop are dropped at once.
    // GetStats(true) is called for its collection, not its result, so the count must fall back to
    // before + 1.
    env->Eval("globalThis.held = new Counter(1); for (let i = 0; i < 100; ++i) new Counter(i);");
    GetStats(true);
    EXPECT_EQ(Fixture::Counter::alive, before + 1);
    env->Eval("held = null");
    GetStats(true);
    EXPECT_EQ(Fixture::Counter::alive, before);
}

// The type table as JavaScript sees it, over the fixture class that the Lua tests use too.
#include "fixture.h"
#include "js_fixture.h"
#include "table_fixture.h"

#include "engine/js/generator_sequence.h"
#include "engine/scene/scene.h"

#include <atomic>
#include <cstdlib>
#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KALVET_ASAN 1 // the sanitizers replace operator new themselves
#endif
#endif

#if !defined(KALVET_ASAN)
// Live native allocations, to see that environments leave nothing behind.
static std::atomic<long> g_liveAllocations{0};
// malloc may return null for zero bytes, so at least one is requested and null can only mean
// failure. The count rises after a successful allocation; the default array forms forward here and
// are counted too.
void* operator new(std::size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    ++g_liveAllocations;
    return p;
}
void operator delete(void* p) noexcept {
    // Deleting null is legal and was never counted, so it must not lower the count.
    if (p) --g_liveAllocations;
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    // Forwards to the unsized form so that a block is counted down once, whichever form the
    // compiler picks.
    operator delete(p);
}
#endif

using namespace Engine;
using namespace Engine::Js;
using Probe::Fixture;

namespace {

// Runs script snippets in the environment that JsTest provides. Checks inside a snippet throw, and
// Run turns that into a test failure, while ErrorOf hands the error text back for tests that
// expect one.
class Table : public JsTest {
protected:
    void SetUp() override {
        // The base goes first, because env is used right after it.
        JsTest::SetUp();
        Prepare(*env);
    }
    static void Prepare(Environment& e) {
        // The helpers are set on globalThis so that scripts evaluated later in the same
        // environment find them: check, F for the fixture class and V for the vector.
        e.Eval(R"(
            globalThis.check = (ok, what) => { if (!ok) throw new Error("check failed: " + what); };
            globalThis.F = Native.Probe.Fixture;
            globalThis.V = Native.Probe.Vec2;
        )",
               "prelude");
    }
    void Run(const std::string& code) {
        try {
            env->Eval(code, "test");
        } catch (const ScriptError& e) {
            // A non-fatal failure: the C++ expectations after a failed Run still execute, so the
            // first message reported is the one to read.
            ADD_FAILURE() << e.Message() << "\n" << e.Stack();
        }
    }
    /// The error the code throws (its message with file and line), or "no error".
    std::string ErrorOf(const std::string& code) {
        try {
            // The chunk name is what puts "test:1:" into the messages that the tests look for.
            env->Eval(code, "test");
        } catch (const ScriptError& e) {
            return e.Type() + ": " + e.Message();
        }
        // Contains none of the texts the tests search for, so code that unexpectedly succeeds
        // fails the expectation.
        return "no error";
    }
};

} // namespace

// Values are chosen so that a wrong conversion shows. Add accumulates, hence 1.5 and then 2.5. 2n
// ** 62n lies beyond the 2 ** 53 a JavaScript number holds exactly, so it has to come back as a
// BigInt, and even 41 returns as 42n. A character is accepted as a string or as a code: 0x4E2D is
// followed by 0x4E2E.
TEST_F(Table, PlainValuesCrossBothWays) {
    Run(R"(
        const f = new F(2);
        check(f.Add(1.5) === 1.5 && f.Add(1) === 2.5, "float");
        check(F.Twice(21) === 42, "static");
        check(f.Big(2n ** 62n) === 2n ** 62n + 1n && f.Big(41) === 42n, "64-bit: BigInt, a safe number accepted");
        check(f.Byte(7) === 8 && f.Half(3) === 1.5 && f.Not(false) === true, "byte, double, bool");
        check(f.NextChar("a") === "b" && f.NextChar(0x4E2D) === "丮", "characters");
        check(f.Flip(Native.Probe.Mode.On) === Native.Probe.Mode.Off && Native.Probe.Mode.Auto === 5, "enums");
        check(f.Grow(F.Size.Small) === F.Size.Large, "nested enum");
        check(f.Maybe(null) === null && f.Maybe(undefined) === null && f.Maybe(4) === 40, "optional");
        const r = f.Reverse(new Uint8Array([1, 2, 3]));
        check(r instanceof Uint8Array && r.join() === "3,2,1", "bytes");
        check(f.Later(100, 0.5) === 100.5, "times");
        check(JSON.stringify(f.Both(7)) === '[7,"7"]', "several results");
        check(JSON.stringify(f.TryGet(1)) === '[true,"one"]' && JSON.stringify(f.TryGet(2)) === '[false,""]', "out");
        check(JSON.stringify(f.Swap(1, 2)) === "[2,1]", "by reference");
        check(f.TypeNameOf(F) === "Probe.Fixture" && f.TypeNameOf(null) === "none", "type objects");
        check(f.Identity(F) === F && f.Identity(Native.Probe.Fixture.Size) === F.Size, "a type is itself again");
    )");
}

// Echo returns its record with the level raised by one: the plain object goes in with 2 and comes
// back as 3, and that record passed in again gives 4. The prototype check on Counts shows that a
// map returned by value is an ordinary object, unlike the live view a map field gives.
TEST_F(Table, ListsMapsRecordsAndAnyValues) {
    Run(R"(
        const f = new F();
        check(JSON.stringify(f.Doubled([1, 2, 3])) === "[2,4,6]", "list");
        const c = f.Counts(["a", "b", "a"]);
        check(c.a === 2 && c.b === 1 && Object.getPrototypeOf(c) === Object.prototype, "map as plain object");
        const cfg = f.Echo({name: "ann", level: 2, tags: ["x"], mode: 1});
        check(cfg instanceof Native.Probe.Config && cfg.name === "ann" && cfg.level === 3, "record from fields");
        check(cfg.tags[0] === "x" && cfg.mode === 1, "record fields");
        check(f.Echo(cfg).level === 4, "a record passes as itself");
        const v = f.Identity([1, "two", {k: true}]);
        check(v[1] === "two" && v[2].k === true, "any value");
        check(f.Identity(null) === null && f.Identity(f) === f && f.Identity(2n ** 60n) === 2n ** 60n, "any");
        check(f.Wrap(3).a === 3 && f.Wrap(3) instanceof F.Inner, "nested record");
    )");
}

// A record is copied on assignment to a field and again on each read of it, so f.position !==
// f.position. Scaling p therefore gives p.x 10 while the field stays 1; to change the field, a
// script has to assign a whole value back.
TEST_F(Table, ValueTypesAreCopies) {
    Run(R"(
        const a = new V(1, 2), b = new V(3, 4);
        check(a.x === 1 && b.y === 4 && new V(3, 4).Length() === 5, "fields and methods");
        check(a.Equals(new V(1, 2)) && !a.Equals(b), "equality");
        const f = new F();
        f.position = a;
        a.x = 100;                                  // a copy: the field keeps its own
        check(f.position.x === 1, "copied in");
        const p = f.position;
        p.Scale(10);
        check(p.x === 10 && f.position.x === 1 && f.position !== f.position, "copied out");
        check(String(a).includes("100"), "toString");
        check(f.Move(new V(1, 1), {x: 2, y: 3}).y === 4, "a plain object for a record");
        check(V.prototype.Length.call(new V(0, 2)) === 2, "called on a copy");
    )");
}

// The sums reveal which defaults were filled in: 1 + 10 + 100 is 111, 1 + 2 + 100 is 103, and with
// three arguments 1 + 2 + 3 is 6. Pick is resolved by argument type as well as by count.
TEST_F(Table, OverloadsDefaultsAndVariadicArguments) {
    Run(R"(
        const f = new F();
        check(f.Pick(1) === "int" && f.Pick("s") === "string" && f.Pick(1, 2) === "two", "overloads");
        check(f.Sum(1) === 111 && f.Sum(1, 2) === 103 && f.Sum(1, 2, 3) === 6, "defaults");
        check(f.Count() === 0 && f.Count(1, 2, 3) === 3, "variadic");
        check(f.Join("-", "a", "b", 3) === "a-b-integer", "variadic values");
        const g = new F("named");
        check(g.Name === "named" && g.Id === 3, "constructor overloads");
    )");
}

// The list steps build on each other. Writing index 2 of [1, 2] appends, and Add makes it [1, 2,
// 30, 40], which sums to 73. Length 3 drops the 40, the insert gives [9, 1, 2, 30], and removing
// index 1 leaves [9, 2, 30]. Reading past the end gives undefined. The map lists j before k
// although k was set first, so its keys come out in sorted order.
TEST_F(Table, FieldsPropertiesAndLiveViews) {
    Run(R"(
        const f = new F(5);
        check(f.Id === 5, "property");
        f.Id = 6;
        f.counter = 3;
        check(f.Id === 6 && f.counter === 3 && f.baseValue === 7 && f.fixed === 42 && f.end === 0, "fields");
        check(F.kLimit === 10 && F.Created > 0, "static fields and properties");
        F.s_instances = F.s_instances;
        // Lists and maps in fields are live views, 0-based.
        f.items = [1, 2];
        const items = f.items;
        items[2] = 30;
        items.Add(40);
        check(f.items.length === 4 && f.items[3] === 40 && Array.isArray(items), "list view");
        let sum = 0;
        for (const v of items) sum += v;
        check(sum === 73 && items.map((x) => x * 2).join() === "2,4,60,80", "iterable, array methods");
        items.length = 3;
        items.Insert(0, 9);
        items.RemoveAt(1);
        check(JSON.stringify(f.items) === "[9,2,30]" && f.items[7] === undefined, "changed in place");
        f.table.k = 5;
        f.table["j"] = 1;
        check(f.table.k === 5 && "k" in f.table && JSON.stringify(Object.keys(f.table)) === '["j","k"]', "map view");
        const seen = [];
        for (const [k, v] of f.table) seen.push(k + v);
        check(seen.join() === "j1,k5", "map entries");
        delete f.table.k;
        check(!("k" in f.table) && f.table.k === undefined, "deleted");
        check(f.Who() === "fixture" && f.Plus(1) === 7, "override, extension method");
        check(Native.Probe.FixtureTools.Plus(f, 2) === 8 && Native.Probe.FixtureTools.Version() === "1", "statics");
        check(f instanceof Native.Probe.Base && f instanceof Native.Engine.Object, "bases");
    )");
    EXPECT_NE(ErrorOf("new F().Name = 'x'").find("Probe.Fixture.Name is read-only"), std::string::npos);
    EXPECT_NE(ErrorOf("new F().fixed = 1").find("read-only"), std::string::npos);
    // An index equal to the length appends, as above, but 5 would leave a gap after one element
    // and throws.
    EXPECT_NE(ErrorOf("const g = new F(); g.items = [1]; g.items[5] = 1").find("outside the list of 1"),
              std::string::npos);
    // The list of a new fixture is empty, so even index 0 is out of range.
    EXPECT_NE(ErrorOf("new F().items.RemoveAt(0)").find("IndexOutOfRangeException"), std::string::npos);
}

// A native object keeps one identity in scripts, so === works on it. After Destroy the script
// value still exists and can be passed as an argument, but using its members throws.
TEST_F(Table, OneObjectIsOneValueAndADestroyedOneThrows) {
    auto f = MakeRef<Fixture>(1);
    env->Global().Set("f", f);
    // items and changed are stored while the object is alive, so that the loop at the end can try
    // views that were obtained before the destruction.
    Run(R"(
        check(f.Self() === f && f.IsSame(f) && !f.IsSame(F.Make(2)), "identity");
        check(F.WhoOf(f) === "fixture" && f.IsAlive(), "alive");
        globalThis.items = f.items;
        globalThis.changed = f.changed;
    )");
    // The Ref here still holds the C++ object, so this tests an object marked destroyed, not one
    // that has been freed.
    f->Destroy();
    std::string e = ErrorOf("f.Add(1)");
    EXPECT_NE(e.find("NullReferenceException: test:1:"), std::string::npos) << e;
    EXPECT_NE(e.find("has been destroyed"), std::string::npos) << e;
    // As an argument it arrives as a handle that tests false.
    Run(R"js(
        check(f !== null && f.IsAlive() === false && F.Alive(f) === false, "a handle that tests false");
        check(String(f).endsWith("(destroyed)"), "named destroyed");
    )js");
    // Covers reading, writing, list and event views taken earlier, an extension method and a
    // record field: each path has to check the owner by itself.
    for (const char* code : {"f.Id", "f.Id = 1", "f.items", "items[0]", "items.Add(1)",
                             "changed.Add(() => 1)", "f.Plus(1)", "f.position"})
        EXPECT_NE(ErrorOf(code).find("NullReferenceException"), std::string::npos)
            << code << ": " << ErrorOf(code);
}

TEST_F(Table, WrongArgumentsNameTheMemberAndWhatItExpected) {
    // The expected text is a part of the message, so a case may name just the piece that matters
    // to it.
    struct Case {
        const char* code;
        const char* says;
    } cases[] = {
        {"new F().Add('x')",
         "ArgumentException: test:1: Probe.Fixture.Add: argument 1: number expected, got string"},
        {"new F().Byte(300)",
         "Probe.Fixture.Byte: argument 1: number in the range of uint8 expected, got 300"},
        {"new F().Sum()", "Probe.Fixture.Sum: no overload takes 0 arguments"},
        {"new F().Pick({})", "no overload takes (object)"},
        {"new F().Add.call(5, 1)",
         "Probe.Fixture.Add: this: Probe.Fixture (call it on an object) expected, got number"},
        {"new F().Echo({level: 'high'})", "field 'level'"},
        {"new F().IsSame(new V())", "Probe.Fixture expected, got Probe.Vec2"},
        {"new F().Big(1.5)", "no integer representation"},
        {"new F().Reverse('abc')", "Uint8Array expected, got string"},
        {"new F().CallWith(5, 1)", "argument 1: function expected"},
        {"new F().Doubled([1, 'x'])", "Probe.Fixture.Doubled: argument 1: list<int32>"},
        {"F(1)", "class Fixture must be called with new"},
        {"new Native.Probe.Mode()", "cannot be constructed"},
        {"new F().Plus('x')", "Probe.Fixture.Plus: argument 1: integer expected, got string"},
    };
    for (const auto& c : cases) {
        // The location is checked apart from the text, since most cases leave it out: an argument
        // error has to point at the script line too.
        std::string e = ErrorOf(c.code);
        EXPECT_NE(e.find(c.says), std::string::npos) << c.code << " gave " << e;
        EXPECT_NE(e.find("test:1:"), std::string::npos) << e;
    }
}

// The handler is added twice and each Remove takes one away: the first Fire gives ev1, ev1, cb1,
// the second ev2, cb2, and the third just cb3. Events run before the onChange callback. Calls 4
// and 5 go to the event itself, which has no handlers by then, so they add nothing. Remove works
// because the same function is recognized when it is passed again.
TEST_F(Table, CallbacksAndEventsAreSetCalledAddedAndRemoved) {
    Run(R"(
        const f = new F();
        check(f.CallWith((x) => x * 3, 2) === 6, "a function as a callback");
        const add2 = F.Adder(2);
        check(add2(5) === 7 && f.CallWith(add2, 1) === 3, "a native callback, and back as itself");
        const got = [];
        f.onChange = (v) => got.push("cb" + v);
        const h = (v) => got.push("ev" + v);
        f.changed.Add(h);
        f.changed.Add(h);
        f.Fire(1);
        f.changed.Remove(h);
        f.Fire(2);
        f.changed.Remove(h);
        f.Fire(3);
        f.changed(4);
        f.changed.Invoke(5);
        check(got.join() === "ev1,ev1,cb1,ev2,cb2,cb3", got.join());
        check(typeof f.onChange === "function" && f.changed.Count === 0, "read back");
        f.changed = h;
        f.Fire(6);
        check(got.at(-1) === "cb6" && got.at(-2) === "ev6" && f.changed.Count === 1, "assigning makes the only handler");
        f.onChange = null;
        check(f.onChange === null, "cleared");
        let thrown = new Error("deep"), caught = null;
        try { f.CallWith(() => { throw thrown; }, 1); } catch (e) { caught = e; }
        check(caught === thrown, "a script error crosses native code as itself");
    )");
}

// The fixture belongs to native code and outlives the environment, while the functions it holds
// belong to the environment.
TEST_F(Table, CallbacksHeldByNativeCodeReadUnsetOnceTheEnvironmentIsDisposed) {
    auto f = MakeRef<Fixture>();
    env->Global().Set("f", f);
    Run("f.onChange = (v) => { globalThis.last = v; }; f.changed.Add((v) => { globalThis.ev = v; });");
    f->Fire(3);
    // Both the callback and the event handler received 3, hence 6.
    EXPECT_EQ(env->Eval<int>("last + ev"), 6);
    EXPECT_TRUE(f->onChange);
    env->Dispose();
    // Disposal makes the stored callback test false without anyone resetting it. The event still
    // counts its handler, so Count tells how many are stored, not how many can run.
    EXPECT_FALSE(f->onChange);
    f->Fire(4); // nothing runs, nothing breaks
    EXPECT_EQ(f->changed.Count(), 1u);
}

// A Job is polled, so finishing it settles its promise in a later frame. One that is already done
// when then is called settles without a frame.
TEST_F(Table, OperationsAreAwaited) {
    auto job = MakeRef<JsProbe::Job>(5);
    auto failing = MakeRef<JsProbe::Job>();
    env->Global().Set("job", job);
    env->Global().Set("failing", failing);
    Run(R"(
        globalThis.got = [];
        (async () => { got.push("value " + await job); })();
        failing.then(() => got.push("wrong"), (e) => got.push(e.name + " " + e.message));
        Promise.resolve(job).then((v) => got.push("again " + v));
        const done = new Native.JsProbe.Job(1);
        done.Finish();
        done.then((v) => got.push("done " + v));
    )");
    EXPECT_EQ(env->Eval<std::string>("got.join()"), "done 1");
    // A frame with both jobs still unfinished must settle nothing.
    Frames(1);
    EXPECT_EQ(env->Eval<std::string>("got.join()"), "done 1");
    // failing reports first although job finished before it: its handler was attached directly,
    // while await and Promise.resolve wrap the job in a promise of their own, which takes another
    // turn of the microtask queue. The StateError thrown by Result reaches the script as
    // InvalidOperationException.
    job->Finish();
    failing->Fail();
    Frames(1);
    EXPECT_EQ(env->Eval<std::string>("got.join()"),
              "done 1,InvalidOperationException the job failed,value 5,again 5");
    // One that is destroyed before it is done rejects.
    auto lost = MakeRef<JsProbe::Job>();
    env->Global().Set("lost", lost);
    Run("lost.catch((e) => got.push(e.name));");
    // Destroy leaves IsDone false, so the wait has to notice the destruction itself, or the
    // promise would stay pending forever.
    lost->Destroy();
    Frames(1);
    EXPECT_EQ(env->Eval<std::string>("got.at(-1)"), "NullReferenceException");
}

namespace {
// Adds nothing to Component; it gives the sequence an owner to run on.
struct Host : Component {};
} // namespace

// Unlike the polled Job, an Operation notifies its waiters from Complete. The second half drives a
// generator as a sequence, which resumes with the frames.
TEST_F(Table, EngineOperationsSettleWhenCompletedAndSequencesWaitOnWaitsAndOperations) {
    auto op = MakeRef<Operation>();
    env->Global().Set("op", op);
    Run("globalThis.got = []; op.then((v) => got.push('done ' + v)); (async () => { await op; "
        "got.push('awaited'); })();");
    op->Complete(); // settles at once, not at the next Tick
    // This operation carries no result, so then receives undefined.
    EXPECT_EQ(env->Eval<std::string>("got.join()"), "done undefined,awaited");

    SceneManager::CreateScene("Test");
    auto host = SceneObject::Create("host")->AddComponent<Host>();
    auto later = MakeRef<Operation>();
    env->Global().Set("later", later);
    // Calling the generator function runs none of its body; the first step happens once the
    // sequence has been started. The steps array records how far it got.
    auto gen = env->Eval<ScriptObject>(R"(
        globalThis.steps = [];
        (function* () {
            yield Native.Engine.Wait.Seconds(0.25);
            steps.push("seconds");
            yield later;
            steps.push("operation");
            yield Native.Engine.Wait.Now();
            steps.push("now");
        })()
    )");
    auto run = host->StartSequence(GeneratorSequence(gen));
    // Four frames are enough for the quarter second to pass. The sequence then stands at the
    // unfinished operation, and the next two frames must not move it.
    Frames(4);
    EXPECT_EQ(env->Eval<std::string>("steps.join()"), "seconds");
    Frames(2);
    EXPECT_EQ(env->Eval<std::string>("steps.join()"), "seconds");
    // Two frames cover resuming after the operation, the Wait.Now and the end of the generator, so
    // the run also reports done.
    later->Complete();
    Frames(2);
    EXPECT_EQ(env->Eval<std::string>("steps.join()"), "seconds,operation,now");
    EXPECT_TRUE(run->IsDone());
}

// MakeJsOnly is declared to return the Lua-only base, yet the script gets the class of the actual
// object. Value is undefined because it is declared on that base, which JavaScript does not bind.
// The unbound class falls back to Engine.Object.
TEST_F(Table, OnlyTypesBoundForJavaScriptAreSeen) {
    Run(R"(
        check(Native.JsProbe.LuaOnly === undefined, "a Lua-only type");
        const j = Native.JsProbe.Factory.MakeJsOnly();
        check(j instanceof Native.JsProbe.JsOnly && j.Which() === "js" && j.Value === undefined, "its own class");
        const u = Native.JsProbe.Factory.MakeUnbound();
        check(Object.getPrototypeOf(u) === Native.Engine.Object.prototype && u.IsAlive(), "an unbound class");
        check(u.TypeName() === "Object" || u.TypeName().length > 0, "type name");
    )");
}

TEST_F(Table, BindingsAreMadeOnFirstUseOrWarmedOneAtATime) {
    // A separate environment is needed, because the prelude has already touched Fixture and Vec2
    // in the shared one.
    Environment fresh(loader);
    const std::size_t pending = fresh.PendingBindings();
    EXPECT_GT(pending, 5u);
    fresh.Eval("Native.Probe.Vec2");
    // Naming one class must make that binding alone, so the pending count drops by exactly one.
    EXPECT_EQ(fresh.PendingBindings(), pending - 1);
    std::size_t steps = 0;
    while (fresh.WarmUpOne()) ++steps;
    EXPECT_GT(steps, 0u);
    EXPECT_EQ(fresh.PendingBindings(), 0u);
    // A nested type still resolves through its outer class after everything was warmed.
    EXPECT_EQ(fresh.Eval<int>("Native.Probe.Fixture.Size.Large"), 1);
}

TEST_F(Table, ValuesPassToNativeCodeTyped) {
    // Records, values of any type and callbacks of bound types, through ScriptObject and exports.
    auto move = env->Eval<ScriptObject>("(a, b) => new V(a.x + b.x, a.y + b.y)");
    Probe::Vec2 sum = move.Call<Probe::Vec2>(Probe::Vec2(1, 2), Probe::Vec2(3, 4));
    EXPECT_EQ(sum.x, 4);
    EXPECT_EQ(sum.y, 6);
    EXPECT_EQ(env->Eval<Probe::Vec2>("({x: 5, y: 6})").y, 6); // a plain object of fields
    Value v = env->Eval<Value>("[1, 'two', {k: 2n ** 60n}, null]");
    // An assertion that stops the test, because AsList below relies on the value being a list.
    ASSERT_EQ(v.GetKind(), Value::Kind::List);
    EXPECT_EQ(v.AsList()[1].AsString(), "two");
    // 2 ** 60 is beyond the exact range of a double, so equality shows that the BigInt arrived as
    // an integer.
    EXPECT_EQ(v.AsList()[2].Find("k")->AsInt(), std::int64_t(1) << 60);
    EXPECT_TRUE(v.AsList()[3].IsNone());
}

// Repeats the same round of creating, using and disposing an environment, and compares the counts
// before and after. It is a plain TEST because it needs full control over the lifetime of its
// environments.
TEST(TableMemory, TwoHundredEnvironmentsLeaveMemoryFlat) {
    Log::SetTerminal(false);
    auto loader = MakeRef<MemoryLoader>();
    // Shared by all the rounds, so anything a disposed environment left on it would pile up.
    auto held = MakeRef<Fixture>();
    Callback<int(int)> kept;
    // A round gives the environment references in both directions: scripts keep objects and views,
    // native objects keep script functions, and some of those functions capture the very objects
    // that hold them.
    auto round = [&] {
        Environment e(loader);
        e.Global().Set("held", held);
        e.Eval(R"(
            const F = Native.Probe.Fixture;
            const f = new F(1);
            f.items = [1, 2, 3];
            f.changed.Add((v) => v);
            held.changed.Add((v) => f.Add(v));
            held.onChange = (v) => f.items.Add(v);
            globalThis.keep = [f, f.items, f.table, f.changed, new Native.Probe.Vec2(1, 2), F.Adder(1),
                               f.Echo({name: "x"}), held, new Native.JsProbe.Job(1)];
            keep.at(-1).then(() => 0);
            globalThis.Cb = (x) => x + keep[0].Id;
        )",
               "round");
        // Replaces the callback of the previous round. Cb adds the Id of the first kept object,
        // which is 1, so kept(1) gives 2.
        kept = Callback<int(int)>(e.Eval<Callback<int(int)>>("Cb"));
        EXPECT_EQ(kept(1), 2);
        held->Fire(1);
        e.Dispose();
        // Without this the handler list would grow by one entry a round and the allocation count
        // could not stay equal.
        held->changed.Clear(); // a native event keeps its handlers; they read as unset meanwhile
    };
    // The first rounds fill what is allocated once and then kept, so the baseline is taken after
    // them.
    for (int i = 0; i < 5; ++i) round();
    const int instances = Fixture::s_instances;
    const Stats warm = GetStats(true);
#if !defined(KALVET_ASAN)
    // Read after GetStats, as the later reading is, so that both counts are taken at the same
    // point.
    const long before = g_liveAllocations.load();
#endif
    for (int i = 0; i < 200; ++i) round();
    const Stats after = GetStats(true);
    EXPECT_EQ(Fixture::s_instances, instances); // every object of every environment went
    EXPECT_EQ(after.wrappers, warm.wrappers);
    // Garbage collected memory gets some slack: 512 KB over 200 rounds is about 2.6 KB a round, so
    // a larger leak per environment fails. The other counts have to match exactly.
    EXPECT_LT(after.gcBytes, warm.gcBytes + 512 * 1024);
#if !defined(KALVET_ASAN)
    // Exact equality: a single native block leaked in any of the 200 rounds shows here.
    EXPECT_EQ(g_liveAllocations.load(), before);
#endif
    EXPECT_FALSE(kept);
    EXPECT_EQ(kept(1), 0); // a callback kept from a disposed environment does nothing
    EXPECT_FALSE(held->onChange);
    Log::SetTerminal(true);
}

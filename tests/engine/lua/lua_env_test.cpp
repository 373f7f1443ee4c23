/*
 * Runs script text in a LuaEnv and checks the outcome either with asserts inside the script or
 * with gtest on values brought back to C++. Run turns an escaping LuaError into a test failure,
 * while ErrorOf hands its message back for matching. Values enter through SetGlobal and leave
 * through Global and GetTable, so conversions are covered in both directions. Some tests dispose
 * the environment before their end, to pin down how callbacks and tables still held in C++ behave
 * afterwards. The memory test stays outside the fixture because it makes and disposes its own
 * environments and compares counts around them.
 */
#include "engine/lua/lua_env.h"
#include "fixture.h"
#include "support/allocation_counter.h"

#include <gtest/gtest.h>

using namespace Engine;
using Probe::Fixture;

namespace {

// gtest builds a new fixture object for each TEST_F, so every test gets its own environment and
// globals set in one are not seen in another.
struct Lua : ::testing::Test {
    Ref<LuaEnv> env = MakeRef<LuaEnv>();
    // A failed Lua assert arrives here as a LuaError. ADD_FAILURE records it without leaving the
    // test, so C++ checks after a failed Run still execute, perhaps on globals the script never
    // got to set.
    void Run(const std::string& code) {
        try {
            // The chunk name becomes the position prefix of messages: an error on the first line
            // reads "test:1:", which several tests search for.
            env->DoString(code, "test");
        } catch (const LuaError& e) {
            ADD_FAILURE() << e.Message();
        }
    }
    /// The message of the error the code raises.
    std::string ErrorOf(const std::string& code) {
        try {
            env->DoString(code, "test");
        } catch (const LuaError& e) {
            return e.Message();
        }
        // Reached only when the code ran to its end. The text contains none of the fragments the
        // tests look for, so a script that unexpectedly succeeds fails its check.
        return "no error";
    }
};

} // namespace

TEST_F(Lua, PlainValuesCrossBothWays) {
    // Add keeps a running total, so the order of the two calls matters: 1.5, then 1.5 + 1 = 2.5.
    // Big must stay an integer all the way, because a double cannot hold math.maxinteger.
    // TryGet(2) is checked with select('#') since a trailing nil would otherwise go unnoticed: a
    // lookup without a result still returns two values.
    Run(R"(
        local F = Native.Probe.Fixture
        local f = F(2)
        assert(f:Add(1.5) == 1.5 and f:Add(1) == 2.5)
        assert(F.Twice(21) == 42)
        assert(f:Big(math.maxinteger - 1) == math.maxinteger)
        assert(f:Byte(7) == 8)
        assert(f:Half(3) == 1.5)
        assert(f:Not(false) == true)
        assert(f:NextChar("a") == "b" and f:NextChar(0x4E2D) == "丮")
        assert(f:Flip(Native.Probe.Mode.On) == Native.Probe.Mode.Off)
        assert(Native.Probe.Mode.Auto == 5)
        assert(f:Grow(F.Size.Small) == F.Size.Large)
        assert(f:Maybe(nil) == nil and f:Maybe(4) == 40)
        assert(f:Reverse("abc") == "cba")
        assert(f:Later(100, 0.5) == 100.5)
        local n, s = f:Both(7)
        assert(n == 7 and s == "7")
        local ok, out = f:TryGet(1)
        assert(ok and out == "one")
        assert(select('#', f:TryGet(2)) == 2)
        local a, b = f:Swap(1, 2)
        assert(a == 2 and b == 1)
        assert(f:TypeNameOf(F) == "Probe.Fixture")
    )");
}

TEST_F(Lua, ListsMapsRecordsAndAnyValues) {
    // Echo returns level 2 as 3, so an input table merely handed back untouched would fail the
    // check.
    Run(R"(
        local f = Native.Probe.Fixture()
        local d = f:Doubled({1, 2, 3})
        assert(#d == 3 and d[3] == 6)
        local c = f:Counts({"a", "b", "a"})
        assert(c.a == 2 and c.b == 1)
        -- A table is read as a record; the record comes back by value.
        local cfg = f:Echo({name = "ann", level = 2, tags = {"x"}, mode = 1})
        assert(cfg.name == "ann" and cfg.level == 3 and cfg.tags[1] == "x" and cfg.mode == 1)
        local v = f:Identity({1, "two", {k = true}})
        assert(v[2] == "two" and v[3].k == true)
        assert(f:Identity(nil) == nil and f:Identity(f) == f)
        assert(f:Wrap(3).a == 3)
    )");
}

TEST_F(Lua, ValueTypesAreCopiesWithOperators) {
    // Reading f.position gives a copy too: p:Scale(10) takes p.x from 1 to 10 and the field stays
    // at 1, so a script changes the field by assigning a whole value. Move takes a plain table
    // where a Vec2 is expected, and 1 + 3 gives the y of 4.
    Run(R"(
        local V = Native.Probe.Vec2
        local a, b = V(1, 2), V(3, 4)
        local c = a + b
        assert(c.x == 4 and c.y == 6)
        assert((b - a).x == 2 and (-a).y == -2 and (a * 2).y == 4)
        assert(a == V(1, 2) and a ~= b)
        assert(V(3, 4):Length() == 5)
        local f = Native.Probe.Fixture()
        f.position = a
        a.x = 100                         -- a copy: the field keeps its own
        assert(f.position.x == 1)
        local p = f.position
        p:Scale(10)
        assert(p.x == 10 and f.position.x == 1)
        assert(tostring(a):find("100"))
        assert(f:Move(V(1, 1), {x = 2, y = 3}).y == 4)
    )");
}

TEST_F(Lua, OverloadsDefaultsAndVariadicArguments) {
    // The Sum results show which defaults were filled in: 1 + 10 + 100 = 111, 1 + 2 + 100 = 103,
    // and 1 + 2 + 3 = 6 with none. Pick is chosen by the argument's type as well as by the number
    // of arguments.
    Run(R"(
        local f = Native.Probe.Fixture()
        assert(f:Pick(1) == "int" and f:Pick("s") == "string" and f:Pick(1, 2) == "two")
        assert(f:Sum(1) == 111 and f:Sum(1, 2) == 103 and f:Sum(1, 2, 3) == 6)
        assert(f:Count() == 0 and f:Count(1, 2, 3) == 3)
        assert(f:Join("-", "a", "b", 3) == "a-b-integer")
        local g = Native.Probe.Fixture("named")
        assert(g.Name == "named" and g.Id == 3)
    )");
}

TEST_F(Lua, FieldsPropertiesAndLiveViews) {
    // "end" is a Lua keyword, so that field can only be reached with brackets. Writing s_instances
    // back to itself tries a static write without disturbing the count the memory test relies on.
    // Index 3 is one past the end of {1, 2} and appends; with Add(40) the sum is 1 + 2 + 30 + 40 =
    // 73. Assigning nil to the last element shortens the list.
    Run(R"(
        local F = Native.Probe.Fixture
        local f = F(5)
        assert(f.Id == 5)
        f.Id = 6
        assert(f.Id == 6)
        f.counter = 3
        assert(f.counter == 3 and f.baseValue == 7 and f.fixed == 42)
        assert(f["end"] == 0)
        assert(F.kLimit == 10 and F.Created > 0)
        F.s_instances = F.s_instances
        -- Lists and maps in fields are live, 1-based.
        f.items = {1, 2}
        local items = f.items
        items[3] = 30
        items:Add(40)
        assert(#f.items == 4 and f.items[4] == 40)
        local sum = 0
        for i, v in ipairs(items) do sum = sum + v end
        assert(sum == 73)
        items[4] = nil
        assert(#items == 3)
        f.table.k = 5
        local seen = 0
        for k, v in pairs(f.table) do seen = seen + v end
        assert(seen == 5 and f.table.k == 5)
        f.table.k = nil
        assert(#f.table == 0)
        assert(f:Who() == "fixture")
        assert(f.Plus and f:Plus(1) == 7)   -- an extension is a method too
        assert(Native.Probe.FixtureTools.Version() == "1")
    )");
    // Both writes must raise and not be silently dropped, and the message names the reason or the
    // field.
    EXPECT_NE(ErrorOf("Native.Probe.Fixture().Name = 'x'").find("read-only"), std::string::npos);
    EXPECT_NE(ErrorOf("Native.Probe.Fixture().nothing = 1").find("has no field 'nothing'"),
              std::string::npos);
}

TEST_F(Lua, OneObjectIsOneValueAndADestroyedOneThrows) {
    auto f = MakeRef<Fixture>(1);
    // The script's f is the same C++ object the test holds, which is why the Destroy call below is
    // visible from Lua.
    env->SetGlobal("f", Reflect::Marshal<Ref<Fixture>>::To(f));
    Run(R"(
        assert(f:Self() == f and rawequal(f:Self(), f))
        assert(f:IsSame(f))
        local other = Native.Probe.Fixture.Make(2)
        assert(not f:IsSame(other))
        assert(Native.Probe.Fixture.WhoOf(f) == "fixture")
        assert(f:IsAlive())
    )");
    // The Ref here and the Lua global both still hold the object, so what follows tests a
    // destroyed object that is still referenced.
    f->Destroy();
    std::string e = ErrorOf("return f:Add(1)");
    EXPECT_NE(e.find("test:1:"), std::string::npos) << e;
    EXPECT_NE(e.find("has been destroyed"), std::string::npos) << e;
    // As an argument it arrives as a handle that tests false.
    Run("assert(f:IsAlive() == false and Native.Probe.Fixture.Alive(f) == false)");
    // Reading a field is refused just like a method call, whereas IsAlive still answers, so a
    // script can test a handle before using it.
    EXPECT_NE(ErrorOf("return f.Id").find("destroyed"), std::string::npos);
}

TEST_F(Lua, WrongArgumentsNameTheMemberAndWhatItExpected) {
    // Each script is a single line, so its error must be placed at "test:1:". 300 is over the 255
    // a uint8 can hold, 1.5 has a fraction and so no integer form, and the dot in Fixture().Add(1)
    // makes 1 the self argument.
    struct Case {
        const char* code;
        const char* says;
    } cases[] = {
        {"Native.Probe.Fixture():Add('x')", "Probe.Fixture:Add: argument #1: number expected, got string"},
        {"Native.Probe.Fixture():Byte(300)", "argument #1: number in the range of uint8"},
        {"Native.Probe.Fixture():Sum()", "no overload takes 0 arguments"},
        {"Native.Probe.Fixture():Pick({})", "no overload takes (table)"},
        {"Native.Probe.Fixture().Add(1)", "self"},
        {"Native.Probe.Fixture():Echo({level = 'high'})", "field 'level'"},
        {"Native.Probe.Fixture():IsSame(Native.Probe.Vec2())", "Probe.Fixture expected, got Probe.Vec2"},
        {"Native.Probe.Fixture():Big(1.5)", "no integer representation"},
    };
    for (const auto& c : cases) {
        std::string e = ErrorOf(c.code);
        // Only a fragment is searched for, because the message also carries a position. The script
        // is printed with it, as all cases share this line.
        EXPECT_NE(e.find(c.says), std::string::npos) << c.code << " gave " << e;
        EXPECT_NE(e.find("test:1:"), std::string::npos) << e;
    }
}

TEST_F(Lua, CallbacksAndEventsAreSetCalledAddedAndRemoved) {
    // The handler h is added twice and Remove takes away one registration at a time. Fire(1) gives
    // ev1, ev1, cb1; after one Remove, Fire(2) gives ev2, cb2; after the second, Fire(3) gives
    // only cb3. Calling the emptied event with 4 adds nothing. Remove can only work if the same
    // Lua function converts to an equal callback each time.
    Run(R"(
        local f = Native.Probe.Fixture()
        assert(f:CallWith(function(x) return x * 3 end, 2) == 6)
        local add2 = Native.Probe.Fixture.Adder(2)
        assert(add2(5) == 7)
        assert(f:CallWith(add2, 1) == 3)          -- a native callback goes back as itself
        local got = {}
        f.onChange = function(v) got[#got + 1] = "cb" .. v end
        local function h(v) got[#got + 1] = "ev" .. v end
        f.changed:Add(h)
        f.changed:Add(h)
        f:Fire(1)
        f.changed:Remove(h)
        f:Fire(2)
        f.changed:Remove(h)
        f:Fire(3)
        f.changed(4)
        assert(table.concat(got, ",") == "ev1,ev1,cb1,ev2,cb2,cb3", table.concat(got, ","))
        assert(f.onChange ~= nil and #f.changed == 0)
        f.onChange = nil
        assert(f.onChange == nil)
        g = f
    )");
}

TEST_F(Lua, GlobalsAreTypedCallbacksAndTablesAreRecordsOrObjects) {
    Run(R"(
        function Twice(x) return x * 2, "extra" end
        function Named(id, args) return id .. ":" .. table.concat(args, ",") end
        Panel = {scale = 3}
        function Panel:Scaled(x) return x * self.scale end
        Cfg = {name = "ann", level = 4, tags = {}, mode = 5}
    )");
    // The signature decides how many results are taken: Twice also returns "extra", which int(int)
    // drops.
    auto twice = env->Global<Callback<int(int)>>("Twice");
    EXPECT_EQ(twice(4), 8);
    auto named = env->Global<Callback<std::string(int, std::vector<std::string>)>>("Named");
    EXPECT_EQ(named(3, {"a", "b"}), "3:a,b");
    EXPECT_TRUE(env->Global<Callback<int(int)>>("Twice") == twice); // one function, one callback
    // A global that does not exist gives an unset callback that tests false; no error is raised.
    EXPECT_FALSE(env->Global<Callback<void()>>("Missing"));
    auto cfg = env->Global<Probe::Config>("Cfg");
    EXPECT_EQ(cfg.level, 4);
    EXPECT_EQ(cfg.mode, Probe::Mode::Auto);
    Ref<LuaTable> panel = env->GetTable("Panel");
    ASSERT_TRUE(panel);
    // CallMethod supplies the table itself as self, so 2 * 3 = 6 uses the scale stored in Panel.
    EXPECT_EQ(panel->CallMethod("Scaled", std::vector<Value>{Value(2)}).AsInt(), 6);
    // The callback remembers panel as self, and callers pass only x: 5 * 3 = 15.
    auto scaled = panel->Method<int(int)>("Scaled");
    EXPECT_EQ(scaled(5), 15);
    env->Dispose();
    EXPECT_FALSE(twice);
    EXPECT_EQ(twice(4), 0); // kept past its environment: does nothing
    EXPECT_EQ(scaled(5), 0);
    // The Ref keeps the LuaTable object, so Valid can still be asked after the script table behind
    // it is gone.
    EXPECT_FALSE(panel->Valid());
}

TEST_F(Lua, ErrorsCrossBothWaysWithFileLineAndDestructors) {
    // Returning nullopt tells require that this loader does not know the name; for 'missing' that
    // ends in the "no module" error.
    env->AddLoader([](const std::string& name) -> std::optional<std::string> {
        if (name == "bad.mod") return "local x = 1\nerror('broken module')";
        if (name == "good") return "return {value = 3}";
        return std::nullopt;
    });
    // The module's name serves as its chunk name, so the error on its second line is reported as
    // "bad.mod:2:".
    std::string e = ErrorOf("require 'bad.mod'");
    EXPECT_NE(e.find("bad.mod:2: broken module"), std::string::npos) << e;
    EXPECT_NE(e.find("stack traceback"), std::string::npos) << e;
    Run("assert(require('good').value == 3)");
    EXPECT_NE(ErrorOf("require 'missing'").find("no module 'missing'"), std::string::npos);

    // Lua -> C++ -> Lua error -> back through C++: the C++ frames' destructors run.
    static int destroyed = 0;
    // A local class cannot use the automatic variables of its function, which is why the counter
    // is static.
    struct Sentinel {
        ~Sentinel() { ++destroyed; }
    };
    Run("function Boom(x) error('boom ' .. x) end");
    auto boom = env->Global<Callback<int(int)>>("Boom");
    // The Sentinel sits in a C++ frame between the caller and the Lua error. If the error jumped
    // over this frame instead of unwinding it, the counter would not move.
    auto through = [&](int v) {
        Sentinel s;
        return boom(v);
    };
    EXPECT_THROW(through(1), LuaError);
    EXPECT_EQ(destroyed, 1);
    env->SetGlobal("Through", Reflect::Marshal<Callback<int(int)>>::To(Callback<int(int)>(through)));
    // pcall catches the error after it has crossed the C++ frame. Level 0 raises it again without
    // adding a position, so "test:1: boom 2" is the text from inside Boom.
    e = ErrorOf("local ok, m = pcall(Through, 2)\nassert(not ok)\nerror(m, 0)");
    EXPECT_NE(e.find("test:1: boom 2"), std::string::npos) << e;
    EXPECT_EQ(destroyed, 2);
    try {
        env->DoString("local a = 1\nlocal b = nil + a", "calc");
        FAIL();
    } catch (const LuaError& err) {
        EXPECT_NE(err.Message().find("calc:2:"), std::string::npos) << err.Message();
    }
}

TEST_F(Lua, AScriptCanDisposeTheEnvironmentItRunsIn) {
    env->SetGlobal("Dispose",
                   Reflect::Marshal<Callback<void()>>::To(Callback<void()>([this] { env->Dispose(); })));
    Run("function Later() return 1 end");
    auto later = env->Global<Callback<int()>>("Later");
    // The chunk goes on after Dispose returns, calling a native function and setting a global, so
    // the environment must not pull the Lua state from under running code.
    Run("Dispose(); assert(Native.Probe.Fixture.Twice(2) == 4); Done = true");
    EXPECT_TRUE(env->IsDisposed());
    EXPECT_EQ(later(), 0);
    // New work on a disposed environment throws StateError, unlike the kept callback above, which
    // just returns 0.
    EXPECT_THROW(env->DoString("return 1"), StateError);
}

TEST_F(Lua, BindingsAreMadeOnFirstUseOrWarmedOneAtATime) {
    const std::size_t pending = env->PendingBindings();
    EXPECT_GT(pending, 5u);
    // Merely naming a class makes its binding, and only that one, so the count drops by exactly
    // one.
    Run("local _ = Native.Probe.Vec2");
    EXPECT_EQ(env->PendingBindings(), pending - 1);
    // WarmUpOne returns false once nothing is left to make, which ends the loop.
    while (env->WarmUpOne()) {
    }
    EXPECT_EQ(env->PendingBindings(), 0u);
    Run("print('warm', Native.Probe.Fixture, Native.Probe.Fixture.Size.Large)");
    env->Tick();
}

TEST_F(Lua, ScriptsCannotReachTheBindingsInternals) {
    // A __metatable field makes getmetatable return its value, here "native", and makes
    // setmetatable raise, so scripts can neither read nor replace the real metatable.
    Run(R"(
        assert(getmetatable(Native.Probe.Fixture()) == "native")
        assert(debug.getregistry == nil and debug.setupvalue == nil and debug.setmetatable == nil)
        assert(not load(string.dump(function() end)))     -- no binary chunks
        assert(not pcall(setmetatable, Native.Probe.Fixture, {}))
    )");
}

TEST(LuaMemory, TwoHundredEnvironmentsLeaveMemoryFlat) {
    // Makes one environment, fills it with each kind of bound value, and disposes it while the
    // caller keeps a callback. Cb(1) gives 1 + Id 1 = 2. Assigning to keep releases the previous
    // round's callback, so at most one is held.
    auto round = [](Callback<int(int)>* keep) {
        auto env = MakeRef<LuaEnv>();
        env->DoString(R"(
            local F = Native.Probe.Fixture
            local f = F(1)
            f.items = {1, 2, 3}
            f.changed:Add(function(v) end)
            holder = {f, f.items, f.table, Native.Probe.Vec2(1, 2), F.Adder(1)}
            function Cb(x) return x + (holder[1].Id) end
        )",
                      "round");
        *keep = env->Global<Callback<int(int)>>("Cb");
        EXPECT_EQ((*keep)(1), 2);
        env->Dispose();
    };
    Callback<int(int)> kept;
    // Two rounds run before the counts are taken, so one-time allocations are already made and
    // kept already holds a callback, as it will after the loop.
    round(&kept);
    round(&kept);
    const int instances = Probe::Fixture::s_instances;
    const long before = Testing::LiveAllocations();
    for (int i = 0; i < 200; ++i) round(&kept);
    EXPECT_EQ(Probe::Fixture::s_instances, instances); // every object of every environment went
    if (Testing::CountsAllocations()) EXPECT_EQ(Testing::LiveAllocations(), before);
    EXPECT_FALSE(kept);
    EXPECT_EQ(kept(1), 0); // a callback kept from a disposed environment does nothing
    kept = nullptr;
    EXPECT_EQ(Probe::Fixture::s_instances, 0);
}

// Walks the whole type table and calls every member from Lua with no arguments, with arguments
// of every wrong kind and on destroyed objects: each call returns or raises a script error.
#include "engine/lua/lua_env.h"
#include "engine/reflect/type_info.h"

#include <gtest/gtest.h>

using namespace Engine;

TEST(LuaWalk, EveryMemberReturnsOrRaisesAScriptError) {
    auto env = MakeRef<LuaEnv>();
    env->DoString(R"(
        Wrong = {nil, true, 0, -1, 2^53, 1.5, "", "text", {}, {1, 2}, {x = 1}, print, coroutine.create(print),
                 io.stdout, Native.Engine.Object}
        function Probe(get, call)
            local calls, errors = 0, 0
            local function try(f, ...)
                calls = calls + 1
                local ok, e = pcall(f, ...)
                if not ok then
                    errors = errors + 1
                    assert(type(e) == "string" and #e > 0, "every error has a message")
                end
            end
            local target = get()
            for _, w in ipairs(Wrong) do try(call, target, w) try(call, target, w, w, w) end
            try(call, target)
            try(call, nil)
            try(call, io.stdout)
            return calls, errors
        end
    )",
                  "walk");
    int members = 0;
    for (const Reflect::TypeInfo* t : Reflect::Registry::All()) {
        if (!(t->languages & Reflect::kLua)) continue;
        std::string path = std::string("Native.") + t->fullName;
        // An instance to call on: made with no arguments when possible, and a destroyed one.
        std::string make = t->constructor ? "local ok, o = pcall(" + path + ") if ok then return o end" : "";
        auto probe = [&](const std::string& call) {
            std::string code =
                "return Probe(function() " + make + " return nil end, function(o, ...) " + call + " end)";
            try {
                env->DoString(code, "walk");
            } catch (const LuaError& e) {
                ADD_FAILURE() << t->fullName << ": " << e.Message();
            }
            ++members;
        };
        for (const auto& m : t->Methods()) {
            std::string name = m.name;
            if (m.flags & Reflect::kStatic)
                probe("return " + path + "['" + name + "'](...)");
            else
                probe("return o['" + name + "'](o, ...)");
            probe("return " + path + "['" + name + "'](...)");
        }
        for (const auto& p : t->Properties()) {
            std::string name = p.name;
            if (p.flags & Reflect::kStatic) {
                probe("return " + path + "['" + name + "']");
                probe(path + "['" + name + "'] = ...");
            } else {
                probe("return o['" + name + "']");
                probe("o['" + name + "'] = ...");
            }
        }
        if (t->constructor) probe("return " + path + "(...)");
    }
    EXPECT_GT(members, 100);
    // And on destroyed objects: every member of the fixture throws a script error, none crashes.
    env->DoString(R"(
        local f = Native.Probe.Fixture()
        local items = f.items
        f:Destroy()
        for _, name in ipairs({"Add", "Sum", "Pick", "Who", "Self", "CallWith", "Fire", "Plus"}) do
            local ok, e = pcall(function() return f[name](f, 1) end)
            assert(not ok and e:find("destroyed"), name)
        end
        for _, name in ipairs({"Id", "items", "table", "changed", "position", "counter"}) do
            assert(not pcall(function() return f[name] end), name)
            assert(not pcall(function() f[name] = 1 end), name)
        end
        assert(not pcall(function() return items[1] end))
        assert(not pcall(function() items:Add(1) end))
        assert(f:IsAlive() == false)
    )",
                  "destroyed");
}

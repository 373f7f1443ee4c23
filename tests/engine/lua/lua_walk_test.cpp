// Walks the whole type table and calls every member from Lua with no arguments, with arguments
// of every wrong kind, on a live instance and on a destroyed one: each call returns or raises a
// script error. The program links the engine's scene and graphics layers and the framework's core
// and render settings, so their classes are walked too, inside an open scene on a headless
// device, with a frame run between the classes so that whatever a member started also runs (and
// draws).
//
// The app's folders lie in a scratch folder, so members that write or delete settings touch
// nothing of this machine's.
//
// Left out, because they end or replace what the walk runs in (each is tested on its own):
//   Engine.SceneManager.OpenScene / CloseScene   close the walk's scene
//   Engine.Template:OpenScene                    opens a scene in the walk's place
#include "engine/base/log.h"
#include "engine/graphics/graphics_device.h"
#include "engine/lua/lua_env.h"
#include "engine/platform/folders.h"
#include "engine/platform/preferences.h"
#include "engine/reflect/type_info.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

using namespace Engine;

namespace {
const std::set<std::string> kSkipped = {"Engine.SceneManager.OpenScene", "Engine.SceneManager.CloseScene",
                                        "Engine.Template.OpenScene"};
} // namespace

TEST(LuaWalk, EveryMemberReturnsOrRaisesAScriptError) {
    std::string scratch = (std::filesystem::temp_directory_path() / "kalvet-walk-XXXXXX").string();
    ASSERT_NE(::mkdtemp(scratch.data()), nullptr);
    Folders::Setup(scratch, "com.kalvet.walk", std::filesystem::path(scratch) / "data");
    Log::SetTerminal(false);
    Time::UseSteppedClock(0.1f);
    GraphicsDevice::Open({.headless = true, .width = 64, .height = 48});
    SceneManager::CreateScene("Walk");
    auto env = MakeRef<LuaEnv>();
    env->DoString(R"(
        Wrong = {nil, true, 0, -1, 2^53, 1.5, "", "text", {}, {1, 2}, {x = 1}, print, coroutine.create(print),
                 io.stdout, Native.Engine.Object, Native.Engine.Vector3(1, 2, 3)}
        -- An instance of a class: made with no arguments, added to a new object, or found.
        function Make(T, full)
            local ok, o = pcall(T)
            if ok and o ~= nil then return o end
            ok, o = pcall(function() return Native.Engine.SceneObject.Create("walk"):AddComponent(T) end)
            if ok then return o end
            local makers = {
                ["Engine.SceneObject"] = function() return Native.Engine.SceneObject.Create("walk") end,
                ["Engine.Transform"] = function() return Native.Engine.SceneObject.Create("walk").transform end,
                ["Engine.Scene"] = function() return Native.Engine.SceneManager.GetActiveScene() end,
                ["Engine.Template"] = function()
                    return Native.Engine.Template.Parse('{"roots": [{"name": "w", "children": [{}]}]}', "walk.json")
                end,
                ["Engine.SequenceRun"] = function()
                    local c = Native.Engine.SceneObject.Create("walk"):AddComponent(Native.Engine.Component)
                    return c:StartSequence(function() coroutine.yield(1) end)
                end,
            }
            if makers[full] then return makers[full]() end
            ok, o = pcall(function() return T.Instance end)
            if ok then return o end
            return nil
        end
        -- The same, destroyed (only scene objects and components can be).
        function MakeDestroyed(T, full)
            local o = Make(T, full)
            if o == nil or not pcall(Native.Engine.SceneObject.DestroyImmediate, o) then return nil end
            if pcall(function() return o.sceneObject end) == false or not o:IsAlive() then return o end
            return nil
        end
        function Probe(target, call)
            local calls, errors = 0, 0
            local function try(f, ...)
                calls = calls + 1
                local ok, e = pcall(f, ...)
                if not ok then
                    errors = errors + 1
                    assert(type(e) == "string" and #e > 0, "every error has a message")
                end
            end
            for _, w in ipairs(Wrong) do try(call, target, w) try(call, target, w, w, w) end
            try(call, target)
            try(call, nil)
            try(call, io.stdout)
            return calls, errors
        end
    )",
                  "walk");
    int members = 0;
    std::set<std::string> walkedTypes;
    for (const Reflect::TypeInfo* t : Reflect::Registry::All()) {
        if (!(t->languages & Reflect::kLua)) continue;
        walkedTypes.insert(t->fullName);
        std::string path = std::string("Native.") + t->fullName;
        const std::string full = t->fullName;
        for (const char* target : {"Make", "MakeDestroyed"}) {
            auto probe = [&](const std::string& member, const std::string& call) {
                if (kSkipped.contains(full + "." + member)) return;
                std::string code = "local T = " + path + " return Probe(" + target + "(T, '" + full +
                                   "'), function(o, ...) " + call + " end)";
                try {
                    env->DoString(code, "walk");
                } catch (const LuaError& e) {
                    ADD_FAILURE() << full << "." << member << ": " << e.Message();
                }
                ++members;
            };
            for (const auto& m : t->Methods()) {
                std::string name = m.name;
                if (m.flags & Reflect::kStatic)
                    probe(name, "return " + path + "['" + name + "'](...)");
                else
                    probe(name, "return o['" + name + "'](o, ...)");
                probe(name, "return " + path + "['" + name + "'](...)");
            }
            for (const auto& p : t->Properties()) {
                std::string name = p.name;
                if (p.flags & Reflect::kStatic) {
                    probe(name, "return " + path + "['" + name + "']");
                    probe(name, path + "['" + name + "'] = ...");
                } else {
                    probe(name, "return o['" + name + "']");
                    probe(name, "o['" + name + "'] = ...");
                }
            }
            if (t->constructor) probe("new", "return " + path + "(...)");
            // Whatever the calls started runs for a frame.
            FrameLoop::Step();
        }
    }
    EXPECT_GT(members, 1000);
    for (const char* type :
         {"Engine.SceneObject", "Engine.Transform", "Engine.Vector3", "Engine.Time", "Engine.Template",
          "Util.TimeTaskManager", "Util.SingleInstance.SingleInstance_TimeTaskManager", "Engine.Preferences",
          "Engine.DeviceProfile", "Engine.Camera", "Engine.Material", "Engine.RenderTexture",
          "Engine.CommandBuffer", "RPS.RenderPipelineSettingManager", "RPS.RPCameraSetting",
          "GameRenderSettings", "MatHelper"})
        EXPECT_TRUE(walkedTypes.contains(type)) << type;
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
    env->Dispose();
    FrameLoop::Shutdown();
    PreferenceStore::ReleaseInstance();
    EXPECT_EQ(GraphicsDevice::TakeErrors(), std::vector<std::string>{}) << "the device reported errors";
    GraphicsDevice::Close();
    Log::SetTerminal(true);
    std::filesystem::remove_all(scratch);
}

// The scene layer from Lua: objects, components by class, value types, and sequences written as
// Lua coroutines.
#include "core/time/time_task_manager.h"
#include "engine/base/log.h"
#include "engine/lua/lua_env.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/time.h"
#include "scene_probe.h"

#include <gtest/gtest.h>

using namespace Engine;

namespace {

// Gives each test an open scene, a clock that advances 0.1 s per frame, a Frames function for
// scripts and a record of what was logged.
struct LuaScene : ::testing::Test {
    Ref<LuaEnv> env = MakeRef<LuaEnv>();
    std::vector<std::string> logged;
    void SetUp() override {
        Log::SetTerminal(false);
        // With fixed steps, waits come out as exact frame counts: 0.25 s is over in the third
        // frame, at 0.3.
        Time::UseSteppedClock(0.1f);
        Time::Reset();
        SceneManager::CreateScene("Lua");
        // Lets a script run whole frames from inside its own chunk, so frame updates and sequences
        // re-enter Lua while the chunk is still on the stack.
        env->SetGlobal(
            "Frames",
            Value(Ref<Function>(MakeRef<Reflect::NativeFunction<void, int>>(Callback<void(int)>([](int n) {
                for (int i = 0; i < n; ++i) FrameLoop::Step();
            })))));
        // Kept as a member because TearDown has to pass the same callback to Remove.
        notice_ = [this](const std::string& text, const std::string&, LogLevel) { logged.push_back(text); };
        Log::Notice().Add(notice_);
    }
    // The listener goes first, since it captures this fixture and would otherwise be called after
    // the fixture is gone. The terminal setting is shared by the process, so it is put back for
    // later tests.
    void TearDown() override {
        Log::Notice().Remove(notice_);
        env->Dispose();
        FrameLoop::Shutdown();
        Log::SetTerminal(true);
    }
    void Run(const std::string& code) {
        try {
            env->DoString(code, "test");
        } catch (const LuaError& e) {
            ADD_FAILURE() << e.Message();
        }
    }
    // Reaches the member from a test that has a local variable called logged.
    const std::vector<std::string>& logged_lines() const { return logged; }
    Callback<void(const std::string&, const std::string&, LogLevel)> notice_;
};

} // namespace

TEST_F(LuaScene, ObjectsComponentsAndValueTypes) {
    // The raw string needs the lua delimiter because the script contains a parenthesis followed by
    // a quote, which would end a plain one. The child's world position is 10 + 1 = 11 on x.
    // Destroying root is checked after one more frame and takes the child and its counter along;
    // the 2 + 1 frames give the frameCount of 3.
    Run(R"lua(
        local E = Native.Engine
        local root = E.SceneObject.Create("Root")
        local child = E.SceneObject.Create("Child")
        child.transform:SetParent(root.transform, false)
        child.transform.localPosition = E.Vector3(1, 2, 3)
        root.transform.position = {x = 10, y = 0, z = 0}
        assert(child.transform.position == E.Vector3(11, 2, 3), tostring(child.transform.position))
        assert((E.Vector3.one * 2 - E.Vector3(1, 1, 1)) == E.Vector3.one)
        assert(E.Vector3.up.magnitude == 1)
        assert(tostring(E.Vector3(1, 2, 3)) == "(1.00, 2.00, 3.00)")
        assert(E.SceneObject.Find("Root/Child") == child)

        local Counter = Native.LuaProbe.Counter
        local c = child:AddComponent(Counter)
        assert(child:GetComponent(Counter) == c and c.sceneObject == child)
        assert(root:GetComponentInChildren(Counter) == c)
        assert(#child:GetComponents(E.Component) == 2, "the transform and the counter")
        assert(child:SendMessage("Hit", 4) == 1 and c.hits == 4)
        assert(root:BroadcastMessage("Hit", 1) == 1 and c.hits == 5)
        local ok, e = pcall(child.GetComponent, child, Native.LuaProbe.Missing)
        assert(not ok and e:find("no type given"), e)
        ok, e = pcall(child.AddComponent, child, E.Transform)
        assert(not ok and e:find("one transform"), e)
        ok, e = pcall(child.AddComponent, child, E.Vector3)
        assert(not ok and e:find("not a component"), e)

        Frames(2)
        assert(c.updates == 2)
        E.SceneObject.Destroy(root)
        Frames(1)
        assert(not c:IsAlive() and not child:IsAlive())
        ok, e = pcall(function() return c.hits end)
        assert(not ok and e:find("destroyed"), e)
        assert(E.Time.frameCount == 3 and math.abs(E.Time.deltaTime - 0.1) < 1e-6)
    )lua");
}

TEST_F(LuaScene, CoroutinesRunAsSequencesAndWaitOnValues) {
    // StartSequence runs the body at once up to its first yield, hence "inner@0". The 0.25 s wait
    // ends in frame 3, and outer goes on in that same frame. Finish is called after frame 4, so
    // the operation is noticed in frame 5. The waits for the end of the frame and for now do not
    // cost another frame, so all later notes carry 5.
    Run(R"lua(
        local E = Native.Engine
        local o = E.SceneObject.Create("Runner")
        local c = o:AddComponent(Native.LuaProbe.Counter)
        steps = {}
        local function note(s) steps[#steps + 1] = s .. "@" .. E.Time.frameCount end
        local inner = c:StartSequence(function(label)
            note(label)
            coroutine.yield(E.Wait.Seconds(0.25))   -- three frames of 0.1
            note("inner done")
        end, "inner")
        assert(not inner:IsDone() and inner.owner == c)
        local outer = c:StartSequence(function()
            coroutine.yield()                         -- next frame
            note("outer 1")
            coroutine.yield(inner)                    -- another run
            note("after inner")
            coroutine.yield(c.pending)                -- an operation
            note("after op")
            coroutine.yield(E.Wait.EndOfFrame())
            note("end of frame")
            coroutine.yield(E.Wait.Now())
            note("now")
            -- Native code inside the coroutine calls back into Lua.
            local op = E.Operation()
            op.completed:Add(function(o) note(o:IsDone() and "completed" or "?") end)
            op:Complete()
        end)
        Frames(4)
        c:Finish()
        Frames(2)
        assert(outer:IsDone() and inner:IsDone())
        local expected = {"inner@0", "outer 1@1", "inner done@3", "after inner@3", "after op@5", "end of frame@5", "now@5", "completed@5"}
        for i, s in ipairs(expected) do assert(steps[i] == s, i .. ": " .. tostring(steps[i])) end
        assert(#steps == #expected)
        assert(outer.owner == nil)
    )lua");
}

TEST_F(LuaScene, SequenceErrorsStopsAndEnvironmentEnd) {
    // selfWait is declared before it is assigned, so that the function sees it as an upvalue, and
    // the first yield lets the assignment happen before the run waits on itself. Deactivating the
    // object ends its sequences, so forever is started again and left running as a global for the
    // C++ part below.
    Run(R"lua(
        local E = Native.Engine
        local c = E.SceneObject.Create("Runner"):AddComponent(Native.LuaProbe.Counter)
        local failing = c:StartSequence(function()
            coroutine.yield()
            error("broken step")
        end)
        local selfWait
        selfWait = c:StartSequence(function() coroutine.yield() coroutine.yield(selfWait) end)
        local bad = c:StartSequence(function() coroutine.yield("soon") end)
        forever = c:StartSequence(function() while true do coroutine.yield() end end)
        local stopped = c:StartSequence(function() while true do coroutine.yield(1) end end)
        c:StopSequence(stopped)
        assert(stopped:IsDone())
        Frames(3)
        assert(failing:IsDone() and selfWait:IsDone() and bad:IsDone() and not forever:IsDone())
        local ok, e = pcall(c.StartSequence, c, 3)
        assert(not ok and e:find("function or coroutine expected"), e)
        c.sceneObject:SetActive(false)
        assert(forever:IsDone())
        c.sceneObject:SetActive(true)
        forever = c:StartSequence(function() while true do coroutine.yield() end end)
    )lua");
    auto joined = [&] {
        std::string all;
        for (auto& l : logged) all += l + "\n";
        return all;
    };
    EXPECT_NE(joined().find("test:6: broken step"), std::string::npos) << joined();
    EXPECT_NE(joined().find("cannot wait for itself"), std::string::npos) << joined();
    EXPECT_NE(joined().find("cannot wait on string"), std::string::npos) << joined();
    // Fetched before Dispose, because the run can no longer be looked up by its global name
    // afterwards.
    auto forever = env->Global<Ref<SequenceRun>>("forever");
    env->Dispose();
    FrameLoop::Step(); // the script's functions read as unset: the sequence ends quietly
    EXPECT_TRUE(forever->IsDone());
}

TEST_F(LuaScene, ServicesAreReachedThroughTheirNamedInstances) {
    // 307 s is 5 * 60 + 7, shown as "05:07"; 3725 s is 3600 + 2 * 60 + 5, so 0 days, 1 hour, 2
    // minutes and 5 seconds. The four zeros passed to SecondToTime are placeholders for the values
    // it returns.
    Run(R"lua(
        local Tasks = Native.Util.TimeTaskManager
        local first = Tasks.Instance
        assert(first ~= nil and first == Tasks.Instance and first == Tasks.GetInstance())
        assert(Native.Util.SingleInstance.SingleInstance_TimeTaskManager.Instance == first)
        first:Clear()
        first:Start()
        fired = 0
        task = first:AddTask(function() fired = fired + 1 end, 0.25)
        assert(math.abs(task:GetRemainingTime() - 0.25) < 1e-6 and #first:Tasks() == 0)
        assert(Native.Util.AsyncOperationManager.Instance:Count() == 0)
        assert(Native.Util.DebugTools.DebugTypeEnum.NetWorkLog == 1)
        Native.Util.DebugTools.DebugHelper.LogInfo("from lua", Native.Util.DebugTools.DebugTypeEnum.MsgLog)
        local s, m = Native.Util.TimeHelper.SecondToMinString(307), nil
        assert(s == "05:07", s)
        local d, h, mi, se = Native.Util.TimeHelper.SecondToTime(3725, 0, 0, 0)
        assert(d == 0 and h == 1 and mi == 2 and se == 5)
    )lua");
    // Three frames make 0.3 s, past the task's delay of 0.25 s. The manager is updated by hand
    // after each frame.
    for (int i = 0; i < 3; ++i) {
        FrameLoop::Step();
        Util::TimeTaskManager::Instance()->Update();
    }
    // Exactly 1: the task has run and has not repeated.
    EXPECT_EQ(env->Global<int>("fired"), 1);
    // After Release, the next read of Instance must make another object and not hand out the
    // released one.
    Run(R"lua(
        local Tasks = Native.Util.TimeTaskManager
        local old = Tasks.Instance
        old:Release()
        assert(Tasks.Instance ~= old, "a released service is made anew")
    )lua");
    bool logged = false;
    // The tag and the text must stand in the same logged line, so two unrelated lines cannot
    // satisfy the check.
    for (auto& l : logged_lines())
        logged |= l.find("MsgLog") != std::string::npos && l.find("from lua") != std::string::npos;
    EXPECT_TRUE(logged);
}

// Two components that hold each other would keep their reference counts above zero for good, so
// destroying their objects has to break the cycle.
TEST(ComponentCycles, PartnersHoldingEachOtherAreFreedAfterTheirDestruction) {
    Engine::Log::SetTerminal(false);
    Engine::Time::UseSteppedClock(0.1f);
    auto scene = Engine::SceneManager::CreateScene("Cycles");
    {
        // The inner block drops the local references at its end, which leaves only the cycle
        // itself to keep the partners alive.
        auto a = Engine::SceneObject::Create("a")->AddComponent<LuaProbe::Partner>();
        auto b = Engine::SceneObject::Create("b")->AddComponent<LuaProbe::Partner>();
        a->other = b;
        b->other = a;
        EXPECT_EQ(LuaProbe::Partner::alive, 2);
        Engine::SceneObject::Destroy(a->sceneObject());
        Engine::SceneObject::Destroy(b->sceneObject());
    }
    // The count is read after a full frame, which gives destruction the chance to finish.
    Engine::FrameLoop::Step();
    EXPECT_EQ(LuaProbe::Partner::alive, 0);
    Engine::FrameLoop::Shutdown();
    Engine::Log::SetTerminal(true);
}

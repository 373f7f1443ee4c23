// AnimationControl driven from Lua in the packed game: clip stores answer lengths and state
// names, cross-fades only go to clips of the running controller, an override controller swaps in
// by name and back, clip events reach the listener, and a destroyed control lets its bundle go.
#include "game_fixture.h"

#include "engine/animation/animator.h"
#include "story/character/animation_control.h"

using Engine::Value;

namespace {

// The script works by frame number and leaves its findings in the global results table, which the
// test reads through LuaResult. Frame 3 reads the walk and swaps in HeroClub, twice in a row to
// show that a repeat does no harm. Frame 6 reads the cross-fade and resets, frame 7 reads the odd
// state and swaps again, and frame 8 destroys the hero. Each group is read some frames after the
// call that caused it, so that the animator has moved on in between.
const char* kLuaMain = R"(
local RH = Native.Util.Resource.ResourceHelper
local E = Native.Engine
results = { frame = 0, events = {} }
local hero, ac, base

function Start()
    hero = E.SceneObject.Create("Hero")
    E.SceneObject.Create("Leg").transform:SetParent(hero.transform, false)
    base = RH.UnSafeLoadAOC("HeroBase")
    local animator = hero:AddComponent(E.Animator)
    animator.runtimeAnimatorController = base.obj
    ac = hero:AddComponent(Native.AnimationControl)
    ac:SetListener(function(name) table.insert(results.events, name) end)
    results.walk = ac:GetClipTime("Walk")
    results.nope = ac:GetClipTime("Nope")
    results.noClip = ac:GetClip("Nope") == nil
    ac:CrossPlay("Nope", 0.1, 3)
    results.speedAfterNope = animator.speed
    ac:Play("Walk", 1)
    -- The character classes are bound too: a bare character answers -1 for a clip length.
    local bare = E.SceneObject.Create("Bare"):AddComponent(Native.AssembledCharacter)
    results.bareLength = bare:GetClipLength("Walk")
    results.layerKept = (function() bare:ChangeLayerByIndex(bare.sceneObject, 40); return bare.sceneObject.layer end)()
    results.started = true
end

function Update()
    if not results.started then return end
    results.frame = results.frame + 1
    local f = results.frame
    if f == 3 then
        results.steps = #results.events
        results.isWalk = ac:IsState("Walk")
        results.stateName = ac:GetCurClipStateName()
        ac:ChangeAnimator("HeroClub")
        ac:ChangeAnimator("HeroClub")
        results.run = ac:GetClipTime("Run")
        ac:CrossPlay("Idle", 0.1, 2)
        results.speedAfterRun = hero:GetComponent(E.Animator).speed
    elseif f == 6 then
        results.runName = ac:GetCurClipStateName()
        ac:ResetAnimatorStroage()
        results.runAfterReset = ac:GetClipTime("Run")
        results.walkAfterReset = ac:GetClipTime("Walk")
        ac:PlayAnimationAtTime("Odd", 0.5, 1)
    elseif f == 7 then
        local s = ac:GetCurClipState()
        results.oddName = s.m_clipName
        results.oddTime = s.m_time
        ac:ChangeAnimator("HeroClub")
    elseif f == 8 then
        E.SceneObject.Destroy(hero)
        base:Release()
        results.gone = true
    end
end
)";

// Adds nothing to GameTest; it gives these tests a suite name of their own.
class AnimationControlTest : public GameTest {};

} // namespace

TEST_F(AnimationControlTest, LuaPlaysSwapsAndReleasesThroughTheControl) {
    // Each key time takes three values, so two times need six. All are zero here, so Idle holds
    // the leg still.
    Write("assets/characters/Idle.clip.json", R"({"loop": true, "length": 1,
        "bones": [{"path": "Leg", "property": 0, "times": [0, 1], "values": [0, 0, 0, 0, 0, 0]}]})");
    // The event lies 0.05 s into the loop, early enough for the walk to pass it before the script
    // counts events in frame 3.
    Write("assets/characters/Walk.clip.json", R"({"loop": true, "length": 1,
        "bones": [{"path": "Leg", "property": 0, "times": [0, 1], "values": [0, 0, 0, 1, 0, 0]}],
        "events": [{"time": 0.05, "functionName": "OnAnimationEvent", "stringParameter": "step"}]})");
    // Two seconds long where Walk has one, so a clip length tells which controller's clips are
    // being looked up.
    Write("assets/characters/Run.clip.json", R"({"loop": true, "length": 2,
        "bones": [{"path": "Leg", "property": 0, "times": [0, 2], "values": [0, 0, 0, 4, 0, 0]}]})");
    Write("assets/characters/Wave.clip.json", R"({"length": 0.5,
        "bones": [{"path": "Leg", "property": 0, "times": [0], "values": [9, 9, 9]}]})");
    // The state Odd plays the clip Wave. Its name matches no clip on purpose: looking up a clip
    // name from that state has to come back empty.
    Write("assets/characters/HeroController.asset.json", R"({"$type": "Engine.AnimatorController",
        "layers": [{"name": "Base", "defaultState": "Idle",
                    "states": [{"name": "Idle", "clip": {"$asset": "Idle"}},
                               {"name": "Walk", "clip": {"$asset": "Walk"}},
                               {"name": "Odd", "clip": {"$asset": "Wave"}}]}]})");
    // Overrides nothing, so it offers the controller's own clips. The script starts with it, and
    // the reset has to lead back to it.
    Write("assets/characters/HeroBase.asset.json", R"({"$type": "Engine.AnimatorOverrideController",
        "runtimeController": {"$asset": "HeroController"}})");
    // The club's moves: the walk state runs.
    Write("assets/characters/HeroClub.asset.json", R"({"$type": "Engine.AnimatorOverrideController",
        "runtimeController": {"$asset": "HeroController"},
        "overrides": [{"original": "Walk", "clip": {"$asset": "Run"}}]})");
    Write("assets/lua/LuaMain.lua", kLuaMain);
    // The assets and the script have to be written before this, since the game loads them from
    // what is packed here.
    Play();
    // started is the last thing that Start sets, so all of its other results exist by then. A
    // script error on the way stops the test here instead of failing every later check.
    ASSERT_TRUE(StepUntil([] { return !LuaResult("started").IsNone(); })) << "the script started";
    EXPECT_FLOAT_EQ(static_cast<float>(LuaResult("walk").AsFloat()), 1.0f);
    // An unknown clip answers -1, which no real length can be.
    EXPECT_FLOAT_EQ(static_cast<float>(LuaResult("nope").AsFloat()), -1.0f);
    EXPECT_TRUE(LuaResult("noClip").AsBool());
    EXPECT_FLOAT_EQ(static_cast<float>(LuaResult("bareLength").AsFloat()), -1.0f);
    // Layer 40 lies outside 0 to 31, so the object keeps layer 0.
    EXPECT_EQ(LuaResult("layerKept").AsInt(), 0);
    // The script asked for speed 3 along with the missing clip; had any part of the call gone
    // through, the speed would not be 1.
    EXPECT_FLOAT_EQ(static_cast<float>(LuaResult("speedAfterNope").AsFloat()), 1.0f)
        << "a cross-fade to a clip the controller lacks changes nothing";

    // This is the last value written in frame 3, so the other results of that frame are ready as
    // well.
    ASSERT_TRUE(StepUntil([] { return !LuaResult("speedAfterRun").IsNone(); }));
    EXPECT_TRUE(LuaResult("isWalk").AsBool());
    EXPECT_EQ(LuaResult("stateName").AsString(), "Walk");
    EXPECT_FLOAT_EQ(static_cast<float>(LuaResult("run").AsFloat()), 2.0f) << "the override's clip store";
    // Idle exists under HeroClub, so this cross-fade is accepted and its speed of 2 reaches the
    // animator, unlike the one to Nope.
    EXPECT_FLOAT_EQ(static_cast<float>(LuaResult("speedAfterRun").AsFloat()), 2.0f);

    // Set in frame 7, so the results of frame 6, from before and after the reset, can be read too.
    ASSERT_TRUE(StepUntil([] { return !LuaResult("oddName").IsNone(); }));
    EXPECT_EQ(LuaResult("runName").AsString(), "Idle")
        << "the swap restarted the machine; the cross-fade went on";
    // The reset undoes the swap in the clip lookup: Run is unknown again and Walk is back with its
    // own length.
    EXPECT_FLOAT_EQ(static_cast<float>(LuaResult("runAfterReset").AsFloat()), -1.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(LuaResult("walkAfterReset").AsFloat()), 1.0f);
    EXPECT_EQ(LuaResult("oddName").AsString(), "") << "a state named like no clip";
    // The state was started at 0.5 and read one frame later, so its time may have moved on but not
    // back.
    EXPECT_GE(LuaResult("oddTime").AsFloat(), 0.5);

    // The count was taken in frame 3, before the first swap, so the events can only come from the
    // walk.
    EXPECT_GE(LuaResult("steps").AsInt(), 1) << "the walk's clip event reached the listener";

    // The control held the club's override when its character went: its bundle unloads.
    ASSERT_TRUE(StepUntil([] { return !LuaResult("gone").IsNone(); }));
    // The script released only its own base handle. The hold that came with the last
    // ChangeAnimator is the control's to give up when it is destroyed. Unloading may take some
    // frames, so up to 60 are allowed.
    ASSERT_TRUE(StepUntil(
        [] {
            // A single loaded bundle with "characters" in its name is enough to keep waiting.
            for (auto& b : Engine::Bundle::GetAllLoadedBundles())
                if (b->name().find("characters") != std::string::npos) return false;
            return true;
        },
        60))
        << "the characters' bundle unloads";
}

namespace {

// The callbacks are set before the animator gets its controller, so the entry into the default
// state is heard as well. An entry is noted as state name plus layer, such as "Walk0", and "?"
// would betray a state that is neither of the two. The cross-fade of 0.2 s starts in frame 3 and
// is over well before frame 12, where the lists are joined to text and the hero goes.
const char* kListenerMain = R"(
local E = Native.Engine
results = { frame = 0, entered = {}, exited = {} }
local hero, ac, base

function Start()
    hero = E.SceneObject.Create("Hero")
    E.SceneObject.Create("Leg").transform:SetParent(hero.transform, false)
    local animator = hero:AddComponent(E.Animator)
    local listener = hero:AddComponent(Native.AnimatorListener)
    listener.OnStateEnter = function(a, info, layer)
        table.insert(results.entered, (info:IsName("Walk") and "Walk" or info:IsName("Idle") and "Idle" or "?") .. layer)
        results.sameAnimator = rawequal(a, animator)
    end
    listener.OnStateExit = function(a, info, layer)
        table.insert(results.exited, info:IsName("Walk") and "Walk" or info:IsName("Idle") and "Idle" or "?")
    end
    base = Native.Util.Resource.ResourceHelper.UnSafeLoadAOC("HeroBase")
    animator.runtimeAnimatorController = base.obj
    ac = hero:AddComponent(Native.AnimationControl)
    results.started = true
end

function Update()
    if not results.started then return end
    results.frame = results.frame + 1
    if results.frame == 3 then ac:CrossPlay("Walk", 0.2)
    elseif results.frame == 12 then
        results.enteredCount = #results.entered
        results.enteredList = table.concat(results.entered, ",")
        results.exitedList = table.concat(results.exited, ",")
        E.SceneObject.Destroy(hero)
        base:Release()
        results.gone = true
    end
end
)";

// A suite name of its own on the same fixture.
class AnimatorListenerTest : public GameTest {};

} // namespace

TEST_F(AnimatorListenerTest, LuaHearsTheStatesThatItsAnimatorEntersAndLeaves) {
    Write("assets/characters/Idle.clip.json", R"({"loop": true, "length": 1,
        "bones": [{"path": "Leg", "property": 0, "times": [0, 1], "values": [0, 0, 0, 0, 0, 0]}]})");
    // This walk has no clip events, since only entering and leaving states matters here.
    Write("assets/characters/Walk.clip.json", R"({"loop": true, "length": 1,
        "bones": [{"path": "Leg", "property": 0, "times": [0, 1], "values": [0, 0, 0, 1, 0, 0]}]})");
    // Both states list the same behaviours, so the entry into either one and the exit from Idle
    // can be reported.
    Write("assets/characters/HeroController.asset.json", R"({"$type": "Engine.AnimatorController",
        "layers": [{"name": "Base", "defaultState": "Idle",
                    "states": [{"name": "Idle", "clip": {"$asset": "Idle"},
                                "behaviours": ["AnimatorListener_State", "AnimatorStateMachine"]},
                               {"name": "Walk", "clip": {"$asset": "Walk"},
                                "behaviours": ["AnimatorListener_State", "AnimatorStateMachine"]}]}]})");
    Write("assets/characters/HeroBase.asset.json", R"({"$type": "Engine.AnimatorOverrideController",
        "runtimeController": {"$asset": "HeroController"}})");
    Write("assets/lua/LuaMain.lua", kListenerMain);
    Play();
    // gone is set after the joined lists, so they are complete once it appears.
    ASSERT_TRUE(StepUntil([] { return !LuaResult("gone").IsNone(); })) << "the script ran";
    // The whole text is compared, so a wrong order or a repeated entry during the cross-fade fails
    // as well.
    EXPECT_EQ(LuaResult("enteredList").AsString(), "Idle0,Walk0") << "each state's entry, on layer 0";
    // Walk is missing because the list was joined before the hero was destroyed.
    EXPECT_EQ(LuaResult("exitedList").AsString(), "Idle") << "the cross-fade left Idle";
    // rawequal demands the very same Lua object, so a second wrapper around the same animator
    // would not pass.
    EXPECT_TRUE(LuaResult("sameAnimator").AsBool());
    ASSERT_TRUE(StepUntil(
        [] {
            for (auto& b : Engine::Bundle::GetAllLoadedBundles())
                if (b->name().find("characters") != std::string::npos) return false;
            return true;
        },
        60))
        << "nothing holds the bundle once the character is gone";
}

// Override clip data from the packed game, driven from Lua: the running state resolves to its clip
// pair, states answer by name and code, paired names fold their case, a missing asset is not
// cached, and an asset whose packs repeat a code lets its handle go and answers none from then on.
#include "game_fixture.h"

#include "engine/animation/animator.h"
#include "story/character/animator_override_clip_data.h"

#include <fmt/format.h>

using Util::Resource::AnimatorOverrideClipManager;

namespace {

// Drives the clip-data manager from a Lua script inside the packed game and checks from C++ what
// the script recorded. In the first test Start fills a results table and Update adds the answers
// that need a running animator, while C++ steps frames until a key appears and then reads it. The
// second test calls the data class directly and then waits for its bundle to unload. Assets and
// script have to be written before Play, and the manager's static cache has to be forgotten after
// each test.
const char* kLuaMain = R"(
local E = Native.Engine
local M = Native.Util.Resource.AnimatorOverrideClipManager
results = { frame = 0 }
local hero, data

function Start()
    hero = E.SceneObject.Create("Hero")
    E.SceneObject.Create("Leg").transform:SetParent(hero.transform, false)
    local base = Native.Util.Resource.ResourceHelper.UnSafeLoadAOC("HeroBase")
    local animator = hero:AddComponent(E.Animator)
    animator.runtimeAnimatorController = base.obj
    local ok
    ok, data = M.GetData("HeroClips")
    results.ok = ok
    results.path = data:GetPath()
    local again
    ok, again = M.GetData("HeroClips")
    results.cached = rawequal(again, data)
    results.twin = data:GetState("Twin").m_code
    results.byCode = data:GetState(7).m_clipName
    results.noState = data:GetState("Nope") == nil
    local keys = 0
    for k, v in pairs(data:GetClipDic()) do keys = keys + 1; results["key_" .. k] = v end
    results.keys = keys
    results.missing = M.FindData("Missing") == nil
    local empty = Native.AnimatorOverrideClipGameData()
    results.emptyFirst = empty:Init("")
    results.emptyThen = empty:Init("HeroClips")
    results.emptyState = empty:GetState("Walk") == nil
    results.broken = select(2, pcall(M.GetData, "Broken"))
    results.started = true
end

function Update()
    if not results.started then return end
    results.frame = results.frame + 1
    if results.frame == 2 then
        local info = hero:GetComponent(E.Animator):GetCurrentAnimatorStateInfo(0)
        local pair = data:GetStateData(info)
        results.head, results.back, results.time = pair.m_head, pair.m_back, pair.m_time
        results.packed = data:GetStateData(data:GetState("Idle")).m_back
        results.unpaired = data:GetStateData(data:GetState("Twin")) == nil
    end
end
)";

class OverrideClipDataTest : public GameTest {
protected:
    void TearDown() override {
        // The cache is static and would outlive the fixture, so an entry made by one test could
        // answer in the next.
        AnimatorOverrideClipManager::Forget();
        GameTest::TearDown();
    }
};

} // namespace

TEST_F(OverrideClipDataTest, TheRunningStateResolvesToItsClipPair) {
    // The curve's path, Leg, is the child the script creates under Hero.
    Write("assets/characters/Idle.clip.json", R"({"loop": true, "length": 1,
        "bones": [{"path": "Leg", "property": 0, "times": [0, 1], "values": [0, 0, 0, 0, 0, 0]}]})");
    // Walk is the default state, so it is the one running when Update asks for the current state's
    // pair. Both states can share one clip because only the state's identity matters here.
    Write("assets/characters/HeroController.asset.json", R"({"$type": "Engine.AnimatorController",
        "layers": [{"name": "Base", "defaultState": "Walk",
                    "states": [{"name": "Idle", "clip": {"$asset": "Idle"}},
                               {"name": "Walk", "clip": {"$asset": "Idle"}}]}]})");
    Write("assets/characters/HeroBase.asset.json", R"({"$type": "Engine.AnimatorOverrideController",
        "runtimeController": {"$asset": "HeroController"}})");
    // The asset's codes for Walk and Idle are the animator's own name hashes, so that the state
    // the animator reports can be found by code.
    const int walk = Engine::Animator::StringToHash("Walk"), idle = Engine::Animator::StringToHash("Idle");
    // Doubled braces are fmt's escape for literal ones; only the two bare pairs take walk and
    // idle. The rows hold the edge cases: two m_back names that differ only in case, two states
    // named Twin with codes 7 and 8, and a clip, Jump, that no m_head in the list pairs.
    Write("assets/characters/HeroClips.asset.json",
          fmt::format(R"({{"$type": "AnimatorOverrideClipData", "m_path": "Characters/Hero/Club.controller",
        "m_list": [{{"m_head": "Walk", "m_back": "Run_Club", "m_time": 0.8}},
                   {{"m_head": "Idle", "m_back": "run_club", "m_time": 1}}],
        "m_states": [{{"m_code": {}, "m_clipName": "Walk", "m_stateName": "Walk"}},
                     {{"m_code": {}, "m_clipName": "Idle", "m_stateName": "Idle"}},
                     {{"m_code": 7, "m_clipName": "Jump", "m_stateName": "Twin"}},
                     {{"m_code": 8, "m_clipName": "Jump", "m_stateName": "Twin"}}]}})",
                      walk, idle));
    // Code 5 appears twice, which makes GetData raise the error the script catches with pcall.
    Write("assets/characters/Broken.asset.json", R"({"$type": "AnimatorOverrideClipData",
        "m_list": [{"m_head": "Walk", "m_back": "A"}],
        "m_states": [{"m_code": 5, "m_clipName": "Walk"}, {"m_code": 5, "m_clipName": "Walk"}]})");
    Write("assets/lua/LuaMain.lua", kLuaMain);
    Play();
    // Start sets this key in its last line, so once it is seen the other Start results are there
    // too. A script error on the way would show up here as a wait that never succeeds.
    ASSERT_TRUE(StepUntil([] { return !LuaResult("started").IsNone(); })) << "the script started";
    EXPECT_TRUE(LuaResult("ok").AsBool());
    EXPECT_EQ(LuaResult("path").AsString(), "Characters/Hero/Club.controller");
    EXPECT_TRUE(LuaResult("cached").AsBool());
    EXPECT_EQ(LuaResult("twin").AsInt(), 7) << "by name: the first of two";
    EXPECT_EQ(LuaResult("byCode").AsString(), "Jump");
    EXPECT_TRUE(LuaResult("noState").AsBool());
    EXPECT_EQ(LuaResult("keys").AsInt(), 1) << "Run_Club and run_club are one name";
    EXPECT_EQ(LuaResult("key_run_club").AsString(), "");
    EXPECT_TRUE(LuaResult("missing").AsBool());
    // The empty name fails and still uses up the object's one attempt, so the good asset HeroClips
    // is refused right after it.
    EXPECT_FALSE(LuaResult("emptyFirst").AsBool());
    EXPECT_FALSE(LuaResult("emptyThen").AsBool()) << "only the first Init loads";
    EXPECT_TRUE(LuaResult("emptyState").AsBool());
    EXPECT_NE(LuaResult("broken").AsString().find("same key"), std::string::npos)
        << LuaResult("broken").AsString();
    // HeroClips was asked for twice and fills the single entry.
    EXPECT_EQ(AnimatorOverrideClipManager::dic.size(), 1u)
        << "neither the missing nor the broken asset is cached";

    // These keys come from Update's second counted frame, which gives the animator time to enter
    // its default state, so they need a wait of their own.
    ASSERT_TRUE(StepUntil([] { return !LuaResult("head").IsNone(); }));
    EXPECT_EQ(LuaResult("head").AsString(), "Walk");
    EXPECT_EQ(LuaResult("back").AsString(), "Run_Club");
    EXPECT_FLOAT_EQ(static_cast<float>(LuaResult("time").AsFloat()), 0.8f);
    // Only the dictionary's keys are folded: the Walk pair still says Run_Club and the Idle pair
    // run_club, each as written in the asset.
    EXPECT_EQ(LuaResult("packed").AsString(), "run_club");
    // Twin is a known state, but its clip Jump matches no m_head, so there is no pair to return.
    EXPECT_TRUE(LuaResult("unpaired").AsBool());
}

TEST_F(OverrideClipDataTest, ARepeatedCodeLetsTheAssetGoAndAnswersNone) {
    // This asset repeats a state code and the next one repeats an m_head. Each has to make Init
    // throw.
    Write("assets/characters/Broken.asset.json", R"({"$type": "AnimatorOverrideClipData",
        "m_list": [{"m_head": "Walk", "m_back": "A"}],
        "m_states": [{"m_code": 5, "m_clipName": "Walk", "m_stateName": "Walk"},
                     {"m_code": 5, "m_clipName": "Walk", "m_stateName": "Walk"}]})");
    Write("assets/characters/Twice.asset.json", R"({"$type": "AnimatorOverrideClipData",
        "m_list": [{"m_head": "Walk", "m_back": "A"}, {"m_head": "Walk", "m_back": "B"}]})");
    Play();
    // The start object is tested first, so the Lua manager is only asked once the game has got
    // that far.
    ASSERT_TRUE(StepUntil([] { return GameStart::Instance() && Util::Lua::LuaManager::Instance()->Lua(); }));
    for (const char* name : {"Broken", "Twice"}) {
        // A new object for each name, since only an object's first Init loads. It is released at
        // the end of each pass, so it cannot be what keeps the bundle loaded below.
        auto data = Engine::MakeRef<AnimatorOverrideClipGameData>();
        EXPECT_THROW(data->Init(name), Engine::ArgumentError) << name;
        // The next Init once answered true over the half-built indexes.
        EXPECT_FALSE(data->Init(name)) << name;
        // Init left by an exception, so this shows the handle is released on that path too and not
        // only on success.
        EXPECT_FALSE(data->m_Hander) << name << ": the handle was let go";
        EXPECT_FALSE(data->GetState(5)) << name;
        EXPECT_FALSE(data->GetState("Walk")) << name;
        EXPECT_FALSE(data->GetClipDic()) << name;
    }
    // The bundle may go some frames after its last handle, so the list of loaded bundles is polled
    // instead of checked once.
    ASSERT_TRUE(StepUntil(
        [] {
            for (auto& b : Engine::Bundle::GetAllLoadedBundles())
                if (b->name().find("characters") != std::string::npos) return false;
            return true;
        },
        60))
        << "nothing holds the broken assets' bundle";
}

// The animator: a controller read as a data asset runs its transitions on parameters and exit
// times, fires clip events on every round of a loop, makes one behaviour per state, blends a
// masked layer, swaps clips through an override controller keeping its parameters, starts at a
// normalised time, resets when disabled, and warns on unknown names.
#include "animator_probe.h"

#include "engine/animation/animator.h"
#include "engine/assets/template.h"
#include "engine/base/error.h"
#include "engine/base/log.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/scene/transform.h"

#include <gtest/gtest.h>

using namespace Engine;
using AnimatorProbe::CountingBehaviour;
using AnimatorProbe::Listener;

namespace {

// Builds its clips, mask and controller from JSON held in memory, and characters whose bone names
// match the clips' paths. Most checks read the time of a clip back from where a bone stands.
class AnimatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetTerminal(false);
        // One frame is a tenth of a second, so ten frames are one round of a one second clip.
        Time::UseSteppedClock(0.1f);
        Time::Reset();
        SceneManager::CreateScene("Animator");
        // Kept in a member so that TearDown can remove the very same callback. It captures this,
        // so it must be gone from the log before the fixture is.
        warnings_ = Callback<void(const std::string&, const std::string&, LogLevel)>(
            [this](const std::string& text, const std::string&, LogLevel level) {
                if (level == LogLevel::Warning) warnings.push_back(text);
            });
        Log::Notice().Add(warnings_);
        // Clips come before the controller, which refers to them by name. Idle holds the arm at no
        // rotation: both of its keys are the identity quaternion.
        Clip("Idle", R"("loop": true, "length": 1,
            "bones": [{"path": "Arm", "property": 1, "times": [0, 1], "values": [0, 0, 0, 1, 0, 0, 0, 1]}])");
        // The leg's x runs from 0 to 1 in one second, so within a round it equals the fraction of
        // the round played.
        Clip("Walk", R"("loop": true, "length": 1,
            "bones": [{"path": "Leg", "property": 0, "times": [0, 1], "values": [0, 0, 0, 1, 0, 0]}],
            "events": [{"time": 0.25, "functionName": "OnStep", "intParameter": 1},
                       {"time": 0.75, "functionName": "OnStep", "intParameter": 2}])");
        // The same path as Walk but three times as far, which tells the two clips apart.
        Clip("Run", R"("loop": true, "length": 1,
            "bones": [{"path": "Leg", "property": 0, "times": [0, 1], "values": [0, 0, 0, 3, 0, 0]}])");
        // A quarter turn about z over half a second.
        Clip("Wave", R"("length": 0.5,
            "bones": [{"path": "Arm", "property": 1, "times": [0, 0.5],
                       "values": [0, 0, 0, 1, 0, 0, 0.70710677, 0.70710677]},
                      {"path": "Leg", "property": 0, "times": [0], "values": [9, 9, 9]}],
            "events": [{"time": 0.4, "functionName": "OnWave"}])");
        // Speed above 0.1 leads from Idle to Walk and below it back again. The Upper layer names
        // no default state and starts in Rest, its first. Its transition to Wave has no "from", so
        // it is not tied to one state; the way back waits for exit time 1, the end of the half
        // second wave. Both of these have duration 0 and switch without a fade.
        controller = Load<AnimatorController>("Hero", R"({"$type": "Engine.AnimatorController",
          "parameters": [{"name": "Speed", "type": 0}, {"name": "Wave", "type": 3}, {"name": "Mode", "type": 1}],
          "layers": [
            {"name": "Base", "defaultState": "Idle",
             "states": [{"name": "Idle", "clip": {"$asset": "Idle"}},
                        {"name": "Walk", "clip": {"$asset": "Walk"}, "tag": "Moving"}],
             "transitions": [
               {"from": "Idle", "to": "Walk", "duration": 0.2,
                "conditions": [{"parameter": "Speed", "mode": 2, "threshold": 0.1}]},
               {"from": "Walk", "to": "Idle", "duration": 0.2,
                "conditions": [{"parameter": "Speed", "mode": 3, "threshold": 0.1}]}]},
            {"name": "Upper", "defaultWeight": 1, "avatarMask": {"$asset": "ArmOnly"},
             "states": [{"name": "Rest", "clip": {"$asset": "Idle"}},
                        {"name": "Wave", "clip": {"$asset": "Wave"},
                         "behaviours": ["AnimatorProbe.CountingBehaviour", "Greeting"]}],
             "transitions": [
               {"to": "Wave", "duration": 0, "conditions": [{"parameter": "Wave", "mode": 0}]},
               {"from": "Wave", "to": "Rest", "duration": 0, "hasExitTime": true, "exitTime": 1}]}]})");
        // Throws on names that lead nowhere, so a mistake in the JSON above shows up here and not
        // as an odd pose later.
        controller->Validate();
    }

    void TearDown() override {
        Log::Notice().Remove(warnings_);
        FrameLoop::Shutdown();
    }

    // Parses an asset, checks its type and registers it, so that assets loaded later can point to
    // it with "$asset". The name is set by hand because the JSON carries none; error messages of
    // the controller quote it.
    template <class T>
    Ref<T> Load(const std::string& name, const std::string& json) {
        Ref<Object> o = Template::ParseAsset(json, name + ".asset.json", &assets);
        auto t = Ref<T>(dynamic_cast<T*>(o.Get()));
        EXPECT_TRUE(t) << name;
        t->name(name);
        assets.AddAsset(name, o);
        return t;
    }
    // The body is the inside of the JSON object, without its "$type" and closing brace. Loading
    // Idle also registers the ArmOnly mask, which therefore exists before the controller asks for
    // it.
    void Clip(const std::string& name, const std::string& body) {
        if (name == "Idle") {
            auto mask = MakeRef<AvatarMask>();
            mask->transforms = {"Arm"};
            mask->name("ArmOnly");
            assets.AddAsset("ArmOnly", mask);
        }
        clips[name] = Load<AnimationClip>(name, R"({"$type": "Engine.AnimationClip", )" + body + "}");
    }

    /// A character with an arm and a leg, animated by the controller.
    Ref<Animator> Character(const std::string& name = "Hero") {
        auto root = SceneObject::Create(name);
        for (const char* bone : {"Arm", "Leg"})
            SceneObject::Create(bone)->transform()->SetParent(root->transform(), false);
        // Each call replaces the fixture's listener, so Count() speaks of the character made last.
        listener = root->AddComponent<Listener>();
        auto a = root->AddComponent<Animator>();
        a->runtimeAnimatorController(controller);
        return a;
    }
    static Vector3 Leg(const Ref<Animator>& a) { return a->transform()->Find("Leg")->localPosition(); }
    // In degrees. The arm's clips turn it about z alone, so this one angle tells the whole pose.
    static float ArmZ(const Ref<Animator>& a) { return a->transform()->Find("Arm")->localEulerAngles().z; }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) FrameLoop::Step();
    }
    int Count(const std::string& text) const {
        return static_cast<int>(std::count(listener->heard.begin(), listener->heard.end(), text));
    }

    MemoryAssets assets;
    std::map<std::string, Ref<AnimationClip>> clips;
    Ref<AnimatorController> controller;
    Ref<Listener> listener;
    // The texts caught so far; the member with the trailing underscore is the callback that fills
    // this list.
    std::vector<std::string> warnings;
    Callback<void(const std::string&, const std::string&, LogLevel)> warnings_;
};

TEST_F(AnimatorTest, TransitionsEventsBehavioursAndMasks) {
    auto a = Character();
    Frames(1);
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Base.Idle"));
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).shortNameHash, Animator::StringToHash("Idle"));

    a->SetFloat("Speed", 1);
    Frames(1);
    ASSERT_TRUE(a->IsInTransition(0));
    EXPECT_TRUE(a->GetNextAnimatorStateInfo(0).IsName("Walk"));
    Frames(2); // the fade lasts 0.2 of Idle's second
    EXPECT_FALSE(a->IsInTransition(0));
    const AnimatorStateInfo walk = a->GetCurrentAnimatorStateInfo(0);
    EXPECT_TRUE(walk.IsName("Walk"));
    EXPECT_TRUE(walk.IsTag("Moving"));
    // Holds only in the first round, while the normalised time is still below 1; after that the
    // leg starts again from 0 and the time goes on.
    EXPECT_NEAR(Leg(a).x, walk.normalizedTime, 1e-4f);

    // Two steps a round, every round of the loop; the normalised time passes 1.
    listener->heard.clear();
    // Twenty frames are 2 s, exactly two rounds. Each event falls into the span twice, wherever in
    // the round the span begins.
    Frames(20);
    EXPECT_EQ(Count("step 1"), 2);
    EXPECT_EQ(Count("step 2"), 2);
    EXPECT_GT(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 2.0f);

    // The upper layer: a trigger, one behaviour instance, a message for a behaviour without class;
    // its mask keeps the wave's leg key off the leg.
    CountingBehaviour::entered = CountingBehaviour::exited = 0;
    listener->heard.clear();
    a->SetTrigger("Wave");
    Frames(3);
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(1).IsName("Wave"));
    EXPECT_FALSE(a->GetBool("Wave")) << "a transition takes its trigger";
    EXPECT_EQ(CountingBehaviour::entered, 1);
    EXPECT_EQ(Count("enter Greeting Wave"), 1);
    // At 90 degrees in half a second, 20 degrees are reached after about 0.11 s, well within the
    // three frames.
    EXPECT_GT(ArmZ(a), 20.0f) << "the arm turns with the wave";
    // Walk keeps the leg's x between 0 and 1, while the wave's own leg key would put it at 9.
    EXPECT_LT(Leg(a).x, 1.01f) << "the mask keeps the leg off the upper layer";
    // Seven frames since the trigger make 0.7 s, past the wave's 0.5 s and its event at 0.4 s. The
    // trigger is used up, so the wave is not entered a second time.
    Frames(4);
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(1).IsName("Rest")) << "the wave ends at its exit time";
    EXPECT_EQ(CountingBehaviour::exited, 1);
    EXPECT_EQ(Count("exit Greeting Wave"), 1);
    EXPECT_EQ(Count("wave"), 1);

    // Half weight: half the turn.
    a->Play("Wave", 1, 1);
    a->SetLayerWeight(1, 0.5f);
    a->Update(0);
    EXPECT_NEAR(ArmZ(a), 45, 0.5f);
}

TEST_F(AnimatorTest, OverridesKeepParametersAndPlayStartsAtNormalisedTimes) {
    auto a = Character();
    a->SetFloat("Speed", 1);
    a->SetInteger("Mode", 4);
    // Enough for the transition to start and for its fade, which takes two frames.
    Frames(4);
    ASSERT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Walk"));

    auto over = MakeRef<AnimatorOverrideController>();
    over->name("Fast");
    over->runtimeController = controller;
    // An override replaces the clip inside a state, not the state. The animator still reports Walk
    // while the clip it plays is Run, and the upper layer keeps Idle.
    over->SetOverride("Walk", clips["Run"]);
    a->runtimeAnimatorController(over);
    EXPECT_EQ(a->GetFloat("Speed"), 1) << "parameters survive the swap";
    EXPECT_EQ(a->GetInteger("Mode"), 4);
    Frames(4);
    ASSERT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Walk"));
    EXPECT_EQ(a->GetCurrentClip(0)->name(), "Run");
    EXPECT_EQ(a->GetCurrentClip(1)->name(), "Idle");

    // Three animators placed at 0, 0.5 and 1 of the walk; a manual advance of 0 applies the pose.
    std::vector<Ref<Animator>> three = {Character("A"), Character("B"), Character("C")};
    // These characters use the plain controller, not the override, so the leg's x goes to 1 and
    // not to 3: the middle one, at time 0.5, stands at 0.5.
    for (std::size_t i = 0; i < three.size(); ++i) {
        three[i]->SetFloat("Speed", 1); // so that they stay walking
        three[i]->Play("Walk", 0, 0.5f * static_cast<float>(i));
        three[i]->Update(0);
    }
    EXPECT_NEAR(Leg(three[0]).x, 0, 1e-4f);
    EXPECT_NEAR(Leg(three[1]).x, 0.5f, 1e-4f);
    EXPECT_NEAR(Leg(three[2]).x, 0, 1e-4f) << "a loop's end is its start";
    // Only the pose wraps round; the normalised time stays at 1 and is not taken back to 0.
    EXPECT_NEAR(three[2]->GetCurrentAnimatorStateInfo(0).normalizedTime, 1, 1e-4f);
    // A quarter of a second is a quarter of this clip: 0.5 + 0.25 = 0.75.
    three[1]->Update(0.25f);
    EXPECT_NEAR(Leg(three[1]).x, 0.75f, 1e-4f);

    // Disabling resets the machine, the parameters and the bones.
    three[1]->enabled(false);
    EXPECT_NEAR(Leg(three[1]).x, 0, 1e-4f);
    three[1]->enabled(true);
    // Checked without a step in between: enabling alone puts the machine in its default state.
    // Speed was reset too, or the next frames would lead back to Walk.
    EXPECT_TRUE(three[1]->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
}

TEST_F(AnimatorTest, UnknownNamesWarnAndDamagedControllersNameWhatIsMissing) {
    auto a = Character();
    Frames(1);
    // Drops what was logged so far, so the three calls below match entries 0, 1 and 2 in order.
    warnings.clear();
    a->Play("Nope");
    a->SetFloat("Nope", 1);
    a->SetLayerWeight(7, 1);
    ASSERT_EQ(warnings.size(), 3u);
    EXPECT_NE(warnings[0].find("no state 'Nope'"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[1].find("parameter 'Nope'"), std::string::npos) << warnings[1];
    EXPECT_NE(warnings[2].find("layer 7"), std::string::npos) << warnings[2];
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Idle"));

    // The body completes a controller's JSON after its "$type"; the other text is the part of the
    // error message that names the fault.
    struct Case {
        const char* body;
        const char* says;
    } cases[] = {
        {R"("layers": [{"name": "L", "defaultState": "Gone", "states": [{"name": "A", "clip": {"$asset": "Idle"}}]}])",
         "default state 'Gone'"},
        {R"("layers": [{"name": "L", "states": [{"name": "A", "clip": {"$asset": "Idle"}}],
            "transitions": [{"to": "B"}]}])",
         "missing state 'B'"},
        {R"("layers": [{"name": "L", "states": [{"name": "A", "clip": {"$asset": "Idle"}}],
            "transitions": [{"to": "A", "conditions": [{"parameter": "P"}]}]}])",
         "missing parameter 'P'"},
        {R"("layers": [{"name": "L", "states": [{"name": "A"}]}])", "has no clip"},
    };
    for (const Case& c : cases) {
        // Loading has to succeed even for these controllers, since only Validate stands inside the
        // try.
        auto bad = Load<AnimatorController>(
            "Broken", std::string(R"({"$type": "Engine.AnimatorController", )") + c.body + "}");
        try {
            bad->Validate();
            // Reached only when Validate accepts the broken controller.
            ADD_FAILURE() << c.says;
        } catch (const FormatError& e) {
            EXPECT_NE(e.Message().find("controller 'Broken'"), std::string::npos) << e.Message();
            EXPECT_NE(e.Message().find(c.says), std::string::npos) << e.Message();
        }
    }
    // A destroyed bone is passed over; the animator goes on.
    SceneObject::DestroyImmediate(a->transform()->Find("Leg")->sceneObject());
    a->SetFloat("Speed", 1);
    Frames(5);
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Walk"));
}

} // namespace

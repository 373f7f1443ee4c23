// Parameter snapshots survive a controller swap; a container starts three animators at 0, 0.5
// and 1 s of game time, leaves one whose first parameter is not "status", and ends its delayed
// starts when disabled.
#include "story/character/animator_container.h"

#include "engine/animation/animator_controller.h"
#include "engine/assets/template.h"
#include "engine/base/log.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/time.h"

#include <gtest/gtest.h>

using namespace Engine;

namespace {

class AnimatorContainerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetTerminal(false);
        // A fixed 0.1 s per step makes the delays countable in frames: five steps are 0.5 s.
        Time::UseSteppedClock(0.1f);
        Time::Reset();
        SceneManager::CreateScene("Container");
        // Loaded first, because both controllers refer to this clip by name.
        Load("Idle", R"({"$type": "Engine.AnimationClip", "length": 1, "loop": true})");
        // Covers the four parameter kinds: 1 is an integer, 0 a float, 2 a bool and 3 a trigger.
        // status stands first, which the container requires.
        dance = Controller("Dance", R"([{"name": "status", "type": 1}, {"name": "Speed", "type": 0},
                                        {"name": "On", "type": 2}, {"name": "Go", "type": 3}])");
        // Has an integer status too, but in second place, so the container must leave its animator
        // alone.
        other = Controller("Other", R"([{"name": "Speed", "type": 0}, {"name": "status", "type": 1}])");
    }
    void TearDown() override { FrameLoop::Shutdown(); }

    // An asset is registered under its name once parsed, so later JSON can point to it with
    // "$asset".
    Ref<Object> Load(const std::string& name, const std::string& json) {
        Ref<Object> o = Template::ParseAsset(json, name + ".asset.json", &assets);
        assets.AddAsset(name, o);
        return o;
    }
    // params is a JSON array that is spliced into the controller's text as it stands.
    Ref<AnimatorController> Controller(const std::string& name, const std::string& params) {
        auto c =
            Cast<AnimatorController>(Load(name, R"({"$type": "Engine.AnimatorController", "parameters": )" +
                                                    params + R"(, "layers": [{"name": "Base",
            "defaultState": "Idle", "states": [{"name": "Idle", "clip": {"$asset": "Idle"}}]}]})"));
        c->Validate();
        return c;
    }
    static Ref<Animator> Dancer(const std::string& name, const Ref<AnimatorController>& c) {
        auto a = SceneObject::Create(name)->AddComponent<Animator>();
        a->runtimeAnimatorController(c);
        return a;
    }

    MemoryAssets assets;
    Ref<AnimatorController> dance, other;
};

} // namespace

TEST_F(AnimatorContainerTest, SnapshotsSurviveAControllerSwap) {
    auto a = Dancer("A", dance);
    a->SetInteger("status", 3);
    a->SetFloat("Speed", 1.5f);
    a->SetBool("On", true);
    auto snap = AnimationStatusParametersCreater::Create(a);
    EXPECT_EQ(snap.size(), 3u) << "the trigger is skipped";
    // Going to another controller and back drops the values held for the first one, which the
    // snapshot has to bring back.
    a->runtimeAnimatorController(other);
    a->runtimeAnimatorController(dance);
    // Overwritten on purpose, so the 1.5 below can come only from the snapshot.
    a->SetFloat("Speed", 0);
    AnimationStatusParametersCreater::SetBack(a, snap);
    EXPECT_EQ(a->GetInteger("status"), 3);
    EXPECT_FLOAT_EQ(a->GetFloat("Speed"), 1.5f);
    EXPECT_TRUE(a->GetBool("On"));
}

TEST_F(AnimatorContainerTest, StartsOneAfterAnotherAndStopsWhenDisabled) {
    std::vector<Ref<Animator>> row = {Dancer("A", dance), Dancer("B", dance), Dancer("C", dance)};
    auto odd = Dancer("Odd", other);
    auto holder = SceneObject::Create("Row");
    // Kept inactive while the container is filled, so that activation finds the full list and
    // starts the row.
    holder->SetActive(false);
    auto c = holder->AddComponent<AnimatorContainer>();
    c->m_stepTime = 0.5f;
    // The holder itself carries no animator and is passed over: five objects give four animators.
    // Odd is listed, though it will not be started.
    c->ResetAnimatorsOf(
        {row[0]->sceneObject(), row[1]->sceneObject(), holder, row[2]->sceneObject(), odd->sceneObject()});
    ASSERT_EQ(c->m_animators.size(), 4u);
    holder->SetActive(true);
    auto status = [&] {
        std::vector<int> s;
        for (auto& a : row) s.push_back(a->GetInteger("status"));
        return s;
    };
    // The first animator starts during activation itself, before any frame has run.
    EXPECT_EQ(status(), (std::vector<int>{1, 0, 0}));
    // The delay is the place in the row times m_stepTime: 0, 0.5 and 1 s. Five steps of 0.1 s
    // reach the second animator and not yet the third.
    for (int i = 0; i < 5; ++i) FrameLoop::Step();
    EXPECT_EQ(status(), (std::vector<int>{1, 1, 0})) << "the second after 0.5 s";
    for (int i = 0; i < 5; ++i) FrameLoop::Step();
    EXPECT_EQ(status(), (std::vector<int>{1, 1, 1})) << "the third after 1 s";
    EXPECT_EQ(odd->GetInteger("status"), 0) << "its first parameter is not status";

    // Disabled in the middle of a row: every status is 0 and stays 0.
    holder->SetActive(false);
    c->enabled(true);
    holder->SetActive(true);
    FrameLoop::Step();
    // Only the component goes off while its object stays active. One frame has passed, so the
    // second and third starts are still waiting.
    c->enabled(false);
    EXPECT_EQ(status(), (std::vector<int>{0, 0, 0}));
    // 1.2 s of game time, past the moments at which the second and the third would have started.
    for (int i = 0; i < 12; ++i) FrameLoop::Step();
    EXPECT_EQ(status(), (std::vector<int>{0, 0, 0})) << "disabling ended the delayed starts";
}

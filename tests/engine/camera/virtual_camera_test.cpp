// Camera rigs: which rig the brain shows, where a rig puts the camera, and the state-driven rig's
// children following the animator's states.
#include "engine/animation/animation_clip.h"
#include "engine/animation/animator.h"
#include "engine/base/log.h"
#include "engine/camera/virtual_camera.h"
#include "engine/graphics/camera.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/scene/transform.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Engine;

namespace {

// Gives each test a fresh scene with one camera and its brain on the same object. Tests change
// rigs, call FrameLoop::Step and then read the camera, since the brain applies a rig's pose and
// lens during the step.
class VirtualCameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetTerminal(false);
        Time::UseSteppedClock(1.0f / 30);
        Time::Reset();
        SceneManager::CreateScene("Rigs");
        auto o = SceneObject::Create("Main Camera");
        camera = o->AddComponent<Camera>();
        brain = o->AddComponent<CameraBrain>();
    }
    void TearDown() override {
        // The fixture's handles are dropped before the shutdown, so they do not keep the camera
        // and brain in memory beyond the scene.
        camera = nullptr;
        brain = nullptr;
        FrameLoop::Shutdown();
        Log::SetTerminal(true);
    }
    // Places the object before adding the rig. The rig is enabled as it is added, so the order of
    // Rig calls decides between equal priorities.
    static Ref<VirtualCamera> Rig(const std::string& name, Vector3 at, int priority) {
        auto o = SceneObject::Create(name);
        o->transform()->position(at);
        auto rig = o->AddComponent<VirtualCamera>();
        rig->priority(priority);
        return rig;
    }
    Vector3 CameraAt() const { return camera->transform()->position(); }
    // Compares by distance because poses pass through float matrices and rotations; eps is in
    // world units.
    static bool Near(Vector3 a, Vector3 b, float eps = 1e-3f) { return (a - b).magnitude() <= eps; }

    Ref<Camera> camera;
    Ref<CameraBrain> brain;
};

TEST_F(VirtualCameraTest, TheBrainShowsTheEnabledRigOfTopPriorityAndTheLastEnabledOfEqualOnes) {
    auto a = Rig("A", {1, 0, 0}, 10);
    auto b = Rig("B", {2, 0, 0}, 20);
    auto lens = b->lens();
    lens.fieldOfView = 35;
    lens.orthographicSize = 3;
    // The lens was copied into a local, so the changes take effect only when it is written back.
    b->lens(lens);
    FrameLoop::Step();
    EXPECT_EQ(brain->ActiveVirtualCamera(), Ref<VirtualCameraBase>(b));
    EXPECT_TRUE(Near(CameraAt(), {2, 0, 0}));
    EXPECT_FLOAT_EQ(camera->fieldOfView(), 35);
    EXPECT_FLOAT_EQ(camera->orthographicSize(), 3);
    EXPECT_TRUE(b->isLive());
    EXPECT_FALSE(a->isLive());

    // B falls from 20 to 5, below A's 10, while both stay enabled.
    b->priority(5);
    FrameLoop::Step();
    EXPECT_TRUE(Near(CameraAt(), {1, 0, 0})) << "a lower priority hands over at the next frame";

    auto c = Rig("C", {3, 0, 0}, 10);
    FrameLoop::Step();
    EXPECT_TRUE(Near(CameraAt(), {3, 0, 0})) << "of equal priorities the one enabled last";
    // A and C are level at 10 and C came later. Switching A off and on again moves it behind C in
    // the order, so A wins without a change of priority.
    a->enabled(false);
    a->enabled(true);
    FrameLoop::Step();
    EXPECT_TRUE(Near(CameraAt(), {1, 0, 0})) << "enabling again makes it the last enabled";

    // Takes the three rigs out in three different ways: inactive object, destroyed object and
    // disabled component. None of them may remain a candidate.
    a->sceneObject()->SetActive(false);
    SceneObject::DestroyImmediate(c->sceneObject());
    b->enabled(false);
    FrameLoop::Step();
    EXPECT_FALSE(brain->ActiveVirtualCamera());
    EXPECT_TRUE(Near(CameraAt(), {1, 0, 0})) << "without rigs the camera stays where it was";
}

TEST_F(VirtualCameraTest, ARigFollowsAndAimsAtItsTargetsThenTheOffsetMovesItAlongTheCamerasAxes) {
    auto target = SceneObject::Create("Hero");
    target->transform()->position({3, 0, 0});
    auto rig = Rig("Rig", {0, 0, 0}, 10);
    rig->follow(target->transform());
    rig->lookAtTarget(target->transform());
    // The body offset is added to the followed position: (3, 0, 0) + (0, 2, -6) = (3, 2, -6). The
    // aim offset lifts the point looked at to (3, 1, 0), which must then project to the middle of
    // the viewport, (0.5, 0.5).
    rig->body({{0, 2, -6}});
    rig->aim({{0, 1, 0}});
    FrameLoop::Step();
    EXPECT_TRUE(Near(CameraAt(), {3, 2, -6}));
    Vector3 wanted = (Vector3{3, 1, 0} - Vector3{3, 2, -6}).normalized();
    EXPECT_TRUE(Near(camera->transform()->forward(), wanted)) << "the tracked point is in the middle";
    EXPECT_NEAR(camera->WorldToViewportPoint({3, 1, 0}).x, 0.5f, 1e-4f);
    EXPECT_NEAR(camera->WorldToViewportPoint({3, 1, 0}).y, 0.5f, 1e-4f);

    target->transform()->position({-4, 0, 2});
    FrameLoop::Step();
    // (-4, 0, 2) + (0, 2, -6) = (-4, 2, -4), reached in a single step without lag.
    EXPECT_TRUE(Near(CameraAt(), {-4, 2, -4})) << "the same frame as the target moved";

    auto extra = rig->sceneObject()->AddComponent<VirtualCameraOffset>();
    extra->offset({1, 0, 0});
    FrameLoop::Step();
    // The extra offset is measured along the camera's own axes, so the expected position is built
    // from its right vector, read after the step.
    Vector3 right = camera->transform()->right();
    EXPECT_TRUE(Near(CameraAt(), Vector3{-4, 2, -4} + right));

    // A destroyed target is no target: the rig stands and turns as its own object.
    SceneObject::DestroyImmediate(target);
    rig->transform()->position({0, 5, 0});
    // Clears the extra offset, so the camera must land exactly on the rig's own position.
    extra->offset({});
    FrameLoop::Step();
    EXPECT_TRUE(Near(CameraAt(), {0, 5, 0}));
    EXPECT_TRUE(Near(camera->transform()->forward(), {0, 0, 1}));

    // Straight above its target it still looks down at it, and odd lens values are refused.
    auto below = SceneObject::Create("Below");
    rig->follow(nullptr);
    // With nothing to follow, the rig stays at (0, 5, 0) and looks down at the origin. That
    // direction is parallel to the usual up vector, the case where building a rotation from
    // forward and up breaks down.
    rig->lookAtTarget(below->transform());
    LensSettings bad{NAN, -1, 0, -5};
    rig->lens(bad);
    FrameLoop::Step();
    EXPECT_TRUE(Near(camera->transform()->forward(), {0, -1, 0}));
    // The NaN field of view reads back as 60 and the negative size as 5, so bad values never reach
    // the projection. The far plane must also stay beyond the near one.
    EXPECT_FLOAT_EQ(camera->fieldOfView(), 60);
    EXPECT_FLOAT_EQ(camera->orthographicSize(), 5);
    EXPECT_GT(camera->farClipPlane(), camera->nearClipPlane());
    rig->lens({500, 2, 0.5f, 100});
    // Too wide an angle is limited rather than replaced, and the getter shows it at once, without
    // a step.
    EXPECT_FLOAT_EQ(rig->lens().fieldOfView, 179);
}

TEST_F(VirtualCameraTest, AStateDrivenRigMakesLiveTheChildItsAnimatorsStateNames) {
    auto clip = MakeRef<AnimationClip>();
    clip->length = 1;
    auto controller = MakeRef<AnimatorController>();
    AnimatorControllerLayer layer;
    layer.name = "Base";
    layer.states.push_back({"Idle", "", clip, 1, {}});
    layer.states.push_back({"Walk", "", clip, 1, {}});
    controller->layers.push_back(layer);
    auto actor = SceneObject::Create("Actor");
    actor->transform()->position({0, 0, 10});
    auto animator = actor->AddComponent<Animator>();
    animator->runtimeAnimatorController(controller);

    auto root = SceneObject::Create("States");
    auto driven = root->AddComponent<StateDrivenCamera>();
    driven->animatedTarget(animator);
    driven->lookAtTarget(actor->transform());
    auto child = [&](const std::string& name, Vector3 at) {
        // Children get priority 0, below "Other" at 5, so they can reach the screen only through
        // their parent.
        auto rig = Rig(name, at, 0);
        rig->transform()->SetParent(root->transform(), true);
        return rig;
    };
    auto wide = child("Wide", {0, 10, 0});
    auto close = child("Close", {0, 1, 8});
    // Walk is listed first although the animator starts in Idle, so picking the first instruction
    // would fail. One entry uses the bare state name and the other puts the layer name in front;
    // both forms must match.
    driven->instructions.push_back({"Walk", close});
    driven->instructions.push_back({"Base.Idle", wide});
    auto other = Rig("Other", {50, 0, 0}, 5);

    FrameLoop::Step();
    // This also shows that the parent's starting priority is above the 5 of "Other".
    EXPECT_TRUE(Near(CameraAt(), {0, 10, 0})) << "Idle names the wide rig";
    EXPECT_TRUE(wide->isLive());
    EXPECT_FALSE(close->isLive());
    EXPECT_EQ(wide->parentCamera(), Ref<VirtualCameraBase>(driven));
    EXPECT_EQ(wide->EffectiveLookAt(), actor->transform()) << "the child takes its parent's target";
    EXPECT_NEAR(camera->WorldToViewportPoint({0, 0, 10}).x, 0.5f, 1e-4f);

    animator->Play("Walk");
    FrameLoop::Step();
    EXPECT_TRUE(Near(CameraAt(), {0, 1, 8}));
    EXPECT_TRUE(close->isLive());
    EXPECT_EQ(brain->ActiveVirtualCamera(), Ref<VirtualCameraBase>(driven))
        << "children are not chosen alone";

    // The state is still Walk, but its rig is off, so the choice falls back to Wide, the first
    // enabled child.
    close->enabled(false);
    FrameLoop::Step();
    EXPECT_TRUE(Near(CameraAt(), {0, 10, 0})) << "a disabled child: the first enabled one";
    // There is no layer 7, so no state name is found. Close is enabled again, yet the first child
    // is shown.
    driven->layerIndex(7);
    close->enabled(true);
    FrameLoop::Step();
    EXPECT_TRUE(Near(CameraAt(), {0, 10, 0})) << "a missing layer names nothing";

    // A state without an instruction: the child named like it.
    driven->instructions.clear();
    driven->layerIndex(0);
    // With the instructions gone, the state name is matched against the children's names. Wide
    // comes first among them, so reaching (0, 2, 2) proves the match by name and not the fallback.
    auto named = child("Walk", {0, 2, 2});
    animator->Play("Walk");
    FrameLoop::Step();
    EXPECT_TRUE(Near(CameraAt(), {0, 2, 2}));
    named->enabled(false);

    // Priority 1 is below the 5 of "Other", so the whole group loses the screen and its child
    // stops being live.
    driven->priority(1);
    FrameLoop::Step();
    EXPECT_TRUE(Near(CameraAt(), {50, 0, 0}));
    EXPECT_FALSE(wide->isLive());
    // The animator goes with its actor while the rig still refers to it. Priority 9 brings the
    // group back above "Other", and with no state to read it must show Wide again.
    SceneObject::DestroyImmediate(actor);
    driven->priority(9);
    FrameLoop::Step();
    EXPECT_TRUE(Near(CameraAt(), {0, 10, 0})) << "without its animator, the first child";
    (void)other;
}

} // namespace

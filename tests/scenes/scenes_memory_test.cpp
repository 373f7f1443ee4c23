// A scene with bodies, agents, rigs, AR, gestures and manipulated models, entered and left 100
// times, leaves memory flat; destroyed cameras, targets and bodies under the parts give clear errors or
// nothing, never a crash.
#include "engine/ar/ar.h"
#include "engine/base/log.h"
#include "engine/camera/virtual_camera.h"
#include "engine/graphics/camera.h"
#include "engine/navigation/navigation.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_raycaster.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform/input/input.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/time.h"
#include "engine/ui/event_system.h"
#include "scenes/camera/screen_components.h"
#include "scenes/camera/virtual_camera_parts.h"
#include "scenes/exhibition/ex_gesture.h"
#include "scenes/manipulation/drag_rotate_scale.h"
#include "scenes/minigame/minigame_parts.h"
#include "support/allocation_counter.h"

#include <gtest/gtest.h>

using namespace Engine;

namespace {

// These are owning references. In the memory test they outlive CloseScene and are dropped when the
// round returns, so live allocations are compared only between whole rounds.
struct Visit {
    Ref<Camera> cam;
    Ref<SceneObject> ball, model, target, rig;
};

// The caller has to create a scene first, since every object here is made in the current one.
Visit Build() {
    Visit v;
    auto camObject = SceneObject::Create("Main Camera");
    camObject->tag("MainCamera");
    camObject->transform()->position({0, 0, -10});
    v.cam = camObject->AddComponent<Camera>();
    camObject->AddComponent<PhysicsRaycaster>();
    camObject->AddComponent<CameraBrain>();
    SceneObject::Create("EventSystem")->AddComponent<EventSystem>();
    auto floor = SceneObject::Create("Floor");
    floor->transform()->position({0, -3, 0});
    // The floor is centred at y = -3 and is 1 high, so its top lies at -2.5, the height at which
    // the walker starts and at which its destination is given.
    floor->AddComponent<BoxCollider>()->size({6, 1, 6});
    floor->AddComponent<NavMeshSource>();
    // The bake comes before the walker is made, because the walker is given a destination at once
    // and needs a mesh to find its way on.
    floor->AddComponent<NavMeshBuilder>()->Bake();
    auto walker = SceneObject::Create("Walker");
    walker->transform()->position({-2, -2.5f, 0});
    walker->AddComponent<NavMeshAgent>()->SetDestination({2, -2.5f, 1});
    // AR on a device that has it: a session that tracks, a plane found and a ray cast on it.
    auto ar = SceneObject::Create("AR");
    ar->AddComponent<ARSession>();
    ar->AddComponent<ARPlaneManager>();
    ar->AddComponent<ARRaycastManager>();
    auto arCamera = SceneObject::Create("AR Camera");
    arCamera->transform()->SetParent(ar->transform(), false);
    // Disabled, so that the main camera stays the only enabled one in the scene.
    arCamera->AddComponent<Camera>()->enabled(false);
    arCamera->AddComponent<ARCameraManager>();
    ARSession::CheckAvailability();
    v.ball = SceneObject::Create("Ball");
    v.ball->AddComponent<SphereCollider>()->radius(0.3f);
    // The jump depends on this body: one test removes it and expects Jump to throw.
    v.ball->AddComponent<Rigidbody>();
    v.ball->AddComponent<JumpPlayer>();
    v.model = SceneObject::Create("Model");
    // Both tests project the point (2, 0, 0) to the screen and touch there, so the gesture lands
    // on this model.
    v.model->transform()->position({2, 0, 0});
    v.model->AddComponent<BoxCollider>();
    auto drag = v.model->AddComponent<DragRotateScale>();
    drag->is_dragable = drag->is_rotation = drag->rotateHorizion = true;
    drag->ShowCamera = v.cam;
    v.model->AddComponent<Game::Exhibition::ExGestureEventListener>();
    v.target = SceneObject::Create("Target");
    v.rig = SceneObject::Create("Rig");
    auto rig = v.rig->AddComponent<VirtualCamera>();
    rig->follow(v.target->transform());
    rig->lookAtTarget(v.target->transform());
    v.rig->AddComponent<ExHallMainShareCameraSetting>();
    v.target->AddComponent<PerspectiveConstraint>()->target = v.ball->transform();
    // The gesture object is one shared instance. The memory test never calls Release itself, so
    // its growth check also covers whatever this instance would keep from one round to the next.
    auto gesture = Game::Exhibition::ExGesture::GetInstance();
    gesture->Init();
    gesture->MainCamera = v.cam;
    gesture->ExGestureProxy()->SetCamera(v.cam);
    // The handler captures nothing, so registering it ties no scene object to the gesture.
    gesture->Register()->onClick = [](Vector2) {};
    SceneObject::Create("Helper")->AddComponent<RayCastHelper>();
    return v;
}

// Each change of the touch is followed by at least one frame, so the components see press, move
// and release apart. The whole gesture takes five frames, or 0.1 s on the stepped clock.
void TapAndSwipe(Vector2 at) {
    Input::PressTouch(0, at);
    for (int i = 0; i < 3; ++i) FrameLoop::Step();
    Input::MoveTouch(0, at + Vector2{30, 0});
    FrameLoop::Step();
    Input::ReleaseTouch(0, at + Vector2{30, 0});
    FrameLoop::Step();
}

class ScenesMemory : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetTerminal(false);
        Input::Reset();
        // Frame time and physics step are both fixed at 0.02 s, so a run does not depend on the
        // speed of the machine.
        Time::UseSteppedClock(0.02f);
        Time::fixedDeltaTime(0.02f);
    }
    void TearDown() override {
        FrameLoop::Shutdown();
        Input::Reset();
        Log::SetTerminal(true);
    }
};

} // namespace

TEST_F(ScenesMemory, ARoundOfTheSceneLeavesMemoryFlat) {
    if (!::Testing::CountsAllocations()) GTEST_SKIP();
    // A round makes its own scene, touches the model, throws the ball, runs ten more frames and
    // closes the scene again. Everything it holds is local, so nothing of it should be alive once
    // it returns.
    auto round = [] {
        auto scene = SceneManager::CreateScene("Round");
        SceneManager::SetActiveScene(scene);
        Visit v = Build();
        const Vector3 at = v.cam->WorldToScreenPoint({2, 0, 0});
        TapAndSwipe({at.x, at.y});
        v.ball->GetComponent<JumpPlayer>()->Jump({1, 0, 0}, 0.5f);
        for (int i = 0; i < 10; ++i) FrameLoop::Step();
        auto hits = SceneObject::Find("AR")->GetComponent<ARRaycastManager>()->RaycastAll({50, 10});
        // Flat memory would prove little if the parts had done nothing, so each round also checks
        // that the AR ray hit and that the walker still has some way to go.
        if (hits.empty() ||
            SceneObject::Find("Walker")->GetComponent<NavMeshAgent>()->remainingDistance() <= 0)
            ADD_FAILURE() << "the AR ray hits the plane and the walker walks";
        SceneManager::CloseScene(scene);
        // One frame after closing lets work put off to the next frame finish before the following
        // round starts.
        FrameLoop::Step();
    };
    // The provider is set up once through static calls, outside the round, so its own data does
    // not count as growth.
    ARProvider::Reset();
    ARProvider::SetSupport(ARSessionState::Ready, true, 0);
    ARProvider::SetCameraPose({0, 1.5f, -3}, Quaternion::Euler(30, 0, 0));
    // The plane is a square 10 wide at height 0. From 1.5 up and z = -3, a view tilted 30 degrees
    // down meets the ground about 2.6 ahead, near z = -0.4 and well inside the square.
    ARProvider::SetPlane({"floor", {0, 0, 0}, Quaternion::identity(), {{-5, -5}, {5, -5}, {5, 5}, {-5, 5}}});
    // Ten uncounted rounds let caches and pools reach their size before the first reading.
    for (int i = 0; i < 10; ++i) round();
    const long before = ::Testing::LiveAllocations();
    for (int i = 0; i < 100; ++i) round();
    // A leak of a single allocation a round would show as 100, so a margin of 10 absorbs noise
    // without hiding one.
    EXPECT_LE(::Testing::LiveAllocations() - before, 10);
    // Bodies and top-level rigs are also looked up through static calls, where a leftover could
    // stay registered after its scene has gone.
    EXPECT_EQ(Physics::bodyCount(), 0);
    EXPECT_TRUE(VirtualCameraBase::TopLevel().empty());
    EXPECT_EQ(ARSession::state(), ARSessionState::Ready) << "the sessions went with their scenes";
    ARProvider::Reset();
}

TEST_F(ScenesMemory, DestroyedCamerasTargetsAndBodiesNeverCrash) {
    SceneManager::CreateScene("Gone");
    Visit v = Build();
    FrameLoop::Step();
    // The screen point is worked out while the camera still exists, because the touch that uses it
    // comes after the camera is destroyed.
    const Vector3 at = v.cam->WorldToScreenPoint({2, 0, 0});
    // The camera goes: gestures, the model, the rig's brain and the helper go on without it.
    SceneObject::DestroyImmediate(v.cam->sceneObject());
    SceneObject::DestroyImmediate(v.target);
    // This also runs five frames without the camera and the target, so every per-frame update
    // meets the missing references.
    TapAndSwipe({at.x, at.y});
    EXPECT_EQ(SceneObject::Find("Helper")->GetComponent<RayCastHelper>()->GetRayCastObj(1, 1, 0), "None");
    // A third argument of -1 is refused even now that there is no camera, so a wrong argument is
    // not hidden behind the answer "None".
    EXPECT_THROW(SceneObject::Find("Helper")->GetComponent<RayCastHelper>()->GetRayCastObj(1, 1, -1),
                 ArgumentError);
    // The body goes: a jump is a clear error.
    auto jumper = v.ball->GetComponent<JumpPlayer>();
    // Only the body component is destroyed. The ball and its JumpPlayer live on, so the call
    // reaches a player whose body has gone.
    SceneObject::DestroyImmediate(v.ball->GetComponent<Rigidbody>());
    EXPECT_THROW(jumper->Jump({0, 1, 0}, 1), StateError);
    // The rig's target went: the rig stays where it was made.
    EXPECT_EQ(v.rig->GetComponent<VirtualCamera>()->State().position, Vector3(0, 0, 0));
    Game::Exhibition::ExGesture::GetInstance()->Release();
    FrameLoop::Step();
    // After Release and one more frame the shared instance is empty, so the next test starts with
    // none.
    EXPECT_FALSE(Game::Exhibition::ExGesture::s_instance);
}

// An unchanged animated character allocates nothing a frame: animator, behaviour and GPU skinning
// included. This program counts every allocation.
#include "animator_probe.h"

#include "engine/animation/animator.h"
#include "engine/base/log.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/graphics_device.h"
#include "engine/graphics/material.h"
#include "engine/graphics/skinned_mesh_renderer.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/scene/transform.h"
#include "support/allocation_counter.h"

#include <gtest/gtest.h>

using namespace Engine;

// Warms a full character up for five frames, then compares the allocation counter before and after
// thirty more. Nothing is changed in between, so what is counted is the steady cost of a frame.
TEST(AnimatorAlloc, AnUnchangedCharacterAllocatesNothingAFrame) {
    Log::SetTerminal(false);
    // A fixed step makes the run repeatable. The counted frames go from about 0.17 s to 1.17 s,
    // past the clip's last key at 1 s.
    Time::UseSteppedClock(1.0f / 30);
    GraphicsOptions o;
    o.width = 64, o.height = 64;
    GraphicsDevice::Open(o);
    SceneManager::CreateScene("Alloc");
    auto eye = SceneObject::Create("Eye");
    eye->transform()->position({0, 0, -5});
    eye->AddComponent<Camera>();

    auto root = SceneObject::Create("Hero");
    auto hip = SceneObject::CreateChild("Hip", root->transform());
    auto leg = SceneObject::CreateChild("Leg", hip->transform());
    leg->transform()->localPosition({0, -1, 0});
    auto mesh = MakeRef<Mesh>();
    mesh->vertices({{-0.2f, 0, 0}, {0.2f, 0, 0}, {-0.2f, -1, 0}, {0.2f, -1, 0}});
    mesh->triangles({0, 1, 2, 1, 3, 2});
    mesh->boneWeights({{1, 0, 0, 0, 0, 0, 0, 0},
                       {1, 0, 0, 0, 0, 0, 0, 0},
                       {0.5f, 0.5f, 0, 0, 0, 1, 0, 0},
                       {0, 1, 0, 0, 1, 0, 0, 0}});
    // Bind poses are taken here, while the bones still stand in their rest pose, and in the same
    // order as the list given to bones() below: hip, then leg.
    mesh->bindposes({hip->transform()->worldToLocalMatrix(), leg->transform()->worldToLocalMatrix()});
    auto skin = root->AddComponent<SkinnedMeshRenderer>();
    skin->sharedMesh(mesh);
    skin->bones({hip->transform(), leg->transform()});
    skin->sharedMaterial(MakeRef<Material>(Shader::Find("Kalvet/Unlit")));

    auto clip = MakeRef<AnimationClip>();
    clip->name("Swing");
    clip->loop = true;
    // Three key times with four values each, a quaternion per key. The middle one is a turn of
    // about 45 degrees about z, and the last equals the first so the loop closes.
    clip->bones.push_back({"Hip",
                           BoneProperty::Rotation,
                           0,
                           false,
                           {0, 0.5f, 1},
                           {0, 0, 0, 1, 0, 0, 0.38f, 0.92f, 0, 0, 0, 1}});
    clip->bones.push_back({"Hip/Leg", BoneProperty::Position, 0, false, {0, 1}, {0, -1, 0, 0, -1.2f, 0}});
    auto controller = MakeRef<AnimatorController>();
    controller->parameters.push_back({"Speed", AnimatorControllerParameterType::Float, 1, 0, false});
    AnimatorControllerLayer layer;
    layer.name = "Base";
    layer.states.push_back({"Swing", "", clip, 1, {"AnimatorProbe.CountingBehaviour"}});
    layer.states.push_back({"Rest", "", clip, 0, {}});
    // Speed starts at 1, so this condition is never met. The layer keeps a live transition to
    // check while it stays in Swing.
    layer.transitions.push_back(
        {"Swing", "Rest", {{"Speed", AnimatorConditionMode::Less, 0.5f}}, false, 1, 0.2f, 0});
    controller->layers.push_back(layer);
    controller->Validate();
    auto animator = root->AddComponent<Animator>();
    animator->runtimeAnimatorController(controller);

    for (int i = 0; i < 5; ++i) FrameLoop::Step(); // variants compile, lists grow
    const int updates = AnimatorProbe::CountingBehaviour::updated;
    const long before = Testing::Allocations();
    for (int i = 0; i < 30; ++i) FrameLoop::Step();
    // The difference is taken before the first EXPECT, so allocations made by the test macros are
    // not counted.
    const long made = Testing::Allocations() - before;
    EXPECT_EQ(made, 0);
    // Guards against an empty success: an animator that had stopped running would allocate nothing
    // too.
    EXPECT_EQ(AnimatorProbe::CountingBehaviour::updated - updates, 30) << "the behaviour heard every frame";
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Swing"));
    FrameLoop::Shutdown();
    GraphicsDevice::Close();
}

// An assembled character that nothing changes allocates nothing a frame: its walking body and a
// skirt with its own animator, both skinned on the GPU, a prop held in both hands (arm solvers and
// hand posers at work) and a sleeve that follows its forearm. This program counts every allocation.
#include "story/character/assembled_character.h"
#include "story/character/hand_hold_prop.h"
#include "story/character/late_update_constrain.h"

#include "engine/base/log.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/graphics_device.h"
#include "engine/graphics/material.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/time.h"
#include "support/allocation_counter.h"

#include <gtest/gtest.h>

using namespace Engine;

namespace {

// The parent is set with false, so the new node keeps its local values rather than its world
// place, and the position given is relative to the parent. A null parent leaves the node at the
// root of the scene.
Ref<Transform> Node(const std::string& name, const Ref<Transform>& parent, Vector3 at = {}) {
    auto o = SceneObject::Create(name);
    if (parent) o->transform()->SetParent(parent, false);
    o->transform()->localPosition(at);
    return o->transform();
}

/// A box of four vertices on two bones.
Ref<SkinnedMeshRenderer> Skin(const Ref<Transform>& on, const Ref<Transform>& a, const Ref<Transform>& b) {
    // The mesh is given in world units and bound to the bones where they stand now, so both bones
    // must already be in their rest places when this is called.
    auto mesh = MakeRef<Mesh>();
    mesh->vertices({{-0.2f, 1, 0}, {0.2f, 1, 0}, {-0.2f, 0.5f, 0}, {0.2f, 0.5f, 0}});
    mesh->triangles({0, 1, 2, 1, 3, 2});
    // The first two vertices hang wholly on the first bone; the third is shared half and half, so
    // it moves when either bone does.
    mesh->boneWeights({{1, 0, 0, 0, 0, 0, 0, 0},
                       {1, 0, 0, 0, 0, 0, 0, 0},
                       {0.5f, 0.5f, 0, 0, 0, 1, 0, 0},
                       {0, 1, 0, 0, 1, 0, 0, 0}});
    mesh->bindposes({a->worldToLocalMatrix(), b->worldToLocalMatrix()});
    auto skin = on->sceneObject()->AddComponent<SkinnedMeshRenderer>();
    skin->sharedMesh(mesh);
    skin->bones({a, b});
    skin->sharedMaterial(MakeRef<Material>(Shader::Find("Kalvet/Lit")));
    return skin;
}

// The bone is a path below the object that carries the animator: "Hips/Leg" starts at the
// skeleton, "Tail" at the skirt's bone set. The keys are quaternions at 0, 0.5 and 1 s: no turn,
// about 45 degrees around x (twice the arcsine of 0.38), and no turn again, so the loop closes
// without a jump.
Ref<AnimatorController> Walk(const std::string& bone) {
    auto clip = MakeRef<AnimationClip>();
    clip->name("Walk");
    clip->loop = true;
    clip->bones.push_back(
        {bone, BoneProperty::Rotation, 0, false, {0, 0.5f, 1}, {0, 0, 0, 1, 0.38f, 0, 0, 0.92f, 0, 0, 0, 1}});
    auto controller = MakeRef<AnimatorController>();
    AnimatorControllerLayer layer;
    layer.name = "Base";
    layer.states.push_back({"Walk", "", clip, 1, {}});
    controller->layers.push_back(layer);
    controller->Validate();
    return controller;
}

} // namespace

TEST(CharacterAlloc, AnUnchangedAssembledCharacterAllocatesNothingAFrame) {
    Log::SetTerminal(false);
    // Thirty counted steps of 1/30 s come to one second, the time of the walk's last key, so the
    // count covers a full swing of the leg.
    Time::UseSteppedClock(1.0f / 30);
    GraphicsOptions o;
    o.width = 64, o.height = 64;
    GraphicsDevice::Open(o);
    SceneManager::CreateScene("Alloc");
    auto eye = SceneObject::Create("Eye");
    eye->transform()->position({0, 1, -4});
    eye->AddComponent<Camera>();

    auto hero = SceneObject::Create("Hero");
    // The hero stays inactive until its bone roots, solvers, posers and body are all assigned, and
    // is switched on only then.
    hero->SetActive(false);
    auto bones = Node("Bones", hero->transform());
    auto skeleton = Node("Skeleton", bones);
    auto hips = Node("Hips", skeleton, {0, 1, 0});
    auto leg = Node("Leg", hips, {0, -0.5f, 0});
    auto chest = Node("Chest", hips, {0, 0.4f, 0});
    skeleton->sceneObject()->AddComponent<BodyBone>();
    skeleton->sceneObject()->AddComponent<Animator>()->runtimeAnimatorController(Walk("Hips/Leg"));
    Node("Extra", hero->transform());
    auto c = hero->AddComponent<AssembledCharacter>();
    c->baseBoneRoot = bones;
    c->extraBoneRoot = hero->transform()->Find("Extra");
    std::vector<Ref<Transform>> hands;
    // The sign of x picks the side: -1 builds the left arm at -0.2 and 1 the right arm at 0.2. The
    // 0.01 in the forearm's z keeps shoulder, elbow and hand off one straight line, so the arm has
    // a plane to bend in.
    for (float x : {-1.0f, 1.0f}) {
        auto upper = Node(x < 0 ? "L UpperArm" : "R UpperArm", chest, {0.2f * x, 0, 0});
        auto fore = Node(x < 0 ? "L Forearm" : "R Forearm", upper, {0, -0.3f, 0.01f});
        auto hand = Node(x < 0 ? "L Hand" : "R Hand", fore, {0, -0.3f, 0});
        auto ik = upper->sceneObject()->AddComponent<LimbIK>();
        ik->bone1 = upper, ik->bone2 = fore, ik->bone3 = hand;
        (x < 0 ? c->LeftHandIK : c->RightHandIK) = ik;
        (x < 0 ? c->LeftHand : c->RightHand) = hand->sceneObject()->AddComponent<HandPoser>();
    }
    Skin(Node("Body", hero->transform()), hips, leg);
    hero->SetActive(true);

    // A skirt with a bone set of its own, played by its own animator.
    auto set = SceneObject::Create("SkirtBones");
    auto tail = Node("Tail", set->transform(), {0, 0.8f, 0.2f});
    auto bb = set->AddComponent<BodyBone>();
    auto part = SceneObject::Create("Skirt");
    auto ownHips = Node("Hips", part->transform(), {0, 1, 0});
    // The cloth has one bone inside the part, named like the hero's hips, and one in the separate
    // set that the skirt's animator moves.
    Skin(Node("SkirtCloth", part->transform()), ownHips, tail);
    auto skirt = part->AddComponent<BodyPart>();
    skirt->boneTemplate = bb;
    skirt->animationGroup = Walk("Tail");
    c->AddPart(skirt);

    // A pole in both hands, and a sleeve that follows the left forearm.
    auto pole = SceneObject::Create("Pole");
    auto p = pole->AddComponent<HandHoldProp>();
    p->HoldingHand = HandHoldProp::Hand::Both;
    p->LeftHandPoseRoot = Node("LeftGrip", pole->transform(), {-0.2f, 0, 0});
    p->RightHandPoseRoot = Node("RightGrip", pole->transform(), {0.2f, 0, 0});
    p->BindToCharacter(c);
    // With the pole at the mount, a grip lies 0.3 below and 0.35 in front of its shoulder, about
    // 0.46 away. The arm is about 0.6 long, so both hands can reach.
    p->Equip(Node("Mount", hero->transform(), {0, 1.1f, 0.35f}));
    auto sleeve = Node("Sleeve", hero->transform())->sceneObject()->AddComponent<LateUpdateConstrain>();
    sleeve->source = c->GetBone("L Forearm");

    for (int i = 0; i < 5; ++i) FrameLoop::Step(); // variants compile, lists grow
    // Taken after the warm-up, when the hands have already settled on the grips; the walk turns
    // only the leg, so the hand should still be here at the end.
    const Vector3 handBefore = c->GetBone("L Hand")->position();
    const long before = Testing::Allocations();
    for (int i = 0; i < 30; ++i) FrameLoop::Step();
    // The difference is taken before the expectations, so that nothing they allocate is counted.
    const long made = Testing::Allocations() - before;
    EXPECT_EQ(made, 0);
    // A character that did no work would also allocate nothing; this shows that the arm solver was
    // running.
    EXPECT_LT((c->GetBone("L Hand")->position() - p->LeftHandPoseRoot->position()).magnitude(), 0.01f)
        << "the hands kept their grips";
    EXPECT_LT((handBefore - c->GetBone("L Hand")->position()).magnitude(), 0.01f);
    // The skeleton's animator and the skirt's.
    EXPECT_EQ(c->animatorList.size(), 2u);
    FrameLoop::Shutdown();
    GraphicsDevice::Close();
}

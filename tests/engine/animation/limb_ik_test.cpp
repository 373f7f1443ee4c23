// LimbIK: an arm of two unit bones reaches a target within reach (lengths kept), stretches toward
// one beyond reach, bends toward its bend goal, turns its hand, and leaves a half-built limb alone.
#include "engine/animation/cloth.h"
#include "engine/animation/constraints.h"
#include "engine/animation/hand_poser.h"
#include "engine/animation/limb_ik.h"
#include "engine/base/error.h"
#include "engine/base/log.h"
#include "engine/graphics/skinned_mesh_renderer.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"

#include <gtest/gtest.h>

using namespace Engine;

namespace {

struct Arm {
    Ref<SceneObject> shoulder, elbow, hand, target, goal;
    Ref<LimbIK> ik;
};

Arm MakeArm() {
    Arm a;
    a.shoulder = SceneObject::Create("Shoulder");
    a.elbow = SceneObject::CreateChild("Elbow", a.shoulder->transform());
    a.elbow->transform()->localPosition({1, 0, 0});
    a.hand = SceneObject::CreateChild("Hand", a.elbow->transform());
    a.hand->transform()->localPosition({1, 0, 0});
    a.elbow->transform()->localRotation(Quaternion::Euler(0, 0, 20)); // a slight bend
    a.target = SceneObject::Create("Target");
    a.goal = SceneObject::Create("Goal");
    a.ik = a.shoulder->AddComponent<LimbIK>();
    a.ik->bone1 = a.shoulder->transform();
    a.ik->bone2 = a.elbow->transform();
    a.ik->bone3 = a.hand->transform();
    a.ik->target = a.target->transform();
    return a;
}

float Dist(Vector3 a, Vector3 b) {
    return (a - b).magnitude();
}

} // namespace

TEST(LimbIK, TheHandReachesItsTargetAndTheElbowBendsTowardItsGoal) {
    Log::SetTerminal(false);
    Time::UseSteppedClock(0.1f);
    SceneManager::CreateScene("IK");
    Arm a = MakeArm();
    a.target->transform()->position({1.2f, 0.6f, 0.3f});
    FrameLoop::Step(); // solved after the late updates
    const Vector3 s = a.shoulder->transform()->position(), e = a.elbow->transform()->position(),
                  h = a.hand->transform()->position();
    EXPECT_LT(Dist(h, a.target->transform()->position()), 1e-3f);
    EXPECT_NEAR(Dist(s, e), 1, 1e-4f);
    EXPECT_NEAR(Dist(e, h), 1, 1e-4f);

    // Out of reach: straight toward it.
    a.target->transform()->position({0, 5, 0});
    a.ik->Solve();
    EXPECT_GT(a.hand->transform()->position().y, 1.99f);

    // Goal: the elbow bends to the goal's side of the line to the target.
    a.target->transform()->position({1.5f, 0, 0});
    for (float side : {1.0f, -1.0f}) {
        a.goal->transform()->position({0.75f, 0, 2 * side});
        a.ik->bendModifier = LimbIK::BendModifier::Goal;
        a.ik->bendGoal = a.goal->transform();
        a.ik->Solve();
        EXPECT_GT(a.elbow->transform()->position().z * side, 0.3f) << side;
        EXPECT_LT(Dist(a.hand->transform()->position(), {1.5f, 0, 0}), 1e-3f);
    }

    // The hand takes the target's rotation by weight.
    a.target->transform()->rotation(Quaternion::Euler(0, 90, 0));
    a.ik->rotationWeight = 1;
    a.ik->Solve();
    EXPECT_LT(Quaternion::Angle(a.hand->transform()->rotation(), Quaternion::Euler(0, 90, 0)), 0.1f);

    // Weight 0, a destroyed bone or no target: nothing moves, nothing fails.
    const Vector3 before = a.hand->transform()->position();
    a.ik->positionWeight = 0;
    a.ik->rotationWeight = 0;
    a.target->transform()->position({-3, 0, 0});
    a.ik->Solve();
    EXPECT_LT(Dist(a.hand->transform()->position(), before), 1e-5f);
    a.ik->positionWeight = 1;
    SceneObject::DestroyImmediate(a.target);
    FrameLoop::Step();
    SceneObject::DestroyImmediate(a.hand);
    FrameLoop::Step();
    FrameLoop::Shutdown();
}

TEST(HandPoser, TheHandsBonesCopyTheGripsPoseByName) {
    Log::SetTerminal(false);
    Time::UseSteppedClock(0.1f);
    SceneManager::CreateScene("Hand");
    auto hand = SceneObject::Create("Hand");
    auto finger = SceneObject::CreateChild("Index", hand->transform());
    auto tip = SceneObject::CreateChild("IndexTip", finger->transform());
    auto thumb = SceneObject::CreateChild("Thumb", hand->transform());
    auto grip = SceneObject::Create("Grip");
    auto gripFinger = SceneObject::CreateChild("Index", grip->transform());
    auto gripTip = SceneObject::CreateChild("IndexTip", gripFinger->transform());
    gripFinger->transform()->localRotation(Quaternion::Euler(0, 0, 40));
    gripTip->transform()->localRotation(Quaternion::Euler(0, 0, 30));
    thumb->transform()->localRotation(Quaternion::Euler(10, 0, 0));
    auto poser = hand->AddComponent<HandPoser>();
    FrameLoop::Step(); // no pose root: nothing moves
    EXPECT_LT(Quaternion::Angle(finger->transform()->localRotation(), Quaternion()), 1e-3f);

    poser->poseRoot = grip->transform();
    poser->UpdateManual(); // at once
    EXPECT_LT(Quaternion::Angle(finger->transform()->localRotation(), Quaternion::Euler(0, 0, 40)), 0.01f);
    EXPECT_LT(Quaternion::Angle(tip->transform()->localRotation(), Quaternion::Euler(0, 0, 30)), 0.01f);
    EXPECT_LT(Quaternion::Angle(thumb->transform()->localRotation(), Quaternion::Euler(10, 0, 0)), 0.01f)
        << "a bone without a namesake keeps its pose";

    // Each frame follows the grip; a destroyed grip bone is passed over.
    gripFinger->transform()->localRotation(Quaternion::Euler(0, 0, 70));
    FrameLoop::Step();
    EXPECT_LT(Quaternion::Angle(finger->transform()->localRotation(), Quaternion::Euler(0, 0, 70)), 0.01f);
    SceneObject::DestroyImmediate(gripTip);
    FrameLoop::Step();
    SceneObject::DestroyImmediate(grip);
    FrameLoop::Step();
    FrameLoop::Shutdown();
}

TEST(Constraints, ParentAndScaleConstraintsFollowTheirWeightedSources) {
    Log::SetTerminal(false);
    Time::UseSteppedClock(0.1f);
    SceneManager::CreateScene("Constraints");
    auto a = SceneObject::Create("A"), b = SceneObject::Create("B"), sleeve = SceneObject::Create("Sleeve");
    a->transform()->position({0, 0, 0});
    b->transform()->position({2, 0, 0});
    b->transform()->rotation(Quaternion::Euler(0, 90, 0));
    auto follow = sleeve->AddComponent<ParentConstraint>();
    follow->AddSource({a->transform(), 1});
    follow->translationOffsets = {{0, 1, 0}};
    FrameLoop::Step();
    EXPECT_LT((sleeve->transform()->position() - Vector3(0, 1, 0)).magnitude(), 1e-4f);

    // Two sources of equal weight: halfway, half turned; offsets live in the source's space.
    follow->AddSource({b->transform(), 1});
    follow->translationOffsets = {{0, 0, 0}, {0, 0, 1}};
    FrameLoop::Step();
    const Vector3 fromB = b->transform()->TransformPoint({0, 0, 1}); // (3, 0, 0)
    EXPECT_LT((sleeve->transform()->position() - fromB * 0.5f).magnitude(), 1e-4f);
    EXPECT_NEAR(Quaternion::Angle(sleeve->transform()->rotation(), Quaternion::Euler(0, 45, 0)), 0, 0.1f);

    // Scale: the world scale of the source, under a scaled parent.
    auto big = SceneObject::Create("Big");
    big->transform()->localScale({2, 2, 2});
    auto parent = SceneObject::Create("Parent");
    parent->transform()->localScale({0.5f, 0.5f, 0.5f});
    sleeve->transform()->SetParent(parent->transform(), true);
    auto scale = sleeve->AddComponent<ScaleConstraint>();
    scale->AddSource({big->transform(), 1});
    FrameLoop::Step();
    EXPECT_NEAR(sleeve->transform()->lossyScale().x, 2, 1e-4f);

    // Destroyed sources are passed over; none left: nothing moves.
    SceneObject::DestroyImmediate(b);
    FrameLoop::Step();
    EXPECT_LT(sleeve->transform()->position().magnitude(), 1e-4f) << "on A alone (its offset is 0 now)";
    SceneObject::DestroyImmediate(a);
    SceneObject::DestroyImmediate(big);
    const Vector3 still = sleeve->transform()->position();
    FrameLoop::Step();
    EXPECT_LT((sleeve->transform()->position() - still).magnitude(), 1e-6f);
    EXPECT_THROW(follow->RemoveSource(5), OutOfRangeError);
    FrameLoop::Shutdown();
}

TEST(Cloth, ACapeSwingsWithinItsReachStaysOutOfItsCollidersAndComesOffCleanly) {
    Log::SetTerminal(false);
    Time::UseSteppedClock(1.0f / 30);
    SceneManager::CreateScene("Cloth");
    auto hero = SceneObject::Create("Hero");
    auto back = SceneObject::CreateChild("Back", hero->transform());
    // A cape of 2 x 6 vertices hanging from y = 0 to y = -2.5, all on the back bone.
    std::vector<Vector3> v;
    std::vector<BoneWeight> w;
    std::vector<float> reach;
    for (int r = 0; r < 6; ++r)
        for (float x : {-0.3f, 0.3f}) {
            v.push_back({x, -0.5f * static_cast<float>(r), 0});
            w.push_back({1, 0, 0, 0, 0, 0, 0, 0});
            reach.push_back(r == 0 ? 0.0f : 0.3f * static_cast<float>(r)); // the collar is pinned
        }
    std::vector<int> tris;
    for (int r = 0; r < 5; ++r)
        tris.insert(tris.end(), {r * 2, r * 2 + 2, r * 2 + 1, r * 2 + 1, r * 2 + 2, r * 2 + 3});
    auto mesh = MakeRef<Mesh>();
    mesh->vertices(v);
    mesh->triangles(tris);
    mesh->boneWeights(w);
    mesh->bindposes({Matrix4x4()});
    auto skin = back->AddComponent<SkinnedMeshRenderer>();
    skin->sharedMesh(mesh);
    skin->bones({back->transform()});
    auto ball = SceneObject::Create("Ball");
    ball->transform()->position({0, -2.2f, 0.25f});
    auto cape = back->AddComponent<Cloth>();
    cape->maxDistances = reach;
    cape->sphereColliders = {{ball->transform(), 0.4f}};
    cape->damping = 0.02f;

    // The hero runs to +x: the cape trails, pinned at the collar, within each vertex's reach.
    for (int i = 0; i < 30; ++i) {
        hero->transform()->position({0.05f * static_cast<float>(i), 0, 0});
        FrameLoop::Step();
        const auto& p = cape->vertices();
        ASSERT_EQ(p.size(), v.size());
        for (std::size_t k = 0; k < p.size(); ++k) {
            EXPECT_LE((p[k] - v[k]).magnitude(), reach[k] + 1e-4f) << k;
            const Vector3 centre = back->transform()->InverseTransformPoint(ball->transform()->position());
            if (reach[k] > 0)
                EXPECT_GE((p[k] - centre).magnitude(), 0.4f - 1e-4f) << "vertex " << k << " frame " << i;
        }
    }
    hero->transform()->position({1.5f, 0, 0}); // a sudden stop: the hem swings on
    FrameLoop::Step();
    FrameLoop::Step();
    const auto& p = cape->vertices();
    EXPECT_EQ(p[0], v[0]) << "the collar stays";
    EXPECT_GT((p[11] - v[11]).magnitude(), 0.2f) << "the hem swings away from its skinned place";

    // What is drawn and baked is the simulated cape; without the cloth, the skinned one.
    auto baked = MakeRef<Mesh>();
    skin->BakeMesh(baked);
    EXPECT_LT((baked->vertices()[11] - p[11]).magnitude(), 1e-5f);
    SceneObject::Destroy(cape);
    FrameLoop::Step();
    skin->BakeMesh(baked);
    EXPECT_LT((baked->vertices()[11] - v[11]).magnitude(), 1e-5f);
    EXPECT_FALSE(skin->HasOverride());
    FrameLoop::Shutdown();
}

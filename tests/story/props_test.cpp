// Props on an assembled character: a held prop puts both arm solvers and hand posers on its grips
// so that the hands reach them, binding happens once (and binding to nobody blocks nothing),
// sleeves follow their constraints once mounted, a backpack hangs under its mount on the "Role"
// layer and plays in step, and the junior dress's bone table answers as the outfit needs.
#include "story/character/assembled_character.h"
#include "story/character/bones_helper.h"
#include "story/character/hand_hold_prop.h"
#include "story/character/late_update_constrain.h"

#include "engine/base/log.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/time.h"

#include <gtest/gtest.h>

using namespace Engine;

namespace {

// Builds small characters and props from bare scene nodes and checks what binding, equipping and
// rebinding change on them. Hero and Pole wire up a rig by hand while it is inactive and then
// switch it on, so components wake with their fields set. The tests bind a prop, equip it, and
// step the frame loop where solvers or followers have to run before bones are compared with grips
// or sources. Names link the pieces: the side letter that starts a bone's name pairs a grip's
// finger with the hand's.
class PropsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetTerminal(false);
        Time::UseSteppedClock(0.1f);
        // The clock is shared by all tests in the program, so time left over from an earlier one
        // is cleared.
        Time::Reset();
        SceneManager::CreateScene("Props");
        // The scene is built in code, so the layer gets its name here; the backpack test expects
        // number 9.
        Layers::SetName(9, "Role");
    }
    void TearDown() override { FrameLoop::Shutdown(); }

    static Ref<Transform> Node(const std::string& name, const Ref<Transform>& parent, Vector3 at = {}) {
        auto o = SceneObject::Create(name);
        // A null parent leaves the node at the scene's root. The position is set after parenting,
        // so it is relative to the parent.
        if (parent) o->transform()->SetParent(parent, false);
        o->transform()->localPosition(at);
        return o->transform();
    }

    /// A hero with two arms (upper arm 0.3, forearm 0.3) and a hand of two finger bones each,
    /// with their solvers and posers, and a backpack mount; assembled at start.
    Ref<AssembledCharacter> Hero() {
        auto hero = SceneObject::Create("Hero");
        // Inactive until the whole rig is wired, because the character assembles itself when it
        // starts and needs its roots, solvers and posers by then.
        hero->SetActive(false);
        auto bones = Node("Bones", hero->transform());
        auto skeleton = Node("Skeleton", bones);
        auto chest = Node("Chest", skeleton, {0, 1.4f, 0});
        skeleton->sceneObject()->AddComponent<BodyBone>();
        Node("Extra", hero->transform());
        auto c = hero->AddComponent<AssembledCharacter>();
        c->baseBoneRoot = bones;
        c->extraBoneRoot = hero->transform()->Find("Extra");
        c->BackpackRoot = Node("Back", chest, {0, 0, -0.2f});
        for (const char* side : {"L", "R"}) {
            // Mirrors the arm: the left shoulder sits at x -0.2 and the right at 0.2.
            const float x = side[0] == 'L' ? -1.0f : 1.0f;
            auto upper = Node(std::string(side) + " UpperArm", chest, {0.2f * x, 0, 0});
            // The 0.01 forward keeps shoulder, elbow and wrist off one straight line, which would
            // define no plane for the elbow to bend in.
            auto fore = Node(std::string(side) + " Forearm", upper, {0, -0.3f, 0.01f});
            auto hand = Node(std::string(side) + " Hand", fore, {0, -0.3f, 0});
            Node(std::string(side) + " Finger", hand, {0, -0.05f, 0});
            // The solver sits on the upper arm and takes the three joints from shoulder to hand.
            auto ik = upper->sceneObject()->AddComponent<LimbIK>();
            ik->bone1 = upper;
            ik->bone2 = fore;
            ik->bone3 = hand;
            auto poser = hand->sceneObject()->AddComponent<HandPoser>();
            (side[0] == 'L' ? c->LeftHandIK : c->RightHandIK) = ik;
            (side[0] == 'L' ? c->LeftHand : c->RightHand) = poser;
        }
        hero->SetActive(true);
        return c;
    }

    /// A pole held in both hands, its grips 0.4 apart in front of the chest; each grip holds a
    /// finger pose bent 40 degrees.
    static Ref<HandHoldProp> Pole(bool withAnimator = false) {
        auto pole = SceneObject::Create("Pole");
        auto left = Node("LeftGrip", pole->transform(), {-0.2f, 0, 0});
        auto right = Node("RightGrip", pole->transform(), {0.2f, 0, 0});
        // Named like the hero's finger bones, so the 40 degrees here can be looked for on the
        // hero's fingers under the same names.
        Node("L Finger", left)->localEulerAngles({40, 0, 0});
        Node("R Finger", right)->localEulerAngles({40, 0, 0});
        auto shown = SceneObject::Create("InHands");
        shown->transform()->SetParent(pole->transform(), false);
        auto stowed = SceneObject::Create("OnBack");
        stowed->transform()->SetParent(pole->transform(), false);
        // Switched off before the prop component is added, so that it wakes with its grips and
        // objects already assigned.
        pole->SetActive(false);
        auto p = pole->AddComponent<HandHoldProp>();
        p->HoldingHand = HandHoldProp::Hand::Both;
        p->LeftHandPoseRoot = left;
        p->RightHandPoseRoot = right;
        // Only the right arm gets an elbow goal, so one equip covers both ways of bending.
        p->RightArmBendGoal = Node("RightElbowGoal", pole->transform(), {0.6f, 0, 0});
        p->nObj = shown;
        p->SpObj = stowed;
        // Optional, because unbinding behaves differently for a prop without an animator.
        if (withAnimator) p->animator = pole->AddComponent<Animator>();
        pole->SetActive(true);
        return p;
    }
};

} // namespace

TEST_F(PropsTest, BothHandsReachAHeldPropsGripsAndLetGo) {
    auto c = Hero();
    auto pole = Pole();
    EXPECT_FALSE(pole->LeftHandPoseRoot->sceneObject()->activeSelf())
        << "grips are hidden when the prop wakes";
    // Puts the grips within reach: each is 0.3 below and 0.35 in front of its shoulder, about 0.46
    // away, and an arm is about 0.6 long.
    auto mount = Node("Mount", c->transform(), {0, 1.1f, 0.35f});

    // An unbound prop still swaps its held and stowed objects; only the character's arms are left
    // out.
    pole->Equip(mount);
    EXPECT_FALSE(c->RightHandIK->enabled()) << "not bound: the hands do nothing";
    EXPECT_TRUE(pole->nObj->activeSelf());
    EXPECT_FALSE(pole->SpObj->activeSelf());
    pole->Unequip();

    pole->BindToCharacter(c);
    pole->Equip(mount);
    EXPECT_EQ(pole->transform()->parent().Get(), mount.Get());
    EXPECT_EQ(c->LeftHandIK->target.Get(), pole->LeftHandPoseRoot.Get());
    EXPECT_EQ(c->LeftHandIK->bendModifier, LimbIK::BendModifier::Arm) << "no bend goal on the left";
    EXPECT_EQ(c->RightHandIK->bendModifier, LimbIK::BendModifier::Goal);
    EXPECT_EQ(c->RightHandIK->bendGoal.Get(), pole->RightArmBendGoal.Get());
    // Checked before any frame has run, so Equip itself must apply the right hand's pose.
    EXPECT_FLOAT_EQ(c->GetBone("R Finger")->localEulerAngles().x, 40) << "the right hand poses at once";
    // The solvers move the arms during a frame, so hand positions mean nothing until one has run.
    FrameLoop::Step();
    for (const char* side : {"L", "R"}) {
        auto hand = c->GetBone(std::string(side) + " Hand");
        auto grip = side[0] == 'L' ? pole->LeftHandPoseRoot : pole->RightHandPoseRoot;
        EXPECT_LT((hand->position() - grip->position()).magnitude(), 0.01f)
            << side << " hand reaches its grip";
        EXPECT_NEAR(c->GetBone(std::string(side) + " Finger")->localEulerAngles().x, 40, 0.1f) << side;
    }

    // Letting go switches the solvers off and clears the bend goal and the pose, but the target
    // stays. Whether a prop is held therefore can't be told from the target.
    pole->Unequip();
    EXPECT_FALSE(c->LeftHandIK->enabled());
    EXPECT_FALSE(c->RightHandIK->bendGoal);
    EXPECT_FALSE(c->RightHand->poseRoot);
    EXPECT_EQ(c->LeftHandIK->target.Get(), pole->LeftHandPoseRoot.Get()) << "the target is left as it was";
    EXPECT_FALSE(pole->nObj->activeSelf());
    EXPECT_TRUE(pole->SpObj->activeSelf());

    // One hand without a grip of its own reaches for the prop itself, and poses nothing.
    auto stick = Pole();
    stick->HoldingHand = HandHoldProp::Hand::LeftHand;
    // With no grip, the target falls back to the prop's own transform and the poser gets no pose
    // root.
    stick->LeftHandPoseRoot = nullptr;
    stick->BindToCharacter(c);
    // Equipping works without a mount as well.
    stick->Equip(nullptr);
    EXPECT_EQ(c->LeftHandIK->target.Get(), stick->transform().Get());
    EXPECT_FALSE(c->LeftHand->poseRoot);
    EXPECT_FALSE(c->RightHandIK->enabled());
}

TEST_F(PropsTest, BindingHappensOnceAndBindingNobodyBlocksNothing) {
    auto c = Hero();
    const std::size_t before = c->animatorList.size();
    auto pole = Pole(true);
    pole->BindToCharacter(nullptr); // no character stored: this once blocked every later bind
    EXPECT_FALSE(pole->_binded);
    pole->BindToCharacter(c);
    // The second bind to the same hero, and the one to another hero after it, are both ignored:
    // the first character stays and its animator is listed once.
    pole->BindToCharacter(c);
    pole->BindToCharacter(Hero());
    EXPECT_EQ(pole->Character.Get(), c.Get());
    EXPECT_EQ(c->animatorList.size(), before + 1) << "its animator joins once";
    EXPECT_EQ(c->extraBoneAnimators.size(), 1u);
    // Takes the prop's animator out of the character's list again, which brings the count back to
    // its start.
    pole->UnBind();
    EXPECT_FALSE(pole->_binded);
    EXPECT_EQ(c->animatorList.size(), before);

    auto bare = Pole(false);
    bare->BindToCharacter(c);
    // Without an animator this changes nothing: the flag and the character both stay, so the prop
    // can't be bound to somebody else.
    bare->UnBind();
    EXPECT_TRUE(bare->_binded) << "a prop without animator stays bound";
    EXPECT_EQ(bare->Character.Get(), c.Get());

    // A backpack hangs under the mount on the Role layer, its animator in step; it always unbinds.
    auto pack = SceneObject::Create("Backpack");
    // A child, to show that the layer is set on the whole pack and not just on its root.
    auto strap = Node("Strap", pack->transform());
    pack->transform()->localPosition({0, 0.1f, 0});
    auto bp = pack->AddComponent<BackpackProp>();
    bp->animator = pack->AddComponent<Animator>();
    bp->BindToCharacter(nullptr);
    EXPECT_FALSE(bp->_binded);
    bp->BindToCharacter(c);
    EXPECT_EQ(pack->transform()->parent().Get(), c->BackpackRoot.Get());
    EXPECT_EQ(pack->transform()->localPosition().y, 0.1f) << "local placement kept";
    EXPECT_EQ(strap->sceneObject()->layer(), 9);
    EXPECT_EQ(c->animatorList.size(), before + 1);
    // Run while the pack's animator, which has no controller, is in the list; getting through is
    // the check.
    c->SyncAnimators();
    bp->UnBind();
    EXPECT_FALSE(bp->_binded);
    EXPECT_FALSE(bp->Character);
    EXPECT_EQ(c->animatorList.size(), before);
    // The same pack again without an animator. Unlike the held prop above, it has to unbind.
    bp->animator = nullptr;
    bp->BindToCharacter(c);
    bp->UnBind();
    EXPECT_FALSE(bp->_binded) << "without animator too";
}

TEST_F(PropsTest, SleevesFollowTheirConstraintsOnceMounted) {
    auto c = Hero();
    // A coat's bone set: a sleeve locator constrained to the forearm, and a plain hem bone.
    auto set = SceneObject::Create("CoatBones");
    auto sleeve = Node("L_elbow_locator_01", set->transform());
    auto follow = sleeve->sceneObject()->AddComponent<ParentConstraint>();
    // It has the name of a bone on the hero, and that name is what leads the constraint over to
    // the hero's own forearm.
    auto stray = SceneObject::Create("L Forearm"); // a source of the coat's own: retargeted
    follow->sources = {{stray->transform(), 1}};
    // The offsets run parallel to the sources, one entry each.
    follow->translationOffsets = {{0, 0.1f, 0}};
    follow->rotationOffsets = {{0, 90, 0}};
    follow->constraintActive = false; // only the follower moves the sleeve here
    // The hem carries a constraint too, without sources, and must get no follower.
    Node("Hem", set->transform())->sceneObject()->AddComponent<ParentConstraint>();
    auto bb = set->AddComponent<BodyBone>();
    auto coat = SceneObject::Create("Coat")->AddComponent<BodyPart>();
    coat->boneTemplate = bb;
    c->AddPart(coat);
    // The character keeps the set under the template's name. The checks use the sleeve found
    // there, not the one built above.
    auto mine = c->extraBones.at("CoatBones");
    auto copied = mine->transform()->Find("L_elbow_locator_01");
    ASSERT_TRUE(copied);

    // With no hand holding anything, no follower is added.
    mine->MountSleeves(HandHoldProp::Hand::None);
    EXPECT_FALSE(copied->GetComponent<LateUpdateConstrain>());
    auto pole = Pole();
    pole->BindToCharacter(c);
    // Equipping twice and then mounting directly must still leave a single follower on the sleeve.
    pole->Equip(nullptr);
    pole->Equip(nullptr);
    mine->MountSleeves(HandHoldProp::Hand::LeftHand);
    EXPECT_EQ(copied->sceneObject()->GetComponents<LateUpdateConstrain>().size(), 1u) << "one follower";
    EXPECT_FALSE(mine->transform()->Find("Hem")->GetComponent<LateUpdateConstrain>()) << "not a sleeve";
    auto f = copied->GetComponent<LateUpdateConstrain>();
    auto forearm = c->GetBone("L Forearm");
    EXPECT_EQ(f->source.Get(), forearm.Get()) << "the source, retargeted to the skeleton";
    EXPECT_EQ(f->positionOffset.y, 0.1f);
    pole->Unequip(); // the arm solver moves the forearm after the late updates: keep it still
    FrameLoop::Step();
    // The offset counts in the forearm's own space, so it turns with the arm.
    EXPECT_LT((copied->position() - forearm->TransformPoint({0, 0.1f, 0})).magnitude(), 1e-4f);
    // The offset is multiplied on the right, which applies the 90 degrees in the forearm's own
    // frame. The check compares angles because a quaternion and its negative are the same
    // rotation.
    const Quaternion want = forearm->rotation() * Quaternion::Euler({0, 90, 0});
    EXPECT_LT(Quaternion::Angle(copied->rotation(), want), 0.1f);
}

TEST_F(PropsTest, TheJuniorDressBoneTable) {
    EXPECT_EQ(BonesHelper::FindBindBoneName("qunzi_Bone07"), "Role_001_Junior_dress_002 Pelvis");
    EXPECT_EQ(BonesHelper::FindBindBoneName("pijian_Bo05"), "Role_001_Junior_dress_002 L UpperArm");
    EXPECT_EQ(BonesHelper::FindBindBoneName("Role_001_Junior_dress_002_hair_Bone25"),
              "Role_001_Junior_dress_002 Head");
    // A name without a binding gives an empty string, while the child list below gives null for an
    // unknown bone, so that result has to be tested before use.
    EXPECT_EQ(BonesHelper::FindBindBoneName("qunzi_Bone02"), "");
    auto head = BonesHelper::GetChildBoneNameList("Role_001_Junior_dress_002 Head");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->size(), 15u);
    // The list ends with the bone itself, after the ones bound to it.
    EXPECT_EQ(head->back(), "Role_001_Junior_dress_002 Head");
    EXPECT_EQ(BonesHelper::GetChildBoneNameList("Role_001_Junior_dress_002 Pelvis")->front(), "qunzi_Bone15");
    EXPECT_FALSE(BonesHelper::GetChildBoneNameList("Nope"));

    // A skirt prop rebinds under the thigh, like the leg ribbons; a prop of no table bone stays.
    auto body = SceneObject::Create("Body");
    auto pelvis = Node("Role_001_Junior_dress_002 Pelvis", body->transform());
    auto thigh = Node("Role_001_Junior_dress_002 R Thigh", pelvis);
    auto bones = BonesHelper::GetAllBone(body->transform());
    // The root counts as well: Body, pelvis and thigh.
    EXPECT_EQ(bones.size(), 3u);
    auto skirt = SceneObject::Create("SkirtProp");
    Node("Mesh", skirt->transform())->sceneObject()->AddComponent<Animator>(); // not a bone
    // The table binds this bone to the pelvis, yet rebinding hangs the whole prop under the right
    // thigh. The node before it is no table bone and must be passed over.
    Node("qunzi_Bone07", skirt->transform());
    BonesHelper::RebindBone(bones, skirt);
    EXPECT_EQ(skirt->transform()->parent().Get(), thigh.Get());
    auto loose = SceneObject::Create("Loose");
    Node("Other", loose->transform());
    BonesHelper::RebindBone(bones, loose);
    EXPECT_FALSE(loose->transform()->parent());

    // Three bones give two entries: thigh and pelvis share the empty key, and the thigh came
    // first.
    auto found = BonesHelper::FindBones({thigh, pelvis, Node("lingjie_Bone02", nullptr)});
    EXPECT_EQ(found.size(), 2u);
    EXPECT_EQ(found.at("").Get(), thigh.Get()) << "bones outside the table share the empty key, first wins";
    // A second bone of the same name makes GetAllBone throw, where FindBones above keeps the
    // first.
    Node("Role_001_Junior_dress_002 R Thigh", body->transform());
    EXPECT_THROW(BonesHelper::GetAllBone(body->transform()), ArgumentError);
}

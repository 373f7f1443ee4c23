/*
 * Attaches props to a character by writing into its arm solvers, hand posers and animator lists.
 * Binding stores the character and adds the prop's animator; equipping then sets up the hands
 * named by HoldingHand, and unequipping resets them. Without a bound character, Equip still moves
 * the prop and swaps its objects but leaves hands and sleeves alone.
 */
#include "story/character/hand_hold_prop.h"

#include "story/character/assembled_character.h"

#include <algorithm>

using namespace Engine;

namespace {

void Join(AssembledCharacter& c, const Ref<Animator>& a) {
    c.extraBoneAnimators.push_back(a);
    c.animatorList.push_back(a);
}

// Removes every entry equal to the animator from both lists, so one that was added twice goes
// completely and one that is absent changes nothing.
void Leave(AssembledCharacter& c, const Ref<Animator>& a) {
    auto drop = [&](std::vector<Ref<Animator>>& list) {
        list.erase(std::remove(list.begin(), list.end(), a), list.end());
    };
    drop(c.extraBoneAnimators);
    drop(c.animatorList);
}

} // namespace

void HandHoldProp::OnCreate() {
    if (LeftHandPoseRoot) LeftHandPoseRoot->sceneObject()->SetActive(false);
    if (RightHandPoseRoot) RightHandPoseRoot->sceneObject()->SetActive(false);
}

void HandHoldProp::Equip(const Ref<Transform>& parent) {
    if (parent) transform()->SetParent(parent, false);
    switch (HoldingHand) {
    case Hand::Both:
        EquipLeftHand();
        EquipRightHand();
        break;
    case Hand::RightHand:
        EquipRightHand();
        break;
    case Hand::LeftHand:
        EquipLeftHand();
        break;
    case Hand::None:
        break;
    }
    // The swap needs both objects; a prop with only one of them keeps that object's visibility as
    // it is.
    if (nObj && SpObj) {
        nObj->SetActive(true);
        SpObj->SetActive(false);
    }
    // Sleeves are mounted for both hands, whichever hand holds the prop.
    if (Character)
        for (const auto& [n, set] : Character->extraBones)
            if (set) set->MountSleeves(Hand::Both);
}

void HandHoldProp::Unequip() {
    switch (HoldingHand) {
    case Hand::Both:
        UneqipLeftHand();
        UneqipRightHand();
        break;
    case Hand::RightHand:
        UneqipRightHand();
        break;
    case Hand::LeftHand:
        UneqipLeftHand();
        break;
    case Hand::None:
        break;
    }
    if (nObj && SpObj) {
        nObj->SetActive(false);
        SpObj->SetActive(true);
    }
}

void HandHoldProp::EquipLeftHand() {
    EquipHand(false);
}
void HandHoldProp::EquipRightHand() {
    EquipHand(true);
}
void HandHoldProp::UneqipLeftHand() {
    ReleaseHand(false);
}
void HandHoldProp::UneqipRightHand() {
    ReleaseHand(true);
}

void HandHoldProp::EquipHand(bool right) {
    if (!Character) return;
    const Ref<Transform>& pose = right ? RightHandPoseRoot : LeftHandPoseRoot;
    const Ref<Transform>& goal = right ? RightArmBendGoal : LeftArmBendGoal;
    const Ref<LimbIK>& ik = right ? Character->RightHandIK : Character->LeftHandIK;
    const Ref<HandPoser>& poser = right ? Character->RightHand : Character->LeftHand;
    // A hand without a pose root still reaches for the prop itself.
    if (ik) ik->target = pose ? pose : transform();
    if (poser) {
        poser->poseRoot = pose;
        if (right) poser->UpdateManual();
    }
    if (ik) {
        // The mode follows the goal: Goal is chosen only when there is a transform to point the
        // elbow at.
        ik->bendModifier = goal ? LimbIK::BendModifier::Goal : LimbIK::BendModifier::Arm;
        ik->bendGoal = goal;
        ik->enabled(true);
    }
}

void HandHoldProp::ReleaseHand(bool right) {
    if (!Character) return;
    const Ref<LimbIK>& ik = right ? Character->RightHandIK : Character->LeftHandIK;
    const Ref<HandPoser>& poser = right ? Character->RightHand : Character->LeftHand;
    // Undoes what EquipHand set, except the solver's target, which stays but has no use while the
    // solver is disabled.
    if (poser) poser->poseRoot = nullptr;
    if (ik) {
        ik->bendModifier = LimbIK::BendModifier::Arm;
        ik->bendGoal = nullptr;
        ik->enabled(false);
    }
}

void HandHoldProp::BindToCharacter(const Ref<AssembledCharacter>& c) {
    if (_binded) return;
    // With no argument, a character stored earlier is used, such as the one that UnBind leaves in
    // place.
    if (c) Character = c;
    // Binding to nobody would leave the prop counted as bound to no character, refusing every
    // later bind: it does nothing instead.
    if (!Character) return;
    if (animator) Join(*Character, animator);
    _binded = true;
}

void HandHoldProp::UnBind() {
    if (!_binded || !Character || !animator) return;
    Leave(*Character, animator);
    _binded = false;
}

void BackpackProp::BindToCharacter(const Ref<AssembledCharacter>& c) {
    // Unlike HandHoldProp, no stored character stands in for a missing one.
    if (_binded || !c) return;
    Character = c;
    if (c->BackpackRoot) transform()->SetParent(c->BackpackRoot, false);
    c->ChangeLayer(transform(), "Role");
    if (animator) Join(*c, animator);
    _binded = true;
}

void BackpackProp::UnBind() {
    // Only the list removal needs a living character and an animator. The fields are cleared in
    // any case, so the backpack can be bound again.
    if (_binded && Character && animator) Leave(*Character, animator);
    Character = nullptr;
    _binded = false;
}

// Props that a character carries. A HandHoldProp is gripped with the left hand, the right hand or
// both: the character's arm solvers (LeftHandIK, RightHandIK) reach for the prop's pose roots and
// its hand posers take the poses below them; equipping shows nObj, hides SpObj and makes the
// sleeves of the character's extra bone sets follow their constraints. A BackpackProp hangs under
// the character's BackpackRoot. Either may bring an animator that then plays in step with the body.
//
//     local sword = RH.LoadGameObject("Sword", nil, false):GetComponent(Native.HandHoldProp)
//     sword:BindToCharacter(hero)            -- first: the hands and sleeves find the character
//     sword:Equip(hero:GetBone("R Hand"))    -- then under a node the script chooses
//     sword:Unequip()
//
// A prop holds its character by handle; a destroyed character reads as none.
#pragma once
#include "engine/animation/animator.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"

class AssembledCharacter;

class SCRIPT() HandHoldProp final : public Engine::Component {
public:
    enum class SCRIPT() Hand { None = 0, LeftHand = 1, RightHand = 2, Both = 3 };

    STORED() Hand HoldingHand = Hand::None;
    /// The grip of each hand, and what its arm reaches for; deactivated when the prop wakes.
    STORED() Engine::Ref<Engine::Transform> LeftHandPoseRoot;
    STORED() Engine::Ref<Engine::Transform> RightHandPoseRoot;
    /// Where each elbow points; none bends the arm from its own pose.
    STORED() Engine::Ref<Engine::Transform> LeftArmBendGoal;
    STORED() Engine::Ref<Engine::Transform> RightArmBendGoal;
    STORED() Engine::Ref<Engine::Animator> animator;
    /// Shown while equipped.
    STORED() Engine::Ref<Engine::SceneObject> nObj;
    /// Shown while not equipped.
    STORED() Engine::Ref<Engine::SceneObject> SpObj;
    STORED() std::string nPos;
    STORED() std::string spPos;
    Engine::Ref<AssembledCharacter> Character;
    bool _binded = false;

    /// Under parent (local placement kept; none stays put), the hands grip, nObj shows, and the
    /// sleeves of a bound character follow.
    void Equip(const Engine::Ref<Engine::Transform>& parent);
    /// The hands let go and SpObj shows; the prop and the sleeve followers stay where they are.
    void Unequip();
    /// Binds once: the prop's animator joins the character's. None with no character stored does
    /// nothing, so a later bind still works.
    void BindToCharacter(const Engine::Ref<AssembledCharacter>& c);
    /// Only a prop with an animator leaves its character (the animator leaves its lists).
    void UnBind();

protected:
    void OnCreate() override;

private:
    void EquipLeftHand();
    void EquipRightHand();
    void UneqipLeftHand();
    void UneqipRightHand();
    void EquipHand(bool right);
    void ReleaseHand(bool right);
};

class SCRIPT() BackpackProp final : public Engine::Component {
public:
    enum class SCRIPT() BackpackEquipLocation { BackpackRoot = 0, Other = 1 };

    /// Kept for the scripts: binding always uses the backpack mount.
    STORED() BackpackEquipLocation location = BackpackEquipLocation::BackpackRoot;
    STORED() std::string locationName;
    STORED() Engine::Ref<Engine::Animator> animator;
    Engine::Ref<AssembledCharacter> Character;
    bool _binded = false;

    /// Under c's BackpackRoot (local placement kept), on the "Role" layer, its animator in step.
    /// Nothing when bound already or for none.
    void BindToCharacter(const Engine::Ref<AssembledCharacter>& c);
    /// Always unbinds; the animator leaves the character's lists; the prop stays where it is.
    void UnBind();
};

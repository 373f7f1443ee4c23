// LimbIK: a two-bone solver that makes a limb (upper bone, lower bone, end bone) reach a target.
//
// After the late updates (the animator has posed the limb) the end bone moves toward the target
// by positionWeight, the lower bone keeping its length; the limb bends in the plane that its
// bendModifier chooses: Arm keeps the plane of the limb's present pose, Goal bends toward the
// bendGoal object. rotationWeight turns the end bone toward the target's rotation. A missing
// bone or target leaves the limb as the animation posed it.
//
//     auto ik = arm->AddComponent<LimbIK>();
//     ik->bone1 = shoulder; ik->bone2 = elbow; ik->bone3 = hand;
//     ik->target = prop->transform(); ik->bendModifier = LimbIK::BendModifier::Goal;
#pragma once
#include "engine/reflect/annotations.h"
#include "engine/scene/component.h"
#include "engine/scene/transform.h"

namespace Engine {

class SCRIPT() LimbIK final : public Component {
public:
    enum class SCRIPT() BendModifier { Animation = 0, Target = 1, Parent = 2, Arm = 3, Goal = 4 };

    STORED() Ref<Transform> bone1, bone2, bone3;
    STORED() Ref<Transform> target;
    STORED() Ref<Transform> bendGoal;
    /// Animation, Target, Parent and Arm all keep the limb's present bending plane; Goal bends
    /// toward bendGoal (as Arm without one).
    STORED() BendModifier bendModifier = BendModifier::Arm;
    STORED() float positionWeight = 1;
    STORED() float rotationWeight = 0;

    /// Solves now (the frame loop does it after the late updates).
    void Solve();
    NOSCRIPT static void SolveAll();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    int registryIndex_ = -1;
};

namespace Internal {
/// Runs the limb solvers and then the hand posers after every frame's late updates.
void HookPoseSolvers();
} // namespace Internal

} // namespace Engine

// LateUpdateConstrain: after the frame's late updates (so after the animation), the object takes
// the source's placement: its position is positionOffset carried from the source's space into the
// world, its rotation the source's followed by rotationOffset (Euler degrees). A held prop mounts
// one on each sleeve bone so that the sleeve follows the arm that grips.
//
//     local f = sleeve:AddComponent(Native.LateUpdateConstrain)
//     f.source = hero:GetBone("L Forearm"); f.positionOffset = Native.Engine.Vector3(0, 0.1, 0)
#pragma once
#include "engine/scene/component.h"
#include "engine/scene/transform.h"

class SCRIPT() LateUpdateConstrain final : public Engine::Component {
public:
    STORED() Engine::Ref<Engine::Transform> source;
    STORED() Engine::Vector3 positionOffset;
    STORED() Engine::Vector3 rotationOffset;

protected:
    void OnLateUpdate() override;
};

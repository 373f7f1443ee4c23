// HandPoser: a hand that takes a pose from another hierarchy (a prop's grip).
//
// Each bone below the poser's object copies the local rotation of the bone of the same name below
// poseRoot, after the late updates (and after the animator) every frame. Bones without a namesake
// keep the animation's pose; without a poseRoot nothing is copied. UpdateManual applies at once.
//
//     hand->poseRoot = prop->transform()->Find("LeftGrip");
//     hand->UpdateManual();
#pragma once
#include "engine/reflect/annotations.h"
#include "engine/scene/component.h"
#include "engine/scene/transform.h"

#include <vector>

namespace Engine {

class SCRIPT() HandPoser final : public Component {
public:
    /// The pose to copy; none copies nothing.
    STORED() Ref<Transform> poseRoot;
    /// How much of the pose is taken, 0 to 1.
    STORED() float weight = 1;

    /// Copies the pose now.
    void UpdateManual();
    NOSCRIPT static void UpdateAll();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void Pair(Transform* mine, Transform* theirs);
    struct Link {
        Ref<Transform> bone, pose;
    };
    std::vector<Link> links_;
    Transform* pairedWith_ = nullptr;
    int registryIndex_ = -1;
};

} // namespace Engine

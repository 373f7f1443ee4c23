// Cloth: the vertices of a skinned renderer swing around their skinned places.
//
// Each vertex may stray from where the skin puts it by its maxDistances entry (0, or a missing
// entry, pins it there); between those bounds it keeps its speed, falls under gravity, slows by
// damping and is pushed out of the sphere and capsule colliders. It runs each frame after the
// constraints, just before drawing, and the renderer draws, bakes and hits the simulated places.
// Disabling or destroying the cloth gives the renderer its skinned vertices back.
//
//     auto cape = back->AddComponent<Cloth>();   // beside the cape's SkinnedMeshRenderer
//     cape->maxDistances = distances;             // 0 along the collar
//     cape->sphereColliders = {{hips, 0.25f}};
#pragma once
#include "engine/reflect/annotations.h"
#include "engine/scene/component.h"
#include "engine/scene/transform.h"

#include <vector>

namespace Engine {

class SkinnedMeshRenderer;

struct SCRIPT() ClothSphereCollider {
    Ref<Transform> center;
    float radius = 0.1f;
};

struct SCRIPT() ClothCapsuleCollider {
    Ref<Transform> start, end;
    float radius = 0.1f;
};

class SCRIPT() Cloth final : public Component {
public:
    /// How far each vertex may leave its skinned place (in the renderer's space); 0 pins.
    STORED() std::vector<float> maxDistances;
    STORED() std::vector<ClothSphereCollider> sphereColliders;
    STORED() std::vector<ClothCapsuleCollider> capsuleColliders;
    STORED() bool useGravity = true;
    /// World acceleration added to gravity.
    STORED() Vector3 externalAcceleration;
    /// The part of its speed a vertex loses each step, 0 to 1.
    STORED() float damping = 0.05f;

    /// Puts every vertex back on its skinned place, at rest.
    void ResetCloth();
    /// The simulated places (the renderer's space); empty before the first step.
    PROPERTY const std::vector<Vector3>& vertices() const noexcept { return pos_; }

    NOSCRIPT void Simulate(float dt);
    NOSCRIPT static void SimulateAll();

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    SkinnedMeshRenderer* Skin() const;
    std::vector<Vector3> pos_, prev_, skinned_;
    int registryIndex_ = -1;
};

} // namespace Engine

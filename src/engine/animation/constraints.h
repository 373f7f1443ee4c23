// Constraints: an object that follows weighted sources after the animation.
//
// ParentConstraint places its object as if it were a child of each source (with that source's
// translation and rotation offset, in the source's space), blended by the sources' weights and
// then by weight over the object's own placement. ScaleConstraint blends the sources' world scales
// the same way. Both run after the late updates, after the limb solvers and hand posers; a
// destroyed or missing source is passed over; with no live source nothing moves.
//
//     auto follow = sleeve->AddComponent<ParentConstraint>();
//     follow->AddSource({arm->transform(), 1});
//     follow->translationOffsets = {{0, 0.1f, 0}};
#pragma once
#include "engine/reflect/annotations.h"
#include "engine/scene/component.h"
#include "engine/scene/transform.h"

#include <vector>

namespace Engine {

struct SCRIPT() ConstraintSource {
    Ref<Transform> sourceTransform;
    float weight = 1;
};

class SCRIPT() ParentConstraint final : public Component {
public:
    STORED() std::vector<ConstraintSource> sources;
    /// One a source (missing ones are zero), in the source's space.
    STORED() std::vector<Vector3> translationOffsets;
    /// Euler degrees, one a source, applied after the source's rotation.
    STORED() std::vector<Vector3> rotationOffsets;
    STORED() float weight = 1;
    STORED() bool constraintActive = true;

    /// Adds a source; its index.
    int AddSource(const ConstraintSource& source);
    void RemoveSource(int index);
    PROPERTY int sourceCount() const noexcept { return static_cast<int>(sources.size()); }
    /// Places the object now.
    void Constrain();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    int registryIndex_ = -1;
};

class SCRIPT() ScaleConstraint final : public Component {
public:
    STORED() std::vector<ConstraintSource> sources;
    STORED() Vector3 scaleOffset = Vector3::one();
    STORED() float weight = 1;
    STORED() bool constraintActive = true;

    int AddSource(const ConstraintSource& source);
    void RemoveSource(int index);
    PROPERTY int sourceCount() const noexcept { return static_cast<int>(sources.size()); }
    void Constrain();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    int registryIndex_ = -1;
};

namespace Internal {
/// Every enabled constraint, constrained in turn (the pose solvers' hook calls it).
void ConstrainAll();
} // namespace Internal

} // namespace Engine

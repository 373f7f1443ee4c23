// Transform: placement of a SceneObject and its place in the hierarchy.
//
// Every scene object has exactly one transform, created with it, and it cannot be removed.
// Children are ordered. World values are computed from the parent chain and cached until
// something above changes. A scale of 0 is allowed: inverse transforms then give zero instead of
// NaN.
#pragma once
#include "engine/math/matrix.h"
#include "engine/scene/component.h"

#include <string_view>

namespace Engine {

class Transform : public Component {
public:
    Transform();
    ~Transform() override;

    Ref<Transform> parent() const;
    /// Same as SetParent(parent, true).
    void parent(const Ref<Transform>& parent) { SetParent(parent, true); }
    /// Moves this object under parent (none: to the root of its scene), appended as the last
    /// child. With worldPositionStays the world placement is kept, else the local one. Refuses
    /// (ArgumentError) a parent that is this object or below it, or in another scene.
    void SetParent(const Ref<Transform>& parent, bool worldPositionStays = true);
    Transform* Parent() const noexcept { return parent_; }
    Ref<Transform> root() const;

    int childCount() const noexcept { return static_cast<int>(children_.size()); }
    Ref<Transform> GetChild(int index) const; // throws OutOfRangeError
    const std::vector<Ref<Transform>>& Children() const noexcept { return children_; }
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index); // clamped into range
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    /// A descendant by name or by path "a/b/c" (inactive ones too); none when missing.
    Ref<Transform> Find(std::string_view path) const;
    bool IsChildOf(const Ref<Transform>& ancestor) const;

    Vector3 localPosition() const noexcept { return localPosition_; }
    void localPosition(Vector3 v);
    Quaternion localRotation() const noexcept { return localRotation_; }
    void localRotation(Quaternion q);
    Vector3 localScale() const noexcept { return localScale_; }
    void localScale(Vector3 v);
    Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void localEulerAngles(Vector3 deg) { localRotation(Quaternion::Euler(deg)); }

    Vector3 position() const;
    void position(Vector3 world);
    Quaternion rotation() const;
    void rotation(Quaternion world);
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    void eulerAngles(Vector3 deg) { rotation(Quaternion::Euler(deg)); }
    /// The world scale, approximated as the product of the local scales.
    Vector3 lossyScale() const;
    void SetPositionAndRotation(Vector3 position, Quaternion rotation);

    Vector3 forward() const { return rotation() * Vector3::forward(); }
    Vector3 right() const { return rotation() * Vector3::right(); }
    Vector3 up() const { return rotation() * Vector3::up(); }

    const Matrix4x4& localToWorldMatrix() const;
    Matrix4x4 worldToLocalMatrix() const;
    Vector3 TransformPoint(Vector3 p) const { return localToWorldMatrix().MultiplyPoint(p); }
    Vector3 InverseTransformPoint(Vector3 p) const { return worldToLocalMatrix().MultiplyPoint(p); }
    Vector3 TransformDirection(Vector3 d) const { return rotation() * d; }
    Vector3 InverseTransformDirection(Vector3 d) const { return Quaternion::Inverse(rotation()) * d; }
    Vector3 TransformVector(Vector3 v) const { return localToWorldMatrix().MultiplyVector(v); }

    void Translate(Vector3 delta, bool worldSpace = false);
    void Rotate(Vector3 eulerDeg, bool worldSpace = false);
    void LookAt(Vector3 worldTarget, Vector3 worldUp = Vector3::up());

    /// Raised after the placement of this transform (or of one above it) changed; for the
    /// engine's subsystems (layout, renderers), not for game rules.
    bool hasChanged = false;

protected:
    /// Called when this transform's world placement may have changed.
    virtual void OnPlacementChanged() {}

private:
    friend class SceneObject;
    void Invalidate();
    void DetachFromParent();

    // A scene object is owned through its transform: by its scene when it is a root, else by
    // its parent's list of children. Cleared when the object is destroyed.
    Ref<SceneObject> holder_;
    Transform* parent_ = nullptr;
    std::vector<Ref<Transform>> children_;
    Vector3 localPosition_{};
    Quaternion localRotation_{};
    Vector3 localScale_{1, 1, 1};
    mutable Matrix4x4 world_{};
    mutable Quaternion worldRotation_{};
    mutable bool dirty_ = true;
};

} // namespace Engine

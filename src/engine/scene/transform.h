// Transform: placement of a SceneObject and its place in the hierarchy.
//
// Every scene object has exactly one transform, created with it, and it cannot be removed.
// Children are ordered. World values are computed from the parent chain and cached until
// something above changes. A scale of 0 is allowed: inverse transforms then give zero instead of
// NaN.
#pragma once
#include "engine/math/matrix.h"
#include "engine/scene/component.h"

#include <cstdint>
#include <string_view>

namespace Engine {

class SCRIPT() Transform : public Component {
public:
    /// Made with its object only.
    NOSCRIPT Transform();
    ~Transform() override;

    PROPERTY Ref<Transform> parent() const;
    /// Same as SetParent(parent, true).
    PROPERTY void parent(const Ref<Transform>& parent) { SetParent(parent, true); }
    /// Moves this object under parent (none: to the root of its scene), appended as the last
    /// child. With worldPositionStays the world placement is kept, else the local one. Refuses
    /// (ArgumentError) a parent that is this object or below it, or in another scene.
    void SetParent(const Ref<Transform>& parent, bool worldPositionStays = true);
    NOSCRIPT Transform* Parent() const noexcept { return parent_; }
    PROPERTY Ref<Transform> root() const;

    PROPERTY int childCount() const noexcept { return static_cast<int>(children_.size()); }
    Ref<Transform> GetChild(int index) const; // throws OutOfRangeError
    NOSCRIPT const std::vector<Ref<Transform>>& Children() const noexcept { return children_; }
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index); // clamped into range
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    /// A descendant by name or by path "a/b/c" (inactive ones too); none when missing.
    Ref<Transform> Find(std::string_view path) const;
    bool IsChildOf(const Ref<Transform>& ancestor) const;

    PROPERTY Vector3 localPosition() const noexcept { return localPosition_; }
    PROPERTY void localPosition(Vector3 v);
    PROPERTY Quaternion localRotation() const noexcept { return localRotation_; }
    PROPERTY void localRotation(Quaternion q);
    PROPERTY Vector3 localScale() const noexcept { return localScale_; }
    PROPERTY void localScale(Vector3 v);
    PROPERTY Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    PROPERTY void localEulerAngles(Vector3 deg) { localRotation(Quaternion::Euler(deg)); }

    PROPERTY Vector3 position() const;
    PROPERTY void position(Vector3 world);
    PROPERTY Quaternion rotation() const;
    PROPERTY void rotation(Quaternion world);
    PROPERTY Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    PROPERTY void eulerAngles(Vector3 deg) { rotation(Quaternion::Euler(deg)); }
    /// The world scale, approximated as the product of the local scales.
    PROPERTY Vector3 lossyScale() const;
    void SetPositionAndRotation(Vector3 position, Quaternion rotation);

    PROPERTY Vector3 forward() const { return rotation() * Vector3::forward(); }
    PROPERTY Vector3 right() const { return rotation() * Vector3::right(); }
    PROPERTY Vector3 up() const { return rotation() * Vector3::up(); }

    PROPERTY const Matrix4x4& localToWorldMatrix() const;
    PROPERTY Matrix4x4 worldToLocalMatrix() const;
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
    /// Grows whenever any transform's placement changes: a subsystem that remembers it can tell
    /// at once that nothing moved since (the 3D world before a ray cast).
    NOSCRIPT static std::uint64_t ChangeCount() noexcept { return changes_; }

protected:
    /// Called when this transform's world placement may have changed.
    virtual void OnPlacementChanged() {}
    /// Called after the parent changed (worldPositionStays as SetParent was given it), and when
    /// this transform has just replaced the object's plain one.
    virtual void OnParentChanged(bool worldPositionStays) { (void)worldPositionStays; }
    /// Called after a child joined, left or changed its place among its siblings.
    virtual void OnChildrenChanged() {}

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
    static inline std::uint64_t changes_ = 0;
};

} // namespace Engine

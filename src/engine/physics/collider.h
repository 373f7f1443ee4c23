// The shapes of the 3D world (see physics_world.h): box, sphere, capsule and mesh.
//
// A collider is part of the world while it is active and enabled: a shape of the nearest
// Rigidbody on its object or above it, or a static shape of its own when there is none; a
// trigger is always a shape of its own that follows its transform. Sizes are in the object's
// units and follow its scale when the shape is made; changing a setting makes the shape again
// (its contacts exit and enter anew).
#pragma once
#include "engine/physics/physics_world.h"
#include "engine/scene/component.h"

#include <memory>
#include <vector>

class btCollisionObject;
class btCollisionShape;

namespace Engine {

class SCRIPT() Collider : public Component {
public:
    ~Collider() override;

    /// A trigger reports overlaps but does not push.
    STORED() PROPERTY bool isTrigger() const noexcept { return isTrigger_; }
    PROPERTY void isTrigger(bool on);
    /// The shape's centre relative to the object, in its units.
    STORED() PROPERTY Vector3 center() const noexcept { return center_; }
    PROPERTY void center(Vector3 v);
    /// The body that this shape belongs to; none for a static collider.
    PROPERTY Ref<Rigidbody> attachedRigidbody() const;
    /// The nearest point of the ray on this collider alone, within maxDistance.
    NOSCRIPT bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance) const;

    // For the world.
    NOSCRIPT void Detach();
    NOSCRIPT void Attach();
    NOSCRIPT bool IsAttached() const noexcept { return shape_ != nullptr; }
    NOSCRIPT btCollisionObject* OwnObject() const noexcept { return own_; }
    NOSCRIPT Rigidbody* RawRigidbody() const noexcept { return rigidbody_; }

protected:
    Collider() = default;
    void OnEnable() override;
    void OnDisable() override;
    /// A new shape at the object's origin, in world units for the given scale; solid says that
    /// it becomes part of a moving body (a mesh is then its convex hull).
    virtual btCollisionShape* MakeShape(Vector3 scale, bool solid) = 0;
    /// Makes the shape again after a setting changed.
    void Rebuild();

private:
    bool isTrigger_ = false;
    Vector3 center_{};
    Rigidbody* rigidbody_ = nullptr;
    btCollisionShape* shape_ = nullptr;
    btCollisionObject* own_ = nullptr;
    friend class Rigidbody;
    friend class PhysicsWorld;
};

class SCRIPT() BoxCollider final : public Collider {
public:
    /// Width, height and depth; each at least 0.001.
    STORED() PROPERTY Vector3 size() const noexcept { return size_; }
    PROPERTY void size(Vector3 v);

protected:
    btCollisionShape* MakeShape(Vector3 scale, bool solid) override;

private:
    Vector3 size_{1, 1, 1};
};

class SCRIPT() SphereCollider final : public Collider {
public:
    /// At least 0.0005; scaled by the largest of the object's scales.
    STORED() PROPERTY float radius() const noexcept { return radius_; }
    PROPERTY void radius(float r);

protected:
    btCollisionShape* MakeShape(Vector3 scale, bool solid) override;

private:
    float radius_ = 0.5f;
};

/// A cylinder with round ends along one of the object's axes: 0 is x, 1 is y, 2 is z.
class SCRIPT() CapsuleCollider final : public Collider {
public:
    STORED() PROPERTY float radius() const noexcept { return radius_; }
    PROPERTY void radius(float r);
    /// From end to end, the round ends included; at least twice the radius.
    STORED() PROPERTY float height() const noexcept { return height_; }
    PROPERTY void height(float h);
    /// Throws ArgumentError outside 0 to 2.
    STORED() PROPERTY int direction() const noexcept { return direction_; }
    PROPERTY void direction(int axis);

protected:
    btCollisionShape* MakeShape(Vector3 scale, bool solid) override;

private:
    float radius_ = 0.5f, height_ = 2;
    int direction_ = 1;
};

/// Triangles given as corners and three corner indices each. Without a body it is the exact
/// triangle surface; on a body it is the convex hull of the corners.
class SCRIPT() MeshCollider final : public Collider {
public:
    ~MeshCollider() override;
    STORED() PROPERTY std::vector<Vector3> vertices() const { return vertices_; }
    STORED() PROPERTY std::vector<int> triangles() const { return triangles_; }
    /// Throws ArgumentError for an index count that is not a multiple of 3, an index outside
    /// the corners, a corner that is not a finite number, or no triangle of any area.
    void SetMesh(std::vector<Vector3> vertices, std::vector<int> triangles);
    PROPERTY void vertices(std::vector<Vector3> v);
    PROPERTY void triangles(std::vector<int> t);

protected:
    btCollisionShape* MakeShape(Vector3 scale, bool solid) override;

private:
    struct Mesh;
    std::vector<Vector3> vertices_;
    std::vector<int> triangles_;
    Mesh* mesh_ = nullptr; // the triangles that the shape reads, owned
};

} // namespace Engine

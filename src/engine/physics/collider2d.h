// The shapes of the 2D world (see physics2d_world.h): box, circle, polygon and edge.
//
// A collider is part of the world while it is active and enabled: a shape of the nearest
// Rigidbody2D on its object or above it, or a static shape of its own when there is none. Sizes
// are in the object's units and follow its scale when the shape is made; changing a setting
// makes the shape again (its contacts exit and enter anew).
#pragma once
#include "engine/physics/physics2d_world.h"
#include "engine/scene/component.h"

#include <vector>

class b2Body;
class b2Fixture;

namespace Engine {

/// Where a collider's object sits in its body's frame, and its scale: a point p of the collider
/// is at origin + rotate(scale * p).
struct NOSCRIPT ShapeFrame {
    float x = 0, y = 0, c = 1, s = 0, sx = 1, sy = 1;
};

class SCRIPT() Collider2D : public Component {
public:
    ~Collider2D() override;

    /// A trigger reports overlaps but does not push.
    STORED() PROPERTY bool isTrigger() const noexcept { return isTrigger_; }
    PROPERTY void isTrigger(bool on);
    /// The shape's centre relative to the object, in its units.
    STORED() PROPERTY Vector2 offset() const noexcept { return offset_; }
    PROPERTY void offset(Vector2 v);
    /// The body that this shape belongs to; none for a static collider.
    PROPERTY Ref<Rigidbody2D> attachedRigidbody() const;

    // For the world.
    NOSCRIPT void Detach();
    NOSCRIPT void Attach();
    NOSCRIPT bool IsAttached() const noexcept { return !fixtures_.empty(); }
    NOSCRIPT b2Body* OwnBody() const noexcept { return ownBody_; }
    NOSCRIPT Rigidbody2D* RawRigidbody() const noexcept { return rigidbody_; }

protected:
    Collider2D() = default;
    void OnEnable() override;
    void OnDisable() override;
    /// Adds this collider's shapes to the body, placed by the frame (offset not yet applied).
    virtual void MakeShapes(b2Body* body, const ShapeFrame& frame) = 0;
    /// Makes the shapes again after a setting changed.
    void Rebuild();
    /// Adds one shape (a Box2D shape, passed opaquely) as a fixture of this collider.
    void AddShape(b2Body* body, const void* shape);

private:
    bool isTrigger_ = false;
    Vector2 offset_{};
    Rigidbody2D* rigidbody_ = nullptr;
    b2Body* ownBody_ = nullptr;
    std::vector<b2Fixture*> fixtures_;
    friend class Physics2DWorld;
};

class SCRIPT() BoxCollider2D final : public Collider2D {
public:
    /// Width and height; each at least 0.001.
    STORED() PROPERTY Vector2 size() const noexcept { return size_; }
    PROPERTY void size(Vector2 v);

protected:
    void MakeShapes(b2Body* body, const ShapeFrame& frame) override;

private:
    Vector2 size_{1, 1};
};

class SCRIPT() CircleCollider2D final : public Collider2D {
public:
    /// At least 0.0005.
    STORED() PROPERTY float radius() const noexcept { return radius_; }
    PROPERTY void radius(float r);

protected:
    void MakeShapes(b2Body* body, const ShapeFrame& frame) override;

private:
    float radius_ = 0.5f;
};

/// A convex polygon of 3 to 8 corners (its hull is taken); other lists are refused.
class SCRIPT() PolygonCollider2D final : public Collider2D {
public:
    STORED() PROPERTY std::vector<Vector2> points() const { return points_; }
    /// Throws ArgumentError for fewer than 3 or more than 8 points, or points on one line.
    PROPERTY void points(std::vector<Vector2> v);

protected:
    void MakeShapes(b2Body* body, const ShapeFrame& frame) override;

private:
    std::vector<Vector2> points_{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
};

/// A line through its points, solid from both sides.
class SCRIPT() EdgeCollider2D final : public Collider2D {
public:
    STORED() PROPERTY std::vector<Vector2> points() const { return points_; }
    /// Throws ArgumentError for fewer than 2 points or two neighbours closer than 0.005.
    PROPERTY void points(std::vector<Vector2> v);

protected:
    void MakeShapes(b2Body* body, const ShapeFrame& frame) override;

private:
    std::vector<Vector2> points_{{-0.5f, 0}, {0.5f, 0}};
};

} // namespace Engine

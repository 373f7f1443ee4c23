// Rigidbody2D: makes its object a body of the 2D world (see physics2d_world.h).
//
// The body exists while the component is active and enabled; the colliders on the object and
// on its children without a body of their own are its shapes. Its place is the transform's world
// x and y and its angle the rotation about z; z is left alone.
#pragma once
#include "engine/physics/physics2d_world.h"
#include "engine/scene/component.h"

#include <vector>

class b2Body;

namespace Engine {

class Collider2D;

class SCRIPT() Rigidbody2D final : public Component {
public:
    ~Rigidbody2D() override;

    STORED() PROPERTY RigidbodyType2D bodyType() const noexcept { return type_; }
    PROPERTY void bodyType(RigidbodyType2D t);
    /// How much of the world's gravity acts on a dynamic body.
    STORED() PROPERTY float gravityScale() const noexcept { return gravityScale_; }
    PROPERTY void gravityScale(float s);
    /// Keeps the body from turning.
    STORED() PROPERTY bool freezeRotation() const noexcept { return freezeRotation_; }
    PROPERTY void freezeRotation(bool on);
    /// Units per second.
    PROPERTY Vector2 velocity() const;
    PROPERTY void velocity(Vector2 v);
    /// Degrees per second, counter-clockwise.
    PROPERTY float angularVelocity() const;
    PROPERTY void angularVelocity(float degPerSecond);
    /// The mass from the shapes' areas (density 1); 0 without a body or shapes.
    PROPERTY float mass() const;
    /// The body's place in the world after the last step.
    PROPERTY Vector2 position() const;

    NOSCRIPT b2Body* Body() const noexcept { return body_; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    std::vector<Collider2D*> DetachShapes();

    RigidbodyType2D type_ = RigidbodyType2D::Dynamic;
    float gravityScale_ = 1;
    bool freezeRotation_ = false;
    Vector2 velocity_{};
    float angularVelocity_ = 0;
    b2Body* body_ = nullptr;
};

} // namespace Engine

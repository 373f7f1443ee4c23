// Rigidbody: makes its object a body of the 3D world (see physics_world.h).
//
// The body exists while the component is active and enabled; the solid colliders on the object
// and on its children without a body of their own are its shapes. Its place is the transform's
// world position and rotation. A kinematic body moves only when its transform is moved or by
// its velocity, pushes dynamic bodies and is not pushed.
#pragma once
#include "engine/physics/physics_world.h"
#include "engine/scene/component.h"

class btCompoundShape;
class btRigidBody;

namespace Engine {

class SCRIPT() Rigidbody final : public Component {
public:
    ~Rigidbody() override;

    /// At least 0.0001.
    STORED() PROPERTY float mass() const noexcept { return mass_; }
    PROPERTY void mass(float m);
    STORED() PROPERTY bool useGravity() const noexcept { return useGravity_; }
    PROPERTY void useGravity(bool on);
    STORED() PROPERTY bool isKinematic() const noexcept { return isKinematic_; }
    PROPERTY void isKinematic(bool on);
    /// Keeps the body from turning.
    STORED() PROPERTY bool freezeRotation() const noexcept { return freezeRotation_; }
    PROPERTY void freezeRotation(bool on);
    /// Where the mass is centred, in the object's space; its origin unless set.
    STORED() PROPERTY Vector3 centerOfMass() const noexcept { return centerOfMass_; }
    PROPERTY void centerOfMass(Vector3 c);
    /// The centre of mass in the world.
    PROPERTY Vector3 worldCenterOfMass() const;
    /// Units per second.
    PROPERTY Vector3 velocity() const;
    PROPERTY void velocity(Vector3 v);
    /// Radians per second about each world axis.
    PROPERTY Vector3 angularVelocity() const;
    PROPERTY void angularVelocity(Vector3 w);
    /// The body's place in the world after the last step.
    PROPERTY Vector3 position() const;
    /// Acts at the centre of mass; a force and an acceleration over the next step, an impulse
    /// and a velocity change at once. Kinematic bodies ignore it.
    void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
    void AddTorque(Vector3 torque, ForceMode mode = ForceMode::Force);

    NOSCRIPT btRigidBody* Body() const noexcept { return body_; }
    // For colliders: their shapes join and leave the body.
    NOSCRIPT void AddShape(Collider& c);
    NOSCRIPT void RemoveShape(Collider& c);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void UpdateMass();
    void Place();
    std::vector<Collider*> DetachShapes();

    float mass_ = 1;
    bool useGravity_ = true, isKinematic_ = false, freezeRotation_ = false;
    Vector3 centerOfMass_{}, velocity_{}, angularVelocity_{};
    btRigidBody* body_ = nullptr;
    btCompoundShape* compound_ = nullptr;
    std::vector<Collider*> shapes_;
    friend class PhysicsWorld;
};

} // namespace Engine

/*
 * Drives one Bullet body and its compound shape from the settings stored in the component.
 * OnEnable builds both, applies the stored mass and velocities, then has the colliders below
 * attach again; OnDisable saves the velocities and takes the pair down. Colliders come and go
 * through AddShape and RemoveShape, which end in UpdateMass, as do the setters for mass, gravity,
 * kinematic state and frozen rotation. body_ and compound_ are made together, so a check of body_
 * stands for both. Without a body the setters just store their values for the next OnEnable.
 */
#include "engine/physics/rigidbody.h"

#include "engine/base/error.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_internal.h"
#include "engine/scene/scene_object.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>

namespace Engine {

using PhysicsInternal::Bt;
using PhysicsInternal::Of;

namespace {
// Colliders at and below o take the nearest body again.
void Reattach(SceneObject& o) {
    for (auto& c : o.GetComponentsInChildren<Collider>()) {
        if (!c->isActiveAndEnabled()) continue;
        c->Detach();
        c->Attach();
    }
}
} // namespace

Rigidbody::~Rigidbody() {
    if (!body_) return;
    // Shapes leave while body_ and compound_ still exist, since RemoveShape uses both. The body
    // goes before the compound, which it points to but does not own.
    DetachShapes();
    PhysicsInternal::Remove(body_);
    delete body_;
    delete compound_;
    body_ = nullptr;
}

std::vector<Collider*> Rigidbody::DetachShapes() {
    std::vector<Collider*> shapes;
    // Triggers of this body are objects of their own that name it.
    for (auto& c : Owner()->GetComponentsInChildren<Collider>(true))
        if (c->RawRigidbody() == this) shapes.push_back(c.Get());
    // The list is complete before the first Detach, so the search by RawRigidbody() is not
    // disturbed by colliders letting go of this body.
    for (auto* c : shapes) c->Detach();
    return shapes;
}

void Rigidbody::OnEnable() {
    // Thrown before anything is allocated, so a refused enable leaves body_ null.
    if (PhysicsInternal::Busy()) throw StateError("a 3D body cannot be made inside the physics step");
    compound_ = new btCompoundShape(true, 4);
    btRigidBody::btRigidBodyConstructionInfo info(isKinematic_ ? 0 : mass_, nullptr, compound_);
    body_ = new btRigidBody(info);
    // Without this flag addRigidBody would give a dynamic body the world's gravity each time
    // UpdateMass puts it back, undoing useGravity_ = false.
    body_->setFlags(body_->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    // The body does not fall asleep. The activate(true) calls elsewhere leave this state in place,
    // as setActivationState does not replace DISABLE_DEACTIVATION.
    body_->setActivationState(DISABLE_DEACTIVATION);
    PhysicsInternal::Add(body_, *this, centerOfMass_, true);
    UpdateMass();
    body_->setLinearVelocity(Bt(velocity_));
    body_->setAngularVelocity(Bt(angularVelocity_));
    // Last, because attaching colliders call AddShape, which needs body_ and compound_.
    Reattach(*Owner());
}

void Rigidbody::OnDisable() {
    // Read while the body exists: the fields answer velocity() until the next OnEnable hands them
    // to a new body.
    velocity_ = velocity();
    angularVelocity_ = angularVelocity();
    const auto shapes = DetachShapes();
    PhysicsInternal::Remove(body_);
    delete body_;
    delete compound_;
    body_ = nullptr;
    compound_ = nullptr;
    // When just the component is turned off, active colliders attach elsewhere; when the object
    // itself went inactive they stay detached.
    if (Owner()->activeInHierarchy())
        for (auto* c : shapes)
            if (c->isActiveAndEnabled()) c->Attach();
}

void Rigidbody::AddShape(Collider& c) {
    // Child shapes are placed relative to the centre of mass, which is the body's origin in
    // Bullet. With a centre of (0, 1, 0), a collider frame at the object's origin becomes a child
    // at (0, -1, 0).
    const btTransform local =
        btTransform(btQuaternion::getIdentity(), -Bt(centerOfMass_)) *
        PhysicsInternal::LocalFrame(*Owner()->RawTransform(), *c.Owner()->RawTransform(), c.center());
    compound_->addChildShape(local, c.shape_);
    shapes_.push_back(&c);
    UpdateMass();
}

void Rigidbody::RemoveShape(Collider& c) {
    auto& w = PhysicsInternal::World();
    // Manifolds name shapes by their place in the body: they are made anew.
    if (body_->getBroadphaseHandle())
        w.getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(body_->getBroadphaseHandle(),
                                                                          w.getDispatcher());
    // Bullet fills the gap with the last child: removing child 0 of three moves child 2 to index
    // 0. Pairs holding the old indices must therefore be gone by now.
    compound_->removeChildShape(c.shape_);
    shapes_.erase(std::remove(shapes_.begin(), shapes_.end(), &c), shapes_.end());
    UpdateMass();
}

void Rigidbody::UpdateMass() {
    if (!body_) return;
    auto& w = PhysicsInternal::World();
    const bool inWorld = body_->isInWorld();
    if (inWorld) w.removeRigidBody(body_); // the kind of body decides its place in the world
    int flags = body_->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
    if (isKinematic_) {
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        body_->setMassProps(0, btVector3(0, 0, 0));
    } else {
        btVector3 inertia(0, 0, 0);
        // The compound's inertia is that of the box bounding its children, so AddShape and
        // RemoveShape have to come back here.
        if (compound_->getNumChildShapes() > 0)
            compound_->calculateLocalInertia(mass_, inertia);
        else
            inertia = btVector3(1, 1, 1) * (0.4f * mass_ * 0.25f); // a small ball until it has shapes
        // Bullet stores a zero inertia as a zero inverse, so contacts cannot turn the body.
        if (freezeRotation_) inertia = btVector3(0, 0, 0);
        body_->setMassProps(mass_, inertia);
    }
    body_->setCollisionFlags(flags);
    body_->setAngularFactor(freezeRotation_ ? 0 : 1);
    // Comes after setMassProps, because setGravity multiplies the acceleration by the body's
    // current mass to get the force.
    body_->setGravity(useGravity_ && !isKinematic_ ? w.getGravity() : btVector3(0, 0, 0));
    // Refreshes the world-space inverse inertia, which torques applied before the next step rely
    // on.
    body_->updateInertiaTensor();
    if (inWorld) w.addRigidBody(body_, 1, 3);
    body_->activate(true);
}

void Rigidbody::mass(float m) {
    // A mass of 0 would make Bullet treat the body as immovable, so mass(0) stores 0.0001.
    mass_ = std::max(m, 0.0001f);
    UpdateMass();
}
void Rigidbody::useGravity(bool on) {
    useGravity_ = on;
    UpdateMass();
}
void Rigidbody::isKinematic(bool on) {
    // A body made kinematic stops; one made dynamic again starts at the kinematic velocity.
    if (on && !isKinematic_) velocity_ = angularVelocity_ = {};
    isKinematic_ = on;
    if (body_) {
        body_->setLinearVelocity(on ? btVector3(0, 0, 0) : Bt(velocity_));
        body_->setAngularVelocity(on ? btVector3(0, 0, 0) : Bt(angularVelocity_));
    }
    UpdateMass();
}
void Rigidbody::freezeRotation(bool on) {
    freezeRotation_ = on;
    UpdateMass();
}
void Rigidbody::centerOfMass(Vector3 c) {
    centerOfMass_ = c;
    if (!body_) return;
    // The body sits at the centre of mass; its shapes are placed around it.
    auto* link = PhysicsInternal::LinkOf(body_);
    link->offset = c;
    std::fill(std::begin(link->matrix), std::end(link->matrix), 0.0f);
    PhysicsInternal::Follow(body_);
    for (int i = 0; i < compound_->getNumChildShapes(); ++i) {
        auto* col = static_cast<Collider*>(compound_->getChildShape(i)->getUserPointer());
        // The same formula as in AddShape; the two must stay alike, or a shape would sit
        // differently depending on whether the centre was set before or after it joined.
        compound_->updateChildTransform(i, btTransform(btQuaternion::getIdentity(), -Bt(c)) *
                                               PhysicsInternal::LocalFrame(*Owner()->RawTransform(),
                                                                           *col->Owner()->RawTransform(),
                                                                           col->center()));
    }
    UpdateMass();
}
Vector3 Rigidbody::worldCenterOfMass() const {
    return body_ ? Of(body_->getCenterOfMassPosition()) : transform()->TransformPoint(centerOfMass_);
}
Vector3 Rigidbody::velocity() const {
    // For a kinematic body the stored value is returned, so it reads back what was last set.
    return body_ && !isKinematic_ ? Of(body_->getLinearVelocity()) : velocity_;
}
void Rigidbody::velocity(Vector3 v) {
    velocity_ = v;
    if (body_) {
        body_->setLinearVelocity(Bt(v));
        body_->activate(true);
    }
}
Vector3 Rigidbody::angularVelocity() const {
    return body_ && !isKinematic_ ? Of(body_->getAngularVelocity()) : angularVelocity_;
}
void Rigidbody::angularVelocity(Vector3 w) {
    angularVelocity_ = w;
    if (body_) {
        body_->setAngularVelocity(Bt(w));
        body_->activate(true);
    }
}
Vector3 Rigidbody::position() const {
    if (!body_) return transform()->position();
    // Steps back from the centre of mass to the object's origin: with a centre of (0, 1, 0), an
    // unrotated body at (0, 5, 0) gives (0, 4, 0). The offset turns with the body.
    const btTransform t =
        body_->getWorldTransform() * btTransform(btQuaternion::getIdentity(), -Bt(centerOfMass_));
    return Of(t.getOrigin());
}

void Rigidbody::AddForce(Vector3 force, ForceMode mode) {
    if (!body_ || isKinematic_) return;
    const btVector3 f = Bt(force);
    switch (mode) {
    case ForceMode::Force:
        body_->applyCentralForce(f);
        break;
    case ForceMode::Acceleration:
        // Multiplying by the mass cancels Bullet's division: an acceleration of 3 on mass 2 is a
        // force of 6.
        body_->applyCentralForce(f * mass_);
        break;
    case ForceMode::Impulse:
        // The velocity changes by f / mass at once: an impulse of 6 on mass 2 adds 3.
        body_->applyCentralImpulse(f);
        break;
    case ForceMode::VelocityChange:
        body_->setLinearVelocity(body_->getLinearVelocity() + f);
        break;
    }
    body_->activate(true);
}

void Rigidbody::AddTorque(Vector3 torque, ForceMode mode) {
    if (!body_ || isKinematic_) return;
    const btVector3 t = Bt(torque);
    switch (mode) {
    case ForceMode::Force:
        body_->applyTorque(t);
        break;
    case ForceMode::Acceleration:
        // Bullet keeps the inverse inertia tensor, so it is inverted back to turn an angular
        // acceleration into a torque.
        body_->applyTorque(body_->getInvInertiaTensorWorld().inverse() * t);
        break;
    case ForceMode::Impulse:
        body_->applyTorqueImpulse(t);
        break;
    case ForceMode::VelocityChange:
        body_->setAngularVelocity(body_->getAngularVelocity() + t);
        break;
    }
    body_->activate(true);
}

} // namespace Engine

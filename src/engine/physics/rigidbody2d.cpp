/*
 * Keeps a Box2D body in step with the component's stored settings. OnEnable creates the body,
 * applies the settings and has the colliders below attach again; OnDisable copies the velocities
 * back, detaches the shapes and destroys the body. In between, setters write both the field and
 * the body, while the velocity getters ask the body. Angular velocity is in degrees here and in
 * radians in Box2D, so it is converted at each crossing.
 */
#include "engine/physics/rigidbody2d.h"

#include "engine/physics/collider2d.h"
#include "engine/physics/physics2d_internal.h"
#include "engine/scene/scene_object.h"

#include <box2d/box2d.h>

#include <algorithm>

namespace Engine {

namespace {
b2BodyType TypeOf(RigidbodyType2D t) {
    switch (t) {
    case RigidbodyType2D::Kinematic:
        return b2_kinematicBody;
    case RigidbodyType2D::Static:
        return b2_staticBody;
    default:
        return b2_dynamicBody;
    }
}
// Degrees in one radian: 90 degrees per second divided by this is about 1.5708 radians per second.
constexpr float kDeg = 57.29578f;

// Colliders at and below o take the nearest body again.
void Reattach(SceneObject& o) {
    for (auto& c : o.GetComponentsInChildren<Collider2D>()) {
        if (!c->isActiveAndEnabled()) continue;
        c->Detach();
        c->Attach();
    }
}
} // namespace

Rigidbody2D::~Rigidbody2D() {
    if (!body_) return;
    DetachShapes();
    // The pointer is cleared before DestroyBody runs, so nothing called from there finds the dying
    // body through this component.
    Physics2DInternal::DestroyBody(std::exchange(body_, nullptr));
}

std::vector<Collider2D*> Rigidbody2D::DetachShapes() {
    std::vector<Collider2D*> shapes;
    for (b2Fixture* f = body_->GetFixtureList(); f; f = f->GetNext()) {
        Collider2D* c = Physics2DInternal::ColliderOf(f);
        // A collider may own several fixtures but must be detached once. Detaching waits until the
        // walk is over, since destroying a fixture would break the GetNext() chain.
        if (std::find(shapes.begin(), shapes.end(), c) == shapes.end()) shapes.push_back(c);
    }
    for (auto* c : shapes) c->Detach(); // they drop their fixtures and their pointer to this body
    return shapes;
}

void Rigidbody2D::OnEnable() {
    body_ = Physics2DInternal::CreateBody(*this, TypeOf(type_));
    body_->SetGravityScale(gravityScale_);
    body_->SetFixedRotation(freezeRotation_);
    body_->SetLinearVelocity(b2Vec2(velocity_.x, velocity_.y));
    body_->SetAngularVelocity(angularVelocity_ / kDeg);
    Reattach(*Owner());
}

void Rigidbody2D::OnDisable() {
    // Must precede DestroyBody; the saved values go to the body that the next OnEnable makes.
    const b2Vec2 v = body_->GetLinearVelocity();
    velocity_ = {v.x, v.y};
    angularVelocity_ = body_->GetAngularVelocity() * kDeg;
    const auto shapes = DetachShapes();
    Physics2DInternal::DestroyBody(std::exchange(body_, nullptr));
    // The shapes go to a body further up, or become static ones, unless they are going too.
    if (Owner()->activeInHierarchy())
        for (auto* c : shapes)
            if (c->isActiveAndEnabled()) c->Attach();
}

void Rigidbody2D::bodyType(RigidbodyType2D t) {
    type_ = t;
    if (body_) {
        // Box2D zeroes the velocities when a body turns static, and velocity_ is not applied again
        // here, so a later change to dynamic starts at rest.
        body_->SetType(TypeOf(t));
        body_->SetAwake(true);
    }
}
void Rigidbody2D::gravityScale(float s) {
    gravityScale_ = s;
    if (body_) {
        body_->SetGravityScale(s);
        // A sleeping body is not moved by gravity, so without waking it the new scale would show
        // no effect.
        body_->SetAwake(true);
    }
}
void Rigidbody2D::freezeRotation(bool on) {
    freezeRotation_ = on;
    // When the setting changes, Box2D also clears the current spin and works out the mass data
    // again.
    if (body_) body_->SetFixedRotation(on);
}
Vector2 Rigidbody2D::velocity() const {
    if (!body_) return velocity_;
    // Box2D ignores velocities set on a static body, so such a body reads 0 here whatever
    // velocity_ holds.
    const b2Vec2 v = body_->GetLinearVelocity();
    return {v.x, v.y};
}
void Rigidbody2D::velocity(Vector2 v) {
    velocity_ = v;
    if (body_) body_->SetLinearVelocity(b2Vec2(v.x, v.y)); // wakes the body when not zero
}
float Rigidbody2D::angularVelocity() const {
    return body_ ? body_->GetAngularVelocity() * kDeg : angularVelocity_;
}
void Rigidbody2D::angularVelocity(float degPerSecond) {
    angularVelocity_ = degPerSecond;
    if (body_) body_->SetAngularVelocity(degPerSecond / kDeg);
}
float Rigidbody2D::mass() const {
    // Box2D gives static and kinematic bodies a mass of 0, even with shapes.
    return body_ ? body_->GetMass() : 0;
}
Vector2 Rigidbody2D::position() const {
    if (!body_) {
        float x, y, a;
        Physics2DInternal::Pose(*transform(), x, y, a); // throws for a destroyed component
        return {x, y};
    }
    // This is the body's origin, not its centre of mass, so no offset has to be taken off as in
    // the 3D body.
    const b2Vec2 p = body_->GetPosition();
    return {p.x, p.y};
}

} // namespace Engine

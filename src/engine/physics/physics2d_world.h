// The 2D physics world: one world for the whole game, stepped once after the fixed updates of
// every fixed step, with the fixed step's duration.
//
// What takes part: a Rigidbody2D makes its object a body (dynamic, kinematic or static); the
// colliders on it and on its children without a body of their own are its shapes. A collider
// with no body above it is a static shape of its own. Before each step every body is put where
// its transform says, so a body moved through its transform (a figure walked by code) is there
// for the step and reports its contacts; after the step dynamic and kinematic bodies write their
// place back into their transforms.
//
// Contacts: for every pair of colliders in which one side has a rigid body (kinematic ones too,
// also against static colliders), the components of both objects that derive from
// Contact2DHandler hear enter, stay and exit: collisions with a Collision2D, triggers (either
// collider isTrigger) with the other collider. They are delivered after the step, never from
// inside the physics library, so a handler may move, disable or destroy either object. A pair
// that separates because a collider is disabled or destroyed hears its exit after the next step,
// on the side that is still alive.
//
//     auto wall = SceneObject::Create("Wall");
//     wall->AddComponent<BoxCollider2D>()->size({10, 1});   // a static shape
//     auto hero = SceneObject::Create("Hero");
//     auto body = hero->AddComponent<Rigidbody2D>();
//     body->gravityScale(0);
//     hero->AddComponent<CircleCollider2D>()->radius(0.3f);
//
// Main thread only.
#pragma once
#include "engine/base/object.h"
#include "engine/math/vector.h"
#include "engine/reflect/annotations.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"

namespace Engine {

class Collider2D;
class Rigidbody2D;
class SceneObject;
class Transform;

/// How a body moves: dynamic bodies by forces and contacts, kinematic ones by their velocity or
/// transform only, static ones not at all.
enum class SCRIPT() RigidbodyType2D { Dynamic = 0, Kinematic = 1, Static = 2 };

/// The world's settings.
class SCRIPT() Physics2D {
public:
    /// The world's gravity in units per second squared; (0, -9.81) unless set.
    PROPERTY static Vector2 gravity();
    PROPERTY static void gravity(Vector2 g);
    /// Solver iterations of each step (at least 1).
    PROPERTY static int velocityIterations();
    PROPERTY static void velocityIterations(int n);
    PROPERTY static int positionIterations();
    PROPERTY static void positionIterations(int n);

    /// Puts the bodies where their transforms are, steps the world by seconds, writes the
    /// bodies back and delivers the contacts; the frame loop calls it after each fixed step's
    /// updates. For tests and benchmarks.
    NOSCRIPT static void Simulate(float seconds);
    /// Bodies in the world (a static collider counts as one); for tests.
    NOSCRIPT static int bodyCount();
    /// Pairs of colliders now touching; for tests.
    NOSCRIPT static int contactCount();
};

/// One side's view of a collision: the other collider and what it belongs to. The same object
/// is handed to enter, every stay and exit of one contact.
class SCRIPT() Collision2D final : public Object {
public:
    /// The other collider.
    PROPERTY Ref<Collider2D> collider() const noexcept { return collider_; }
    /// The collider of the side that receives this.
    PROPERTY Ref<Collider2D> otherCollider() const noexcept { return otherCollider_; }
    /// The other collider's object.
    PROPERTY Ref<SceneObject> gameObject() const;
    PROPERTY Ref<Transform> transform() const;
    /// The other collider's body; none for a static collider.
    PROPERTY Ref<Rigidbody2D> rigidbody() const;
    PROPERTY Ref<Rigidbody2D> otherRigidbody() const;

    NOSCRIPT Collision2D(Ref<Collider2D> other, Ref<Collider2D> own)
        : collider_(std::move(other))
        , otherCollider_(std::move(own)) {}

private:
    Ref<Collider2D> collider_, otherCollider_;
};

/// Components that derive from this hear the 2D contacts of their object's colliders (and, on
/// a body's object, of the colliders of its children).
class NOSCRIPT Contact2DHandler {
public:
    virtual ~Contact2DHandler() = default;
    virtual void OnCollisionEnter2D(const Ref<Collision2D>& collision) {}
    virtual void OnCollisionStay2D(const Ref<Collision2D>& collision) {}
    virtual void OnCollisionExit2D(const Ref<Collision2D>& collision) {}
    virtual void OnTriggerEnter2D(const Ref<Collider2D>& other) {}
    virtual void OnTriggerStay2D(const Ref<Collider2D>& other) {}
    virtual void OnTriggerExit2D(const Ref<Collider2D>& other) {}
};

} // namespace Engine

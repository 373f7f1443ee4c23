// The 3D physics world: one world for the whole game, stepped once after the fixed updates of
// every fixed step, with the fixed step's duration (after the 2D world, and in the same way).
//
// What takes part: a Rigidbody makes its object a body (dynamic, or kinematic: moved only by its
// transform or its velocity); the solid colliders on it and on its children without a body of
// their own are its shapes. A collider with no body above it is a static shape of its own. A
// trigger collider is a shape of its own that follows its transform and pushes nothing; it
// belongs to the body above it, if any. Before each step every body and shape is put where its
// transform says; after the step moving bodies write their place back into their transforms.
//
// Contacts: for every pair of colliders in which one side has a rigid body (kinematic ones
// too), the components of both objects (and of the body's object) that derive from
// ContactHandler hear enter, stay and exit: collisions with a Collision that holds up to four
// contact points, normals pointing toward the side that receives it (a sphere resting on a box
// is one contact); triggers with the other collider. They are delivered after the step, never
// from inside the physics library, so a handler may move, disable or destroy either object.
//
// Ray casts see every shape where its transform is at the moment of the cast, also when it was
// moved earlier in the same frame.
//
//     auto floor = SceneObject::Create("Floor");
//     floor->AddComponent<BoxCollider>()->size({10, 1, 10});   // a static shape
//     auto ball = SceneObject::Create("Ball");
//     ball->AddComponent<SphereCollider>()->radius(0.5f);
//     ball->AddComponent<Rigidbody>();
//     RaycastHit hit;
//     if (Physics::Raycast({0, 5, 0}, {0, -1, 0}, hit)) { /* hit.collider, hit.point */ }
//
// Main thread only.
#pragma once
#include "engine/base/object.h"
#include "engine/math/vector.h"
#include "engine/reflect/annotations.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"

#include <limits>
#include <vector>

namespace Engine {

class Collider;
class Rigidbody;

/// Where a collision touches: the point in the world, the normal pointing toward the side that
/// receives it, and the separation (negative while the shapes overlap).
struct SCRIPT() ContactPoint {
    Vector3 point;
    Vector3 normal;
    float separation = 0;
};

/// What a ray met; collider is empty when it met nothing.
struct SCRIPT() RaycastHit {
    Ref<Collider> collider;
    Vector3 point;
    Vector3 normal;
    float distance = 0;
};

/// How AddForce changes a body's velocity.
enum class SCRIPT() ForceMode { Force = 0, Impulse = 1, VelocityChange = 2, Acceleration = 5 };

/// The world's settings and its queries.
class SCRIPT() Physics {
public:
    /// Every layer but 2 ("Ignore Raycast").
    static constexpr int DefaultRaycastLayers = ~(1 << 2);
    static constexpr int AllLayers = -1;

    /// The world's gravity in units per second squared; (0, -9.81, 0) unless set.
    PROPERTY static Vector3 gravity();
    PROPERTY static void gravity(Vector3 g);

    /// The nearest collider on the ray within maxDistance whose object's layer is in layerMask;
    /// false (and hit left empty) when there is none. Triggers are hit too.
    NOSCRIPT static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit,
                                 float maxDistance = std::numeric_limits<float>::infinity(),
                                 int layerMask = DefaultRaycastLayers);
    /// The same for scripts: the hit, its collider empty when nothing was met.
    SCRIPT_NAME("Raycast")
    static RaycastHit RaycastNearest(Vector3 origin, Vector3 direction,
                                     float maxDistance = std::numeric_limits<float>::infinity(),
                                     int layerMask = DefaultRaycastLayers);
    /// Every collider on the ray, unsorted, written into results (as many as fit); returns how
    /// many were written. Allocates nothing.
    NOSCRIPT static int RaycastNonAlloc(Vector3 origin, Vector3 direction, RaycastHit* results, int capacity,
                                        float maxDistance = std::numeric_limits<float>::infinity(),
                                        int layerMask = DefaultRaycastLayers);
    /// Every collider on the ray, unsorted.
    static std::vector<RaycastHit> RaycastAll(Vector3 origin, Vector3 direction,
                                              float maxDistance = std::numeric_limits<float>::infinity(),
                                              int layerMask = DefaultRaycastLayers);

    /// Puts the bodies where their transforms are, steps the world by seconds, writes the
    /// bodies back and delivers the contacts; the frame loop calls it after each fixed step's
    /// updates. For tests and benchmarks.
    NOSCRIPT static void Simulate(float seconds);
    /// Bodies and shapes of their own in the world; for tests.
    NOSCRIPT static int bodyCount();
    /// Pairs of colliders now touching; for tests.
    NOSCRIPT static int contactCount();
};

/// One side's view of a collision: the other collider and what it belongs to, and where they
/// touch. The same object is handed to enter, every stay and exit of one contact; its points are
/// those of the last step (none at exit).
class SCRIPT() Collision final : public Object {
public:
    /// The other collider.
    PROPERTY Ref<Collider> collider() const noexcept { return collider_; }
    /// The collider of the side that receives this.
    PROPERTY Ref<Collider> otherCollider() const noexcept { return otherCollider_; }
    PROPERTY Ref<SceneObject> gameObject() const;
    PROPERTY Ref<Transform> transform() const;
    /// The other collider's body; none for a static collider.
    PROPERTY Ref<Rigidbody> rigidbody() const;
    /// The other side's velocity relative to this side's, at the last step.
    PROPERTY Vector3 relativeVelocity() const noexcept { return relativeVelocity_; }
    /// 0 to 4.
    PROPERTY int contactCount() const noexcept { return count_; }
    /// The contact points, copied.
    PROPERTY std::vector<ContactPoint> contacts() const { return {points_, points_ + count_}; }
    /// Copies the contact points into the caller's buffer (as many as fit); returns how many.
    NOSCRIPT int GetContacts(ContactPoint* out, int capacity) const noexcept;
    /// Copies into a buffer that is resized to the count (allocating only when it grows).
    NOSCRIPT int GetContacts(std::vector<ContactPoint>& out) const;

    NOSCRIPT Collision(Ref<Collider> other, Ref<Collider> own)
        : collider_(std::move(other))
        , otherCollider_(std::move(own)) {}
    NOSCRIPT void SetPoints(const ContactPoint* p, int n, Vector3 relativeVelocity) noexcept;

private:
    Ref<Collider> collider_, otherCollider_;
    ContactPoint points_[4];
    int count_ = 0;
    Vector3 relativeVelocity_{};
};

/// Components that derive from this hear the 3D contacts of their object's colliders (and, on a
/// body's object, of the colliders of its children).
class NOSCRIPT ContactHandler {
public:
    virtual ~ContactHandler() = default;
    virtual void OnCollisionEnter(const Ref<Collision>& collision) {}
    virtual void OnCollisionStay(const Ref<Collision>& collision) {}
    virtual void OnCollisionExit(const Ref<Collision>& collision) {}
    virtual void OnTriggerEnter(const Ref<Collider>& other) {}
    virtual void OnTriggerStay(const Ref<Collider>& other) {}
    virtual void OnTriggerExit(const Ref<Collider>& other) {}
};

} // namespace Engine

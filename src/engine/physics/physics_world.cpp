/*
 * Keeps one Bullet world in step with the scene and turns its contacts into enter, stay and exit
 * calls. Simulate runs the whole path: transforms go to the bodies, the library steps, moved
 * bodies go back to their transforms, Gather updates the table of touching pairs, and Deliver
 * calls the handlers once the step is over. A Link hangs on each collision object added here and
 * ties it to its component, its offset and the last matrix read. Follow compares against that
 * matrix, for the step and for Sync, which ray casts run first. Shapes carry their Collider as
 * user pointer, which is how hits and contacts find it.
 */
#include "engine/physics/physics_world.h"

#include "engine/base/error.h"
#include "engine/base/log.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_internal.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/scene/transform.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace Engine {

using PhysicsInternal::Bt;
using PhysicsInternal::Of;

namespace {

// Add gives bodies mask 3 and loose shapes mask 1. The library needs both sides to agree, so two
// loose shapes (group 2 against mask 1) are not paired, while a body meets both kinds.
constexpr int kBodyGroup = 1, kLooseGroup = 2;
// The longest ray, for one without an end.
constexpr float kFarthest = 1e6f;
// Contact points further apart than this do not count as touching.
constexpr float kTouching = 0.01f;

// Names a pair whatever the order of its sides; build it with KeyOf, which puts the lower address
// in a.
struct PairKey {
    const Collider* a;
    const Collider* b;
    bool operator==(const PairKey&) const = default;
};
PairKey KeyOf(const Collider* x, const Collider* y) noexcept {
    return x < y ? PairKey{x, y} : PairKey{y, x};
}
// Weighs the two sides differently, so it relies on the order KeyOf sets: swapped sides would
// generally give another hash.
struct KeyHash {
    std::size_t operator()(const PairKey& k) const noexcept {
        const auto a = reinterpret_cast<std::uintptr_t>(k.a), b = reinterpret_cast<std::uintptr_t>(k.b);
        return std::hash<std::uintptr_t>()(a * 31 + (b >> 3));
    }
};

// Two colliders touching.
struct Pair {
    // In the key's order, which need not be the library's order of body 0 and body 1.
    Ref<Collider> a, b;
    Ref<Collision> aView, bView; // what each side receives, for collisions
    ContactPoint points[4];      // as a receives them
    int count = 0;
    // The number of the last Gather that met this pair; an older number means that the contact has
    // ended.
    std::uint64_t stamp = 0;
    bool trigger = false;
    // Set once Deliver has listed the enter; from then on the pair gives stay, and exit when it
    // ends.
    bool entered = false;
};

enum class Kind { Enter, Stay, Exit };
// One call to make, from the point of view of self. It holds its own references, so it outlives
// the pair if a handler makes Forget take that out of the table.
struct Delivery {
    Ref<Collider> self, other;
    Ref<Collision> view; // none for a trigger
    Kind kind;
};

// A missing collider, or one without an owner, is in no mask. Layer 5 with mask 32 passes, as 32
// >> 5 is 1.
bool InMask(const Collider* c, int mask) noexcept {
    const SceneObject* o = c ? c->Owner() : nullptr;
    return o && ((mask >> o->layer()) & 1);
}

// Collision objects that are not rigid bodies, such as loose shapes, count as standing still.
Vector3 VelocityOf(const btCollisionObject* o) {
    const btRigidBody* b = btRigidBody::upcast(o);
    return b ? Of(b->getLinearVelocity()) : Vector3{};
}

} // namespace

class PhysicsWorld {
public:
    PhysicsWorld()
        : dispatcher_(&configuration_)
        , world_(&dispatcher_, &broadphase_, &solver_, &configuration_) {
        world_.setGravity(btVector3(0, -9.81f, 0));
        // Goes through Get when called, not during construction, when the static is not yet set.
        FrameLoop::AfterFixedUpdate().Add([] { Get().Simulate(Time::fixedDeltaTime()); });
    }
    static PhysicsWorld& Get() {
        // Made on first use and never deleted, so that it still exists for objects torn down while
        // the program exits.
        static auto* w = new PhysicsWorld();
        return *w;
    }

    // Members are built in this order, and the constructor hands the earlier ones to the later:
    // the dispatcher takes the configuration, the world takes all four. Keep world_ last of them.
    btDefaultCollisionConfiguration configuration_;
    btCollisionDispatcher dispatcher_;
    btDbvtBroadphase broadphase_;
    btSequentialImpulseConstraintSolver solver_;
    btDiscreteDynamicsWorld world_;
    bool stepping_ = false, delivering_ = false;

    void Simulate(float dt) {
        // A nested step would change the pairs and deliveries that the outer one is walking, so it
        // is refused with an exception.
        if (stepping_ || delivering_) throw StateError("the 3D world cannot step inside its own step");
        stepping_ = true;
        try {
            PlaceAll(dt);
            // Zero substeps makes the library take one step of exactly dt instead of cutting the
            // time into fixed steps of its own.
            world_.stepSimulation(dt, 0, dt);
            WriteBack();
            Gather();
        } catch (...) {
            stepping_ = false;
            throw;
        }
        // Lowered before Deliver, which raises delivering_ for its own part; Busy reports either.
        stepping_ = false;
        Deliver();
    }

    // Objects whose transforms moved since the last placement go there, so that a ray cast sees
    // what was moved earlier in the frame. A transform raises hasChanged when it moves; the world
    // lowers it on the transforms it follows once it has read them.
    void Sync() {
        // Nothing moved since the last look: every shape is where its transform says.
        auto& objects = world_.getCollisionObjectArray();
        const std::uint64_t changes = Transform::ChangeCount();
        // The object count is compared as well, because adding or removing an object need not move
        // a transform.
        if (changes == syncedAt_ && objects.size() == syncedObjects_) return;
        for (int i = 0; i < objects.size(); ++i) {
            auto* link = PhysicsInternal::LinkOf(objects[i]);
            SceneObject* o = link ? link->owner->Owner() : nullptr;
            if (!o || !o->RawTransform()->hasChanged) continue;
            // The broadphase tests rays against stored boxes; with the old box a moved shape would
            // be missed at its new place.
            if (PhysicsInternal::Follow(objects[i])) world_.updateSingleAabb(objects[i]);
        }
        syncedAt_ = Transform::ChangeCount();
        syncedObjects_ = objects.size();
    }

    // Takes the collider's pairs out of the table at once, but their exits wait in ended_ until
    // the next Deliver builds its list.
    void Forget(Collider* c) {
        for (auto it = pairs_.begin(); it != pairs_.end();) {
            if (it->first.a == c || it->first.b == c) {
                ended_.push_back(std::move(it->second));
                it = pairs_.erase(it);
            } else {
                ++it;
            }
        }
    }

    int ContactCount() const { return static_cast<int>(pairs_.size()); }

private:
    // Start values that make the first Sync look at everything: no array has a size of -1.
    std::uint64_t syncedAt_ = ~std::uint64_t{0};
    int syncedObjects_ = -1;

    void PlaceAll(float dt) {
        auto& objects = world_.getCollisionObjectArray();
        for (int i = 0; i < objects.size(); ++i) {
            btCollisionObject* o = objects[i];
            btRigidBody* b = btRigidBody::upcast(o);
            if (b && b->isKinematicObject()) {
                // Kinematic bodies are not integrated by the library: their velocity moves them.
                auto* owner = dynamic_cast<Rigidbody*>(PhysicsInternal::LinkOf(o)->owner);
                const btVector3 v = Bt(owner->velocity_), w = Bt(owner->angularVelocity_);
                if (!v.isZero() || !w.isZero()) {
                    // Takes in any move of the transform first, so that the velocity is applied
                    // from the present place and not from that of the last step.
                    PhysicsInternal::Follow(o);
                    btTransform t = o->getWorldTransform();
                    // With v = (2, 0, 0) and dt = 0.02 the body advances 0.04 along x.
                    btTransformUtil::integrateTransform(o->getWorldTransform(), v, w, dt, t);
                    auto* link = PhysicsInternal::LinkOf(o);
                    if (link && link->owner->Owner()) {
                        // The transform gets the result, with the offset taken off again; the
                        // Follow at the end of the loop then carries it to the body like any other
                        // move.
                        Transform& tr = *link->owner->Owner()->RawTransform();
                        const btTransform back =
                            t * btTransform(btQuaternion::getIdentity(), -Bt(link->offset));
                        const btQuaternion q = back.getRotation();
                        tr.SetPositionAndRotation(Of(back.getOrigin()),
                                                  Quaternion(q.x(), q.y(), q.z(), q.w()));
                    }
                }
            }
            // Does nothing for an object whose matrix is the one last read.
            PhysicsInternal::Follow(o);
        }
    }

    void WriteBack() {
        auto& objects = world_.getCollisionObjectArray();
        for (int i = 0; i < objects.size(); ++i) {
            btRigidBody* b = btRigidBody::upcast(objects[i]);
            // Static and kinematic bodies take their place from the transform, and sleeping ones
            // have not moved, so none of them is written back.
            if (!b || b->isStaticOrKinematicObject() || !b->isActive()) continue;
            auto* link = PhysicsInternal::LinkOf(b);
            SceneObject* o = link ? link->owner->Owner() : nullptr;
            if (!o) continue;
            // Undoes the offset that Pose added: an unrotated object at x = 5 with offset 1 has
            // its body at 6, and 6 - 1 gives 5 again.
            const btTransform t =
                b->getWorldTransform() * btTransform(btQuaternion::getIdentity(), -Bt(link->offset));
            const btQuaternion q = t.getRotation();
            Transform& tr = *o->RawTransform();
            tr.SetPositionAndRotation(Of(t.getOrigin()), Quaternion(q.x(), q.y(), q.z(), q.w()));
            PhysicsInternal::Follow(b); // books the new matrix without moving the body
        }
    }

    // The library's books after the step: every manifold with a point close enough is a pair
    // of colliders touching; pairs no longer met have ended.
    void Gather() {
        // Renumbering marks all known pairs as not yet met, without a pass to reset them.
        ++stamp_;
        const int n = dispatcher_.getNumManifolds();
        for (int i = 0; i < n; ++i) {
            btPersistentManifold* m = dispatcher_.getManifoldByIndexInternal(i);
            const btCollisionObject* o0 = m->getBody0();
            const btCollisionObject* o1 = m->getBody1();
            for (int j = 0; j < m->getNumContacts(); ++j) {
                const btManifoldPoint& pt = m->getContactPoint(j);
                // The library also keeps points of shapes that are merely near. A gap of 0.005
                // counts as touching, one of 0.02 does not; overlaps have negative distances and
                // pass.
                if (pt.getDistance() > kTouching) continue;
                // The index picks the child when the body's shape is a compound, so contacts are
                // told apart by collider, not by body.
                Collider* c0 = PhysicsInternal::ColliderOf(o0, pt.m_index0);
                Collider* c1 = PhysicsInternal::ColliderOf(o1, pt.m_index1);
                if (!c0 || !c1 || c0 == c1) continue;
                // Finds the existing pair or makes one; several points and manifolds may lead to
                // the same pair.
                auto [it, added] = pairs_.try_emplace(KeyOf(c0, c1));
                Pair& p = it->second;
                if (added) {
                    p.a = Ref<Collider>(const_cast<Collider*>(it->first.a));
                    p.b = Ref<Collider>(const_cast<Collider*>(it->first.b));
                    p.trigger = c0->isTrigger() || c1->isTrigger();
                    if (!p.trigger) {
                        // Made once per contact and then refilled, so that handlers get the same
                        // object from enter to exit.
                        p.aView = MakeRef<Collision>(p.b, p.a);
                        p.bView = MakeRef<Collision>(p.a, p.b);
                    }
                }
                // The first point of this pair in this step: drop the points of the last step and
                // take the velocities anew.
                if (p.stamp != stamp_) {
                    p.stamp = stamp_;
                    p.count = 0;
                    // The library's body 0 may be either side of the pair, so velocities and
                    // normals are matched to a by comparing colliders.
                    const bool aFirst = p.a.Get() == c0;
                    const Vector3 va = VelocityOf(aFirst ? o0 : o1), vb = VelocityOf(aFirst ? o1 : o0);
                    // Stored without points for now; the loop below hands the same velocity back
                    // when it fills in the points.
                    if (p.aView) p.aView->SetPoints(nullptr, 0, vb - va);
                    if (p.bView) p.bView->SetPoints(nullptr, 0, va - vb);
                }
                // Points after the fourth are dropped, since the array and the views hold four.
                if (p.count < 4) {
                    // The normal on body 1 points toward body 0.
                    const Vector3 toward0 = Of(pt.m_normalWorldOnB);
                    ContactPoint& cp = p.points[p.count++];
                    // Halfway between the two surfaces, which differ by the gap or the overlap.
                    cp.point = Of((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
                    // Turned to point toward a, whichever body a was.
                    cp.normal = p.a.Get() == c0 ? toward0 : -toward0;
                    cp.separation = pt.getDistance();
                }
            }
        }
        for (auto it = pairs_.begin(); it != pairs_.end();) {
            Pair& p = it->second;
            // Not met in this step. The pair moves to ended_ before erase destroys the entry, and
            // erase returns the next one.
            if (p.stamp != stamp_) {
                ended_.push_back(std::move(p));
                it = pairs_.erase(it);
                continue;
            }
            if (p.aView) {
                // The other side gets the same points with normals reversed, so that they point
                // toward b.
                ContactPoint flipped[4];
                for (int k = 0; k < p.count; ++k)
                    flipped[k] = {p.points[k].point, -p.points[k].normal, p.points[k].separation};
                p.aView->SetPoints(p.points, p.count, p.aView->relativeVelocity());
                p.bView->SetPoints(flipped, p.count, p.bView->relativeVelocity());
            }
            ++it;
        }
    }

    void Deliver() {
        deliveries_.clear();
        // The whole list is built before any handler runs, because a handler may cause pairs to be
        // removed from this table.
        for (auto& [key, p] : pairs_) {
            const Kind k = p.entered ? Kind::Stay : Kind::Enter;
            p.entered = true;
            deliveries_.push_back({p.a, p.b, p.aView, k});
            deliveries_.push_back({p.b, p.a, p.bView, k});
        }
        for (auto& p : ended_) {
            if (p.aView) {
                // Exit views carry neither points nor a velocity.
                p.aView->SetPoints(nullptr, 0, {});
                p.bView->SetPoints(nullptr, 0, {});
            }
            // A pair whose enter was never listed ends silently.
            if (p.entered) {
                deliveries_.push_back({p.a, p.b, p.aView, Kind::Exit});
                deliveries_.push_back({p.b, p.a, p.bView, Kind::Exit});
            }
        }
        // Emptied before the handlers run: pairs that Forget adds during delivery stay here for
        // the next step.
        ended_.clear();
        if (deliveries_.empty()) return;
        delivering_ = true;
        for (auto& d : deliveries_) {
            try {
                Send(d);
            } catch (const std::exception& e) {
                Log::Exception(e);
            }
        }
        delivering_ = false;
        deliveries_.clear();
    }

    void Send(const Delivery& d) {
        if (!d.self) return;
        // Looked at when its turn comes, since earlier handlers may have changed things. Exit
        // still goes out when the other side is gone or this collider is disabled, so that a
        // handler can undo what it did on enter.
        if (d.kind != Kind::Exit && (!d.other || !d.self->isActiveAndEnabled())) return;
        SceneObject* own = d.self->Owner();
        if (!own) return;
        // A handler on the collider's object may destroy the body's object: both are held.
        Ref<Rigidbody> rb(d.self->RawRigidbody());
        // Left empty when the body sits on the collider's own object; otherwise its handlers would
        // be called twice.
        Ref<SceneObject> bodyObject = rb && rb->Owner() != own ? rb->sceneObject() : Ref<SceneObject>();
        SendTo(own, d);
        if (bodyObject) SendTo(bodyObject.Get(), d);
    }
    void SendTo(SceneObject* o, const Delivery& d) {
        // The handlers are collected before the first call, since one of them may add or remove
        // components on this object. The list is used from this mark on and cut back to it at the
        // end.
        const std::size_t from = receivers_.size();
        for (auto& c : o->Components())
            if (dynamic_cast<ContactHandler*>(c.Get())) receivers_.push_back(c);
        for (std::size_t i = from; i < receivers_.size(); ++i) {
            Ref<Component> c = receivers_[i];
            // Asked again just before the call, so a component disabled by an earlier handler
            // hears nothing.
            if (!c || !c->isActiveAndEnabled()) continue;
            auto* h = dynamic_cast<ContactHandler*>(c.Get());
            // Caught per handler, so that one that throws does not keep the others from being
            // called.
            try {
                if (d.view) {
                    if (d.kind == Kind::Enter)
                        h->OnCollisionEnter(d.view);
                    else if (d.kind == Kind::Stay)
                        h->OnCollisionStay(d.view);
                    else
                        h->OnCollisionExit(d.view);
                } else {
                    if (d.kind == Kind::Enter)
                        h->OnTriggerEnter(d.other);
                    else if (d.kind == Kind::Stay)
                        h->OnTriggerStay(d.other);
                    else
                        h->OnTriggerExit(d.other);
                }
            } catch (const std::exception& e) {
                Log::Exception(e);
            }
        }
        receivers_.resize(from);
    }

    std::unordered_map<PairKey, Pair, KeyHash> pairs_;
    // Filled by Gather and Forget, emptied by Deliver.
    std::vector<Pair> ended_;
    std::vector<Delivery> deliveries_;
    std::vector<Ref<Component>> receivers_;
    std::uint64_t stamp_ = 0;
};

namespace {

// Rays: the layer mask is applied before any shape is tested.
bool Admits(const btCollisionObject* o, int mask) {
    // A compound is let through if at least one child is in the mask; which child was really hit
    // is checked later, in addSingleResult.
    const btCollisionShape* s = o->getCollisionShape();
    if (s->isCompound()) {
        const auto* c = static_cast<const btCompoundShape*>(s);
        for (int i = 0; i < c->getNumChildShapes(); ++i)
            if (InMask(static_cast<Collider*>(c->getChildShape(i)->getUserPointer()), mask)) return true;
        return false;
    }
    return InMask(static_cast<Collider*>(s->getUserPointer()), mask);
}

// For a plain child of a compound the library passes the child's index in m_triangleIndex. Without
// that information -1 makes ColliderOf return null for a compound.
int ChildOf(const btCollisionWorld::LocalRayResult& r) {
    return r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
}

Vector3 NormalOf(const btCollisionWorld::LocalRayResult& r, bool inWorld) {
    // The library says in which frame the normal is; a local one is turned by the object's
    // rotation, without its position.
    const btVector3 n = inWorld ? r.m_hitNormalLocal
                                : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    return Of(n.normalized());
}

// Keeps the closest hit so far. Lowering m_closestHitFraction shortens the ray, so later
// candidates must lie nearer to be reported.
struct Nearest final : btCollisionWorld::RayResultCallback {
    int mask;
    btVector3 from, to;
    RaycastHit* hit;
    float length;
    // Replaces the library's group and mask test with the layer test.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return Admits(static_cast<const btCollisionObject*>(proxy->m_clientObject), mask);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool inWorld) override {
        const btCollisionObject* o = r.m_collisionObject;
        Collider* c = PhysicsInternal::ColliderOf(o, o->getCollisionShape()->isCompound() ? ChildOf(r) : -1);
        // Returning the fraction unchanged ignores the hit, so a child on another layer does not
        // block what lies behind it.
        if (!InMask(c, mask)) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = o;
        hit->collider = Ref<Collider>(c);
        hit->normal = NormalOf(r, inWorld);
        hit->point = Of(from.lerp(to, r.m_hitFraction));
        // The fraction runs from 0 to 1 along the ray: 0.25 of a length of 20 is a distance of 5.
        hit->distance = r.m_hitFraction * length;
        return r.m_hitFraction;
    }
};

// Collects one hit per collider into the caller's buffer. Once it is full no new collider is
// taken, so the ones kept are those met first, not necessarily the nearest.
struct Every final : btCollisionWorld::RayResultCallback {
    int mask;
    btVector3 from, to;
    RaycastHit* out;
    int capacity, count = 0;
    float length;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return count < capacity && Admits(static_cast<const btCollisionObject*>(proxy->m_clientObject), mask);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool inWorld) override {
        const btCollisionObject* o = r.m_collisionObject;
        Collider* c = PhysicsInternal::ColliderOf(o, o->getCollisionShape()->isCompound() ? ChildOf(r) : -1);
        if (!InMask(c, mask) || count >= capacity) return m_closestHitFraction;
        // A mesh reports each triangle it crosses: one hit per collider, the nearest.
        for (int i = 0; i < count; ++i) {
            // Slots below count were written by this cast; older contents further on are not
            // looked at.
            if (out[i].collider.Get() != c) continue;
            if (r.m_hitFraction * length < out[i].distance) {
                out[i].normal = NormalOf(r, inWorld);
                out[i].point = Of(from.lerp(to, r.m_hitFraction));
                out[i].distance = r.m_hitFraction * length;
            }
            return m_closestHitFraction;
        }
        m_collisionObject = o;
        RaycastHit& h = out[count++];
        h.collider = Ref<Collider>(c);
        h.normal = NormalOf(r, inWorld);
        h.point = Of(from.lerp(to, r.m_hitFraction));
        h.distance = r.m_hitFraction * length;
        return m_closestHitFraction; // keeps the whole ray
    }
};

// Gives the ray's ends for a direction of any length: (0, 0, 2) with distance 10 has d = 2 and
// ends 10 units away, not 20. An infinite distance becomes kFarthest. A zero, infinite or NaN
// direction, or a distance that is not positive, returns false with the outputs unset.
bool RayEnds(Vector3 origin, Vector3 direction, float maxDistance, btVector3& from, btVector3& to,
             float& length) {
    const float d = direction.magnitude();
    if (!(d > 0) || !std::isfinite(d) || !(maxDistance > 0)) return false;
    length = std::min(maxDistance, kFarthest);
    from = Bt(origin);
    to = from + Bt(direction) * (length / d);
    return true;
}

} // namespace

namespace PhysicsInternal {

btVector3 Bt(Vector3 v) {
    return btVector3(v.x, v.y, v.z);
}
Vector3 Of(const btVector3& v) {
    return Vector3(v.x(), v.y(), v.z());
}

btDiscreteDynamicsWorld& World() {
    return PhysicsWorld::Get().world_;
}
bool Busy() noexcept {
    auto& w = PhysicsWorld::Get();
    return w.stepping_ || w.delivering_;
}

// The owner must already belong to a scene object. The Link made here is freed by Remove, so the
// two calls go in pairs.
void Add(btCollisionObject* o, Component& owner, Vector3 offset, bool ofBody) {
    auto* link = new Link{&owner};
    link->offset = offset;
    o->setUserPointer(link);
    // Placed before it joins the world, which computes the object's box from this transform on
    // adding.
    o->setWorldTransform(Pose(*owner.Owner()->RawTransform(), offset));
    // Both transforms start equal, so that a kinematic body gets no velocity from appearing at its
    // place.
    o->setInterpolationWorldTransform(o->getWorldTransform());
    // Books the matrix just used, so that the next Follow sees no move.
    std::memcpy(link->matrix, owner.Owner()->RawTransform()->localToWorldMatrix().m, sizeof link->matrix);
    const int group = ofBody ? kBodyGroup : kLooseGroup,
              mask = ofBody ? (kBodyGroup | kLooseGroup) : kBodyGroup;
    auto& w = World();
    // Rigid bodies need their own call, through which the library also gives them gravity and
    // integrates them.
    if (btRigidBody* b = btRigidBody::upcast(o))
        w.addRigidBody(b, group, mask);
    else
        w.addCollisionObject(o, group, mask);
}

// Null is ignored. The Link goes after the object has left the world; the collision object itself
// is not deleted here.
void Remove(btCollisionObject* o) {
    if (!o) return;
    auto& w = World();
    if (btRigidBody* b = btRigidBody::upcast(o))
        w.removeRigidBody(b);
    else
        w.removeCollisionObject(o);
    delete LinkOf(o);
    o->setUserPointer(nullptr);
}

Link* LinkOf(const btCollisionObject* o) noexcept {
    return static_cast<Link*>(o->getUserPointer());
}

// Position and rotation without scale; the offset is turned with the object. At (5, 0, 0) with a
// quarter turn about z, offset (1, 0, 0) gives (5, 1, 0).
btTransform Pose(const Transform& t, Vector3 offset) {
    const Vector3 p = t.position();
    const Quaternion q = t.rotation();
    const btTransform at(btQuaternion(q.x, q.y, q.z, q.w), Bt(p));
    return at * btTransform(btQuaternion::getIdentity(), Bt(offset));
}

// Moves the object to its transform if the matrix differs from the last one read, and tells
// whether it did. The world matrix also covers moves of parents and changes of scale.
bool Follow(btCollisionObject* o) {
    Link* link = LinkOf(o);
    SceneObject* owner = link ? link->owner->Owner() : nullptr;
    if (!owner) return false;
    Transform& t = *owner->RawTransform();
    const float* m = t.localToWorldMatrix().m;
    t.hasChanged = false; // read: a later move raises it again
    if (std::memcmp(m, link->matrix, sizeof link->matrix) == 0) return false;
    std::memcpy(link->matrix, m, sizeof link->matrix);
    o->setWorldTransform(Pose(t, link->offset));
    // A kinematic body keeps its last place, from which the library takes its velocity.
    if (!o->isKinematicObject()) o->setInterpolationWorldTransform(o->getWorldTransform());
    // A sleeping body would otherwise stay hanging where it was put.
    if (!o->isStaticObject()) o->activate(true);
    return true;
}

// The child index matters for compounds alone; one out of range gives null, which callers must
// expect.
Collider* ColliderOf(const btCollisionObject* o, int child) noexcept {
    if (!o) return nullptr;
    const btCollisionShape* s = o->getCollisionShape();
    if (s->isCompound()) {
        const auto* c = static_cast<const btCompoundShape*>(s);
        if (child < 0 || child >= c->getNumChildShapes()) return nullptr;
        s = c->getChildShape(child);
    }
    return static_cast<Collider*>(s->getUserPointer());
}

void Forget(Collider* c) {
    PhysicsWorld::Get().Forget(c);
}

// The collider's frame as seen from its body. Center is scaled by the collider's world scale, as
// Pose knows none: center (1, 0, 0) at scale 2 becomes (2, 0, 0). An unrotated body at x = 10 with
// the collider's object at 12 adds 2 more.
btTransform LocalFrame(const Transform& body, const Transform& own, Vector3 center) {
    const Vector3 s = own.lossyScale();
    const Vector3 scaled(center.x * s.x, center.y * s.y, center.z * s.z);
    if (&body == &own) return btTransform(btQuaternion::getIdentity(), Bt(scaled));
    return Pose(body, {}).inverse() * Pose(own, scaled);
}

} // namespace PhysicsInternal

Vector3 Physics::gravity() {
    return Of(PhysicsWorld::Get().world_.getGravity());
}
void Physics::gravity(Vector3 g) {
    auto& w = PhysicsWorld::Get().world_;
    w.setGravity(Bt(g));
    auto& objects = w.getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i) {
        btRigidBody* b = btRigidBody::upcast(objects[i]);
        if (!b) continue;
        auto* link = PhysicsInternal::LinkOf(b);
        auto* rb = link ? dynamic_cast<Rigidbody*>(link->owner) : nullptr;
        // The library's own setGravity does not know useGravity, so each body's value is set again
        // after it.
        b->setGravity(rb && rb->useGravity() ? Bt(g) : btVector3(0, 0, 0));
        // Wakes sleeping bodies, which would not react to the change.
        b->activate(true);
    }
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, int layerMask) {
    // Cleared first, so a ray that cannot be cast also leaves no old hit behind.
    hit = RaycastHit{};
    Nearest cb;
    if (!RayEnds(origin, direction, maxDistance, cb.from, cb.to, cb.length)) return false;
    auto& w = PhysicsWorld::Get();
    // Must come before the ray test, or it would see shapes where the last step or cast left them.
    w.Sync();
    cb.mask = layerMask;
    cb.hit = &hit;
    w.world_.rayTest(cb.from, cb.to, cb);
    return static_cast<bool>(hit.collider);
}

RaycastHit Physics::RaycastNearest(Vector3 origin, Vector3 direction, float maxDistance, int layerMask) {
    RaycastHit hit;
    Raycast(origin, direction, hit, maxDistance, layerMask);
    return hit;
}

int Physics::RaycastNonAlloc(Vector3 origin, Vector3 direction, RaycastHit* results, int capacity,
                             float maxDistance, int layerMask) {
    Every cb;
    // Zero is less than any buffer size, so callers that grow their buffer until the hits fit stop
    // here as well.
    if (!results || capacity <= 0 || !RayEnds(origin, direction, maxDistance, cb.from, cb.to, cb.length))
        return 0;
    auto& w = PhysicsWorld::Get();
    w.Sync();
    cb.mask = layerMask;
    cb.out = results;
    cb.capacity = capacity;
    w.world_.rayTest(cb.from, cb.to, cb);
    return cb.count;
}

std::vector<RaycastHit> Physics::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance,
                                            int layerMask) {
    std::vector<RaycastHit> hits(64);
    for (;;) {
        const int n = RaycastNonAlloc(origin, direction, hits.data(), static_cast<int>(hits.size()),
                                      maxDistance, layerMask);
        // Exactly 64 hits in 64 slots may mean that more were left out, so the cast is repeated
        // with 128.
        if (n < static_cast<int>(hits.size())) {
            hits.resize(static_cast<std::size_t>(n));
            return hits;
        }
        hits.assign(hits.size() * 2, RaycastHit{});
    }
}

void Physics::Simulate(float seconds) {
    PhysicsWorld::Get().Simulate(seconds);
}
int Physics::bodyCount() {
    return PhysicsWorld::Get().world_.getNumCollisionObjects();
}
int Physics::contactCount() {
    // Overlapping trigger pairs are counted too.
    return PhysicsWorld::Get().ContactCount();
}

Ref<SceneObject> Collision::gameObject() const {
    return !collider_ ? Ref<SceneObject>() : collider_->sceneObject();
}
Ref<Transform> Collision::transform() const {
    return !collider_ ? Ref<Transform>() : collider_->transform();
}
Ref<Rigidbody> Collision::rigidbody() const {
    return !collider_ ? Ref<Rigidbody>() : collider_->attachedRigidbody();
}
int Collision::GetContacts(ContactPoint* out, int capacity) const noexcept {
    // A negative capacity counts as 0; with 4 points and room for 2, the first 2 are copied.
    const int n = std::min(count_, std::max(capacity, 0));
    std::copy(points_, points_ + n, out);
    return n;
}
int Collision::GetContacts(std::vector<ContactPoint>& out) const {
    out.assign(points_, points_ + count_);
    return count_;
}
void Collision::SetPoints(const ContactPoint* p, int n, Vector3 relativeVelocity) noexcept {
    // A null p clears the points, whatever n is; more than 4 are cut to what points_ holds.
    count_ = p ? std::min(n, 4) : 0;
    if (p) std::copy(p, p + count_, points_);
    relativeVelocity_ = relativeVelocity;
}

} // namespace Engine

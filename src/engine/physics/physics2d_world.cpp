/*
 * Drives one Box2D world and turns its contacts into enter, stay and exit calls on components. A
 * step runs in a fixed order: moved transforms are copied to bodies, Box2D steps, awake bodies are
 * copied back, kinematic overlaps are searched for, and the outcome is delivered. Box2D's
 * callbacks and the kinematic search feed one table of collider pairs that counts their touches;
 * delivery reads it together with the list of ended pairs. A body owns a heap-allocated link to
 * its owner, so bodies must be made and removed through the helpers near the end.
 */
#include "engine/physics/physics2d_world.h"

#include "engine/base/error.h"
#include "engine/base/log.h"
#include "engine/physics/collider2d.h"
#include "engine/physics/physics2d_internal.h"
#include "engine/physics/rigidbody2d.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/scene/transform.h"

#include <box2d/box2d.h>

#include <cmath>
#include <unordered_map>
#include <vector>

namespace Engine {

namespace {

// What a body knows of its owner: the transform it follows and the place it last had there,
// so that only a transform that moved puts its body anew.
struct BodyLink {
    Component* owner = nullptr;
    // Values as Pose computes them, angle in radians. PlaceBodies compares them with exact
    // equality, so storing a value from another source could make a resting transform look moved.
    float x = 0, y = 0, angle = 0;
};

BodyLink* LinkOf(b2Body* b) noexcept {
    return reinterpret_cast<BodyLink*>(b->GetUserData().pointer);
}

template <class T>
struct PairKey {
    const T* a;
    const T* b;
    bool operator==(const PairKey&) const = default;
};
// Sorts the two addresses so that (x, y) and (y, x) give one key: 0x2000 and 0x1000 become
// {0x1000, 0x2000} either way. A key built without this order could miss its entry.
template <class T>
PairKey<T> KeyOf(const T* x, const T* y) noexcept {
    return x < y ? PairKey<T>{x, y} : PairKey<T>{y, x};
}
struct KeyHash {
    template <class T>
    std::size_t operator()(const PairKey<T>& k) const noexcept {
        // Weighting the two addresses differently is fine because KeyOf has already fixed their
        // order. The shift drops low bits that alignment leaves at zero.
        const auto a = reinterpret_cast<std::uintptr_t>(k.a), b = reinterpret_cast<std::uintptr_t>(k.b);
        return std::hash<std::uintptr_t>()(a * 31 + (b >> 3));
    }
};

// Two colliders touching through one or more of their fixtures.
struct Pair {
    Ref<Collider2D> a, b;
    Ref<Collision2D> aView, bView; // what each side receives, for collisions
    // Counts contacts between the two colliders' fixtures; the pair ends only when it falls to 0.
    int touching = 0;
    bool trigger = false;
    bool entered = false; // its enter has been delivered
};

enum class Kind { Enter, Stay, Exit };
struct Delivery {
    Ref<Collider2D> self, other;
    Ref<Collision2D> view; // none for a trigger
    Kind kind;
};

} // namespace

class Physics2DWorld final : public b2ContactListener {
public:
    Physics2DWorld()
        : world_(b2Vec2(0, -9.81f)) {
        world_.SetContactListener(this);
        query_.world = this;
        FrameLoop::AfterFixedUpdate().Add([] { Get().Simulate(Time::fixedDeltaTime()); });
    }
    static Physics2DWorld& Get() {
        // Never deleted, so the world is still there for objects that are destroyed late in the
        // program's exit.
        static auto* w = new Physics2DWorld();
        return *w;
    }

    b2World world_;
    int velocityIterations = 8, positionIterations = 3;

    void Simulate(float dt) {
        // A handler that stepped the world would refill deliveries_ while Deliver is still walking
        // it.
        if (world_.IsLocked() || delivering_)
            throw StateError("the 2D world cannot step inside its own step");
        PlaceBodies();
        world_.Step(dt, velocityIterations, positionIterations);
        WriteBack();
        // Runs after the step so that it tests the places the bodies ended up in, and before
        // delivery so that its pairs go out in the same step.
        FindKinematicOverlaps();
        Deliver();
    }

    // Box2D calls these from inside its step (and from inside the removal of a fixture): they
    // only keep the books.
    void BeginContact(b2Contact* c) override {
        Touch(Physics2DInternal::ColliderOf(c->GetFixtureA()),
              Physics2DInternal::ColliderOf(c->GetFixtureB()),
              c->GetFixtureA()->IsSensor() || c->GetFixtureB()->IsSensor());
    }
    void EndContact(b2Contact* c) override {
        Untouch(Physics2DInternal::ColliderOf(c->GetFixtureA()),
                Physics2DInternal::ColliderOf(c->GetFixtureB()));
    }

    // Box2D ends its own contacts when a fixture is removed, but it knows nothing of the kinematic
    // overlaps. Each of those is ended here by hand; otherwise the map would keep a dangling
    // fixture pointer and the pair would keep its count.
    void ForgetFixture(b2Fixture* f) {
        for (auto it = kinematic_.begin(); it != kinematic_.end();) {
            if (it->first.a == f || it->first.b == f) {
                Untouch(Physics2DInternal::ColliderOf(it->first.a),
                        Physics2DInternal::ColliderOf(it->first.b));
                it = kinematic_.erase(it);
            } else {
                ++it;
            }
        }
    }

    int ContactCount() const { return static_cast<int>(pairs_.size()); }

private:
    void Touch(Collider2D* a, Collider2D* b, bool trigger) {
        if (!a || !b || a == b) return;
        auto [it, added] = pairs_.try_emplace(KeyOf(a, b));
        Pair& p = it->second;
        // The sides follow the sorted key, not the argument order.
        if (added) {
            p.a = Ref<Collider2D>(const_cast<Collider2D*>(it->first.a));
            p.b = Ref<Collider2D>(const_cast<Collider2D*>(it->first.b));
            p.trigger = trigger;
            // A trigger pair gets no views, and the empty view is what later makes SendTo choose
            // the trigger calls. This is settled by the first touch and holds until the pair ends.
            if (!trigger) {
                // The constructor takes the other collider first: side a receives a view whose
                // collider is b.
                p.aView = MakeRef<Collision2D>(p.b, p.a);
                p.bView = MakeRef<Collision2D>(p.a, p.b);
            }
        }
        ++p.touching;
    }
    void Untouch(Collider2D* a, Collider2D* b) {
        if (!a || !b) return;
        auto it = pairs_.find(KeyOf(a, b));
        if (it == pairs_.end()) return;
        // With two contacts the count goes 1, 2, then 1 on the first end, where the pair goes on,
        // and 0 on the second, where it moves to ended_ to wait for the next Deliver.
        if (--it->second.touching > 0) return;
        ended_.push_back(std::move(it->second));
        pairs_.erase(it);
    }

    // Each body goes where its transform is, when that moved since the body was last there.
    void PlaceBodies() {
        for (b2Body* b = world_.GetBodyList(); b; b = b->GetNext()) {
            BodyLink* link = LinkOf(b);
            SceneObject* o = link ? link->owner->Owner() : nullptr;
            if (!o) continue;
            float x, y, angle;
            Physics2DInternal::Pose(*o->RawTransform(), x, y, angle);
            if (x == link->x && y == link->y && angle == link->angle) continue;
            link->x = x;
            link->y = y;
            link->angle = angle;
            b->SetTransform(b2Vec2(x, y), angle);
            // SetTransform does not wake a body, and Box2D skips contacts whose bodies are all
            // asleep or static, so a sleeping body moved by code would not notice what it now
            // touches.
            if (b->GetType() != b2_staticBody) b->SetAwake(true);
        }
    }

    // Moving bodies write their place into their transforms.
    void WriteBack() {
        for (b2Body* b = world_.GetBodyList(); b; b = b->GetNext()) {
            // Static and sleeping bodies were not moved by the step, so their transforms are left
            // alone.
            if (b->GetType() == b2_staticBody || !b->IsAwake()) continue;
            BodyLink* link = LinkOf(b);
            SceneObject* o = link ? link->owner->Owner() : nullptr;
            if (!o) continue;
            const b2Vec2 p = b->GetPosition();
            const float angle = b->GetAngle();
            if (p.x == link->x && p.y == link->y && angle == link->angle) continue;
            Transform& t = *o->RawTransform();
            const Vector3 at = t.position();
            // The physics has no depth, so z is kept from the transform.
            t.position(Vector3(p.x, p.y, at.z));
            // Rotation is written only when it changed, which spares the transform a needless trip
            // through Euler angles. Radians become degrees here: 1.5708 gives about 90.
            if (angle != link->angle) {
                const Vector3 e = t.eulerAngles();
                t.eulerAngles(Vector3(e.x, e.y, angle * 57.29578f));
            }
            // Read back from the transform instead of copied from the body: the conversions round,
            // and the next PlaceBodies would take the difference for a move.
            Physics2DInternal::Pose(t, link->x, link->y, link->angle);
        }
    }

    // Box2D makes no contacts between two bodies of which neither is dynamic; a kinematic body
    // still reports its overlaps with static and kinematic shapes, found here.
    void FindKinematicOverlaps() {
        // Each search has its own number. An overlap last seen in search 7 still carries 7 after
        // search 8, and is therefore ended below.
        ++stamp_;
        for (b2Body* b = world_.GetBodyList(); b; b = b->GetNext()) {
            if (b->GetType() != b2_kinematicBody) continue;
            for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
                for (int child = 0; child < f->GetShape()->GetChildCount(); ++child) {
                    query_.self = f;
                    query_.child = child;
                    world_.QueryAABB(&query_, f->GetAABB(child));
                }
            }
        }
        if (kinematic_.empty()) return;
        for (auto it = kinematic_.begin(); it != kinematic_.end();) {
            if (it->second != stamp_) {
                Untouch(Physics2DInternal::ColliderOf(it->first.a),
                        Physics2DInternal::ColliderOf(it->first.b));
                it = kinematic_.erase(it);
            } else {
                ++it;
            }
        }
    }
    struct Query final : b2QueryCallback {
        Physics2DWorld* world = nullptr;
        b2Fixture* self = nullptr;
        int child = 0;
        // Called for candidates whose boxes in the broad phase meet the queried box. Returning
        // true continues the query, so every path does, including the rejections.
        bool ReportFixture(b2Fixture* other) override {
            b2Body* ob = other->GetBody();
            b2Body* sb = self->GetBody();
            // Dynamic bodies are left out because Box2D already reports them through BeginContact;
            // counting them here too would count one touch twice.
            if (ob == sb || ob->GetType() == b2_dynamicBody) return true;
            if (ob->GetType() == b2_kinematicBody && ob < sb) return true; // that body finds it
            for (int oc = 0; oc < other->GetShape()->GetChildCount(); ++oc) {
                // The cheap box test comes first and spares most distant children the exact shape
                // test.
                if (!b2TestOverlap(self->GetAABB(child), other->GetAABB(oc))) continue;
                if (!b2TestOverlap(self->GetShape(), child, other->GetShape(), oc, sb->GetTransform(),
                                   ob->GetTransform()))
                    continue;
                auto [it, added] =
                    world->kinematic_.try_emplace(KeyOf<b2Fixture>(self, other), world->stamp_);
                // Refreshed for a known overlap too, or the sweep after the search would end it.
                it->second = world->stamp_;
                // Only a new fixture pair is counted, however many children overlap or searches
                // find it, because its removal takes away just one touch.
                if (added)
                    world->Touch(Physics2DInternal::ColliderOf(self), Physics2DInternal::ColliderOf(other),
                                 self->IsSensor() || other->IsSensor());
                break;
            }
            return true;
        }
    };

    // Enter for pairs that began, stay for those that go on, exit for those that ended; all
    // taken down first, so that handlers may change the world while they run.
    void Deliver() {
        deliveries_.clear();
        // The map has no defined order, so handlers must not rely on which pair is delivered
        // first.
        for (auto& [key, p] : pairs_) {
            const Kind k = p.entered ? Kind::Stay : Kind::Enter;
            // Set while the list is built, so the next step sends Stay even if a handler throws.
            p.entered = true;
            deliveries_.push_back({p.a, p.b, p.aView, k});
            deliveries_.push_back({p.b, p.a, p.bView, k});
        }
        for (auto& p : ended_) {
            // A pair that began and ended since the last delivery still gets its Enter, so an Exit
            // does not arrive without one being queued before it.
            if (!p.entered) {
                deliveries_.push_back({p.a, p.b, p.aView, Kind::Enter});
                deliveries_.push_back({p.b, p.a, p.bView, Kind::Enter});
            }
            deliveries_.push_back({p.a, p.b, p.aView, Kind::Exit});
            deliveries_.push_back({p.b, p.a, p.bView, Kind::Exit});
        }
        // Emptied before any handler runs: a handler that removes a collider adds new ended pairs,
        // and these must survive until the next step's delivery.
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
        // Enter and Stay need the other collider present and this one active. Exit skips both
        // checks, so its handlers must be ready for an other collider that is gone.
        if (d.kind != Kind::Exit && (!d.other || !d.self->isActiveAndEnabled())) return;
        SceneObject* own = d.self->Owner();
        if (!own) return;
        // A handler may destroy the collider, its object or the body's object: all are held.
        Ref<Rigidbody2D> rb(d.self->RawRigidbody());
        // Set only when the body sits on a different object, such as a parent; otherwise the same
        // components would hear the contact twice.
        Ref<SceneObject> bodyObject = rb && rb->Owner() != own ? rb->sceneObject() : Ref<SceneObject>();
        SendTo(own, d);
        if (bodyObject) SendTo(bodyObject.Get(), d);
    }
    void SendTo(SceneObject* o, const Delivery& d) {
        const std::size_t from = receivers_.size(); // handlers cannot nest, but stay safe
        // Receivers are gathered before the first call because a handler may add or remove
        // components, which would upset a walk over the live list.
        for (auto& c : o->Components())
            if (dynamic_cast<Contact2DHandler*>(c.Get())) receivers_.push_back(c);
        for (std::size_t i = from; i < receivers_.size(); ++i) {
            Ref<Component> c = receivers_[i];
            // Checked again just before the call, since an earlier receiver may have destroyed or
            // disabled this one.
            if (!c || !c->isActiveAndEnabled()) continue;
            auto* h = dynamic_cast<Contact2DHandler*>(c.Get());
            // Caught per receiver, so one that throws a std::exception does not silence those
            // after it.
            try {
                if (d.view) {
                    if (d.kind == Kind::Enter)
                        h->OnCollisionEnter2D(d.view);
                    else if (d.kind == Kind::Stay)
                        h->OnCollisionStay2D(d.view);
                    else
                        h->OnCollisionExit2D(d.view);
                } else {
                    if (d.kind == Kind::Enter)
                        h->OnTriggerEnter2D(d.other);
                    else if (d.kind == Kind::Stay)
                        h->OnTriggerStay2D(d.other);
                    else
                        h->OnTriggerExit2D(d.other);
                }
            } catch (const std::exception& e) {
                Log::Exception(e);
            }
        }
        // Drops only the entries added by this call and keeps the capacity for the next one.
        receivers_.resize(from);
    }

    std::unordered_map<PairKey<Collider2D>, Pair, KeyHash> pairs_;
    // Fixture pairs found by the kinematic search, with the number of the search that last saw
    // them.
    std::unordered_map<PairKey<b2Fixture>, std::uint64_t, KeyHash> kinematic_;
    std::vector<Pair> ended_;
    std::vector<Delivery> deliveries_;
    std::vector<Ref<Component>> receivers_;
    std::uint64_t stamp_ = 0;
    bool delivering_ = false;
    Query query_;
};

namespace Physics2DInternal {

b2World& World() {
    return Physics2DWorld::Get().world_;
}

// The owner must already sit on an object, whose transform gives the starting place. b2Type takes
// Box2D's numbering (static 0, kinematic 1, dynamic 2), not that of RigidbodyType2D, where 0 is
// Dynamic; the cast does not translate.
b2Body* CreateBody(Component& owner, int b2Type) {
    b2World& w = World();
    if (w.IsLocked()) throw StateError("a 2D body cannot be made inside the physics step");
    // Allocated after the lock check, so the throw leaks nothing. The body's user data holds the
    // only pointer to it, and DestroyBody frees it.
    auto* link = new BodyLink{&owner};
    Pose(*owner.Owner()->RawTransform(), link->x, link->y, link->angle);
    b2BodyDef def;
    def.type = static_cast<b2BodyType>(b2Type);
    def.position.Set(link->x, link->y);
    def.angle = link->angle;
    def.userData.pointer = reinterpret_cast<std::uintptr_t>(link);
    return w.CreateBody(&def);
}

void DestroyBody(b2Body* body) {
    if (!body) return;
    // Must come before the removal, while the fixtures still exist and can name their colliders.
    for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) ForgetFixture(f);
    delete LinkOf(body);
    World().DestroyBody(body);
}

Collider2D* ColliderOf(const b2Fixture* f) noexcept {
    return f ? reinterpret_cast<Collider2D*>(const_cast<b2Fixture*>(f)->GetUserData().pointer) : nullptr;
}

void ForgetFixture(b2Fixture* f) {
    Physics2DWorld::Get().ForgetFixture(f);
}

void Pose(const Transform& t, float& x, float& y, float& angle) {
    const Matrix4x4& m = t.localToWorldMatrix();
    x = m(0, 3);
    y = m(1, 3);
    // Only the direction of the x axis counts, so a positive uniform scale cancels out: a quarter
    // turn at scale 2 gives atan2(2, 0), about 1.5708. The result stays within -pi to pi, while a
    // Box2D angle can grow past a full turn.
    angle = std::atan2(m(1, 0), m(0, 0));
}

} // namespace Physics2DInternal

Vector2 Physics2D::gravity() {
    const b2Vec2 g = Physics2DWorld::Get().world_.GetGravity();
    return {g.x, g.y};
}
void Physics2D::gravity(Vector2 g) {
    Physics2DWorld::Get().world_.SetGravity(b2Vec2(g.x, g.y));
}
int Physics2D::velocityIterations() {
    return Physics2DWorld::Get().velocityIterations;
}
void Physics2D::velocityIterations(int n) {
    // Values below 1 are raised to 1, so 0 or -5 both store 1.
    Physics2DWorld::Get().velocityIterations = n < 1 ? 1 : n;
}
int Physics2D::positionIterations() {
    return Physics2DWorld::Get().positionIterations;
}
void Physics2D::positionIterations(int n) {
    Physics2DWorld::Get().positionIterations = n < 1 ? 1 : n;
}
void Physics2D::Simulate(float seconds) {
    Physics2DWorld::Get().Simulate(seconds);
}
int Physics2D::bodyCount() {
    return Physics2DWorld::Get().world_.GetBodyCount();
}
int Physics2D::contactCount() {
    // Counts collider pairs, not fixture contacts, and includes triggers and kinematic overlaps.
    return Physics2DWorld::Get().ContactCount();
}

Ref<SceneObject> Collision2D::gameObject() const {
    // Gives an empty Ref once the collider is gone, so an exit handler can ask without
    // dereferencing it.
    return collider_.IsNull() || !collider_ ? Ref<SceneObject>() : collider_->sceneObject();
}
Ref<Transform> Collision2D::transform() const {
    return collider_.IsNull() || !collider_ ? Ref<Transform>() : collider_->transform();
}
Ref<Rigidbody2D> Collision2D::rigidbody() const {
    return !collider_ ? Ref<Rigidbody2D>() : collider_->attachedRigidbody();
}
Ref<Rigidbody2D> Collision2D::otherRigidbody() const {
    return !otherCollider_ ? Ref<Rigidbody2D>() : otherCollider_->attachedRigidbody();
}

} // namespace Engine

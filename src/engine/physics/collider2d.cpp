/*
 * Builds Box2D fixtures for the 2D colliders and removes them again. Attach picks the nearest live
 * body above, or creates a static one, works out a ShapeFrame that places this object relative to
 * that body, and lets MakeShapes add fixtures through AddShape. Detach destroys just this
 * collider's fixtures and its own static body. A changed size or point list goes through Rebuild,
 * since scale and pose are baked into the fixtures.
 */
#include "engine/physics/collider2d.h"

#include "engine/base/error.h"
#include "engine/base/log.h"
#include "engine/physics/physics2d_internal.h"
#include "engine/physics/rigidbody2d.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

namespace Engine {

namespace {

// Scales, then turns, then moves: with sx 2, a quarter turn and an origin of (1, 0), the point (1,
// 0) lands on (1, 2).
b2Vec2 Place(const ShapeFrame& f, Vector2 p) {
    const float x = p.x * f.sx, y = p.y * f.sy;
    return b2Vec2(f.x + f.c * x - f.s * y, f.y + f.s * x + f.c * y);
}

float Cross(b2Vec2 o, b2Vec2 a, b2Vec2 b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// The convex hull, counter-clockwise, without points on its edges; the library wants at least
// three corners of a real area and asserts otherwise.
std::vector<b2Vec2> Hull(std::vector<b2Vec2> p) {
    // Sorting by x, then y lets the first loop build the lower chain from left to right. Cross is
    // positive for a left turn; other corners are popped.
    std::sort(p.begin(), p.end(), [](b2Vec2 a, b2Vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    std::vector<b2Vec2> h(2 * p.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        while (k >= 2 && Cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
        h[k++] = p[i];
    }
    // The upper chain runs back to the first point; t keeps it from popping the lower chain. That
    // point is then stored twice, so resize drops the last entry.
    for (std::size_t i = p.size() - 1, t = k + 1; i-- > 0;) {
        while (k >= t && Cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
        h[k++] = p[i];
    }
    h.resize(k > 1 ? k - 1 : k);
    return h;
}
bool UsableHull(const std::vector<b2Vec2>& h) {
    if (h.size() < 3 || h.size() > b2_maxPolygonVertices) return false;
    float area = 0;
    for (std::size_t i = 0; i < h.size(); ++i) {
        const b2Vec2 a = h[i], b = h[(i + 1) % h.size()];
        // Sums twice the signed area: a unit square gives 2, halved below. Neighbours within half
        // the slop are refused because Box2D would weld them.
        area += a.x * b.y - b.x * a.y;
        if (b2DistanceSquared(a, b) <= 0.25f * b2_linearSlop * b2_linearSlop) return false;
    }
    return area * 0.5f > 1e-6f;
}

} // namespace

Collider2D::~Collider2D() {
    Detach();
}

void Collider2D::OnEnable() {
    Attach();
}
void Collider2D::OnDisable() {
    Detach();
}

void Collider2D::isTrigger(bool on) {
    isTrigger_ = on;
    for (b2Fixture* f : fixtures_) f->SetSensor(on);
    if (ownBody_ || rigidbody_) Rebuild(); // contacts start again as the new kind
}
void Collider2D::offset(Vector2 v) {
    offset_ = v;
    Rebuild();
}
Ref<Rigidbody2D> Collider2D::attachedRigidbody() const {
    return Ref<Rigidbody2D>(rigidbody_);
}

// A collider whose MakeShapes added nothing may still own a static body, and must be rebuilt when
// a setting changes.
void Collider2D::Rebuild() {
    if (!IsAttached() && !ownBody_) return;
    Detach();
    Attach();
}

void Collider2D::Attach() {
    if (IsAttached() || !Owner()) return;
    if (Physics2DInternal::World().IsLocked())
        throw StateError("a 2D collider cannot change inside the physics step");
    // The nearest body at or above this object.
    for (Transform* t = Owner()->RawTransform(); t && !rigidbody_; t = t->Parent()) {
        auto rb = t->Owner()->GetComponent<Rigidbody2D>();
        if (rb && rb->Body()) rigidbody_ = rb.Get();
    }
    b2Body* body = rigidbody_ ? rigidbody_->Body() : nullptr;
    if (!body) body = ownBody_ = Physics2DInternal::CreateBody(*this, b2_staticBody);

    ShapeFrame frame;
    const Transform& own = *Owner()->RawTransform();
    const Vector3 scale = own.lossyScale();
    frame.sx = scale.x;
    frame.sy = scale.y;
    // Expresses this object's pose in the body's axes. With the body at (1, 0) and the object at
    // (1, 2), both turned 90 degrees, the frame is at (2, 0) with no turn.
    if (rigidbody_ && rigidbody_->Owner() != Owner()) {
        float bx, by, ba, cx, cy, ca;
        Physics2DInternal::Pose(*rigidbody_->Owner()->RawTransform(), bx, by, ba);
        Physics2DInternal::Pose(own, cx, cy, ca);
        const float c = std::cos(-ba), s = std::sin(-ba);
        frame.x = c * (cx - bx) - s * (cy - by);
        frame.y = s * (cx - bx) + c * (cy - by);
        frame.c = std::cos(ca - ba);
        frame.s = std::sin(ca - ba);
    }
    // A throw part way would leave fixtures or a static body behind; Detach clears both.
    try {
        MakeShapes(body, frame);
    } catch (...) {
        Detach();
        throw;
    }
}

void Collider2D::Detach() {
    for (b2Fixture* f : fixtures_) {
        Physics2DInternal::ForgetFixture(f);
        f->GetBody()->DestroyFixture(f); // a touching contact ends here: the world books its exit
    }
    fixtures_.clear();
    if (ownBody_) Physics2DInternal::DestroyBody(std::exchange(ownBody_, nullptr));
    rigidbody_ = nullptr;
}

void Collider2D::AddShape(b2Body* body, const void* shape) {
    // CreateFixture clones the shape, so callers may pass one from their stack. The user data
    // leads from a fixture back to its collider.
    b2FixtureDef def;
    def.shape = static_cast<const b2Shape*>(shape);
    def.density = 1;
    def.isSensor = isTrigger_;
    def.userData.pointer = reinterpret_cast<std::uintptr_t>(this);
    fixtures_.push_back(body->CreateFixture(&def));
}

void BoxCollider2D::size(Vector2 v) {
    size_ = v;
    Rebuild();
}
void BoxCollider2D::MakeShapes(b2Body* body, const ShapeFrame& f) {
    b2PolygonShape box;
    const float hx = std::max(std::fabs(size_.x * f.sx) * 0.5f, 0.0005f);
    const float hy = std::max(std::fabs(size_.y * f.sy) * 0.5f, 0.0005f);
    box.SetAsBox(hx, hy, Place(f, offset()), std::atan2(f.s, f.c));
    AddShape(body, &box);
}

void CircleCollider2D::radius(float r) {
    radius_ = r;
    Rebuild();
}
void CircleCollider2D::MakeShapes(b2Body* body, const ShapeFrame& f) {
    b2CircleShape circle;
    circle.m_p = Place(f, offset());
    circle.m_radius = std::max(std::fabs(radius_) * std::max(std::fabs(f.sx), std::fabs(f.sy)), 0.0005f);
    AddShape(body, &circle);
}

void PolygonCollider2D::points(std::vector<Vector2> v) {
    std::vector<b2Vec2> p;
    for (auto q : v) p.push_back(b2Vec2(q.x, q.y));
    // The size tests come first because Hull must not get an empty list.
    if (v.size() < 3 || v.size() > b2_maxPolygonVertices || !UsableHull(Hull(p)))
        throw ArgumentError("a polygon collider needs 3 to 8 points around an area");
    points_ = std::move(v);
    Rebuild();
}
void PolygonCollider2D::MakeShapes(b2Body* body, const ShapeFrame& f) {
    std::vector<b2Vec2> p;
    for (auto q : points_) p.push_back(Place(f, q + offset()));
    // The hull is made again after scaling: a mirrored scale reverses the winding and a small one
    // can flatten the shape.
    const auto hull = Hull(p);
    if (!UsableHull(hull)) {
        Log::Error("PolygonCollider2D on \"" + Owner()->name() +
                   "\": its scale leaves no area, so it has no shape");
        return;
    }
    b2PolygonShape polygon;
    polygon.Set(hull.data(), static_cast<int32>(hull.size()));
    AddShape(body, &polygon);
}

void EdgeCollider2D::points(std::vector<Vector2> v) {
    bool ok = v.size() >= 2;
    for (std::size_t i = 1; ok && i < v.size(); ++i) {
        const Vector2 d = v[i] - v[i - 1];
        ok = d.x * d.x + d.y * d.y > b2_linearSlop * b2_linearSlop;
    }
    if (!ok)
        throw ArgumentError("an edge collider needs 2 or more points, each at least 0.005 from the last");
    points_ = std::move(v);
    Rebuild();
}
void EdgeCollider2D::MakeShapes(b2Body* body, const ShapeFrame& f) {
    for (std::size_t i = 1; i < points_.size(); ++i) {
        const b2Vec2 a = Place(f, points_[i - 1] + offset()), b = Place(f, points_[i] + offset());
        // Scale can shrink a valid segment: 0.01 long at scale 0.1 is 0.001, below the slop of
        // 0.005, so it is left out and the others stay.
        if (b2DistanceSquared(a, b) <= b2_linearSlop * b2_linearSlop) continue;
        b2EdgeShape edge;
        edge.SetTwoSided(a, b);
        AddShape(body, &edge);
    }
}

} // namespace Engine

/*
 * Turns colliders into Bullet shapes and moves them in and out of the 3D world. Attach looks for
 * the nearest live body, has MakeShape build a shape with the scale baked in, then hands it to
 * that body or wraps it in a collision object of its own. Detach undoes this, and a non-null
 * shape_ marks the time between. Setters store their value and call Rebuild, so a live shape is
 * replaced, not edited.
 */
#include "engine/physics/collider.h"

#include "engine/base/error.h"
#include "engine/physics/physics_internal.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"

#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

namespace Engine {

using PhysicsInternal::Bt;

namespace {
// Abs drops the sign of a mirrored scale and lifts zero to this bound, so a zero radius becomes
// 0.0005.
constexpr float kMin = 0.0005f;
float Abs(float v) {
    return std::max(std::fabs(v), kMin);
}
} // namespace

Collider::~Collider() {
    Detach();
}

void Collider::OnEnable() {
    Attach();
}
void Collider::OnDisable() {
    Detach();
}

// Needs a full rebuild because the flag decides who holds the shape: a body takes a solid one, a
// trigger keeps its own object.
void Collider::isTrigger(bool on) {
    isTrigger_ = on;
    Rebuild();
}
void Collider::center(Vector3 v) {
    center_ = v;
    Rebuild();
}
Ref<Rigidbody> Collider::attachedRigidbody() const {
    return Ref<Rigidbody>(rigidbody_);
}

void Collider::Rebuild() {
    if (!IsAttached()) return;
    Detach();
    Attach();
}

void Collider::Attach() {
    if (IsAttached() || !Owner()) return;
    if (PhysicsInternal::Busy()) throw StateError("a 3D collider cannot change inside the physics step");
    // Climbs from the collider's own object; a Rigidbody whose Body() is null is passed over and
    // the search goes on above it.
    for (Transform* t = Owner()->RawTransform(); t && !rigidbody_; t = t->Parent()) {
        auto rb = t->Owner()->GetComponent<Rigidbody>();
        if (rb && rb->Body()) rigidbody_ = rb.Get();
    }
    const Transform& own = *Owner()->RawTransform();
    // Solid is false for a trigger even under a body, so a mesh trigger keeps its exact triangles.
    shape_ = MakeShape(own.lossyScale(), rigidbody_ && !isTrigger_);
    shape_->setUserPointer(this);
    // The body takes the shape and own_ stays null, which is how Detach and Raycast tell this case
    // from the other.
    if (rigidbody_ && !isTrigger_) {
        rigidbody_->AddShape(*this);
        return;
    }
    own_ = new btCollisionObject();
    own_->setCollisionShape(shape_);
    int flags = own_->getCollisionFlags();
    if (isTrigger_) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    flags |= rigidbody_ ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    own_->setCollisionFlags(flags);
    own_->setActivationState(DISABLE_DEACTIVATION);
    // MakeShape builds around the origin, so the centre is scaled here: centre (1, 0, 0) at scale
    // (2, 1, 1) gives an offset of 2 along x.
    const Vector3 s = own.lossyScale();
    PhysicsInternal::Add(own_, *this, Vector3(center_.x * s.x, center_.y * s.y, center_.z * s.z),
                         rigidbody_ != nullptr);
}

void Collider::Detach() {
    if (!shape_) return;
    PhysicsInternal::Forget(this);
    if (own_) {
        // The object points to the shape, so it leaves the world and is deleted before the shape.
        PhysicsInternal::Remove(own_);
        delete own_;
        own_ = nullptr;
    } else if (rigidbody_) {
        rigidbody_->RemoveShape(*this);
    }
    delete shape_;
    shape_ = nullptr;
    rigidbody_ = nullptr;
}

// Tests this one shape without searching the world. A detached collider, a zero direction or a
// distance that is not positive gives false, with hit reset.
bool Collider::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance) const {
    hit = RaycastHit{};
    if (!shape_) return false;
    const float d = direction.magnitude();
    if (!(d > 0) || !(maxDistance > 0)) return false;
    // The cap keeps the end point finite for an infinite maxDistance. The direction need not be a
    // unit vector: (0, 0, 2) with maxDistance 10 is scaled by 10 / 2.
    const float length = std::min(maxDistance, 1e6f);
    const btVector3 from = Bt(origin), to = from + Bt(direction) * (length / d);
    btTransform at;
    if (own_) {
        PhysicsInternal::Follow(own_);
        at = own_->getWorldTransform();
    } else {
        // A shape held by a body has no object to ask, so its pose comes from the transform and
        // the scaled centre.
        const Vector3 s = Owner()->RawTransform()->lossyScale();
        at = PhysicsInternal::Pose(*Owner()->RawTransform(),
                                   Vector3(center_.x * s.x, center_.y * s.y, center_.z * s.z));
    }
    btCollisionObject probe;
    probe.setCollisionShape(shape_);
    probe.setWorldTransform(at);
    btCollisionWorld::ClosestRayResultCallback cb(from, to);
    btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from),
                                    btTransform(btQuaternion::getIdentity(), to), &probe, shape_, at, cb);
    if (!cb.hasHit()) return false;
    hit.collider = Ref<Collider>(const_cast<Collider*>(this));
    hit.point = PhysicsInternal::Of(cb.m_hitPointWorld);
    hit.normal = PhysicsInternal::Of(cb.m_hitNormalWorld.normalized());
    hit.distance = cb.m_closestHitFraction * length;
    return true;
}

void BoxCollider::size(Vector3 v) {
    size_ = v;
    Rebuild();
}
btCollisionShape* BoxCollider::MakeShape(Vector3 s, bool) {
    return new btBoxShape(
        btVector3(Abs(size_.x * s.x) * 0.5f, Abs(size_.y * s.y) * 0.5f, Abs(size_.z * s.z) * 0.5f));
}

void SphereCollider::radius(float r) {
    radius_ = r;
    Rebuild();
}
btCollisionShape* SphereCollider::MakeShape(Vector3 s, bool) {
    // A sphere cannot stretch, so the largest scale wins: radius 0.5 at scale (1, 3, 2) gives 1.5.
    const float k = std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
    return new btSphereShape(Abs(radius_ * k));
}

void CapsuleCollider::radius(float r) {
    radius_ = r;
    Rebuild();
}
void CapsuleCollider::height(float h) {
    height_ = h;
    Rebuild();
}
void CapsuleCollider::direction(int axis) {
    if (axis < 0 || axis > 2) throw ArgumentError("a capsule's direction is 0 (x), 1 (y) or 2 (z)");
    direction_ = axis;
    Rebuild();
}
btCollisionShape* CapsuleCollider::MakeShape(Vector3 s, bool) {
    const float along = direction_ == 0 ? s.x : direction_ == 1 ? s.y : s.z;
    const float across = direction_ == 0   ? std::max(std::fabs(s.y), std::fabs(s.z))
                         : direction_ == 1 ? std::max(std::fabs(s.x), std::fabs(s.z))
                                           : std::max(std::fabs(s.x), std::fabs(s.y));
    const float r = Abs(radius_ * across);
    // Bullet measures a capsule between the centres of its round ends: height 2 and radius 0.5
    // leave 1. A height below twice the radius leaves 0, a sphere.
    const float middle = std::max(std::fabs(height_ * along) - 2 * r, 0.0f);
    if (direction_ == 0) return new btCapsuleShapeX(r, middle);
    if (direction_ == 2) return new btCapsuleShapeZ(r, middle);
    return new btCapsuleShape(r, middle);
}

// Backing store of a triangle shape. Bullet keeps pointers into corners and indices and copies
// neither, so both must stay in place until the shape is deleted.
struct MeshCollider::Mesh {
    std::vector<btVector3> corners;
    std::vector<int> indices;
    btTriangleIndexVertexArray array;
};

MeshCollider::~MeshCollider() {
    Detach(); // before the corners go
    delete mesh_;
}

// Checks everything before storing, so a rejected mesh leaves the former one in use.
void MeshCollider::SetMesh(std::vector<Vector3> vertices, std::vector<int> triangles) {
    if (triangles.empty() || triangles.size() % 3 != 0)
        throw ArgumentError("a mesh collider needs three corner indices for each triangle, got " +
                            std::to_string(triangles.size()));
    for (const Vector3& v : vertices)
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
            throw ArgumentError("a mesh collider's corner is not a finite number");
    bool area = false;
    for (std::size_t i = 0; i < triangles.size(); i += 3) {
        for (std::size_t k = 0; k < 3; ++k)
            if (triangles[i + k] < 0 || static_cast<std::size_t>(triangles[i + k]) >= vertices.size())
                throw ArgumentError("a mesh collider's triangle " + std::to_string(i / 3) + " names corner " +
                                    std::to_string(triangles[i + k]) + " of " +
                                    std::to_string(vertices.size()));
        const Vector3 a = vertices[static_cast<std::size_t>(triangles[i])];
        const Vector3 b = vertices[static_cast<std::size_t>(triangles[i + 1])];
        const Vector3 c = vertices[static_cast<std::size_t>(triangles[i + 2])];
        if (Vector3::Cross(b - a, c - a).magnitude() > 1e-9f) area = true;
    }
    if (!area) throw ArgumentError("a mesh collider's triangles have no area");
    vertices_ = std::move(vertices);
    triangles_ = std::move(triangles);
    if (IsAttached()) {
        Rebuild();
    } else if (Owner() && isActiveAndEnabled()) {
        Attach();
    }
}
// Once triangles are set, new corners must fit them: 3 corners throw if an index is 3. Before
// that, corners are stored unchecked until the triangles arrive.
void MeshCollider::vertices(std::vector<Vector3> v) {
    if (triangles_.empty()) {
        vertices_ = std::move(v); // the triangles follow
        return;
    }
    SetMesh(std::move(v), triangles_);
}
void MeshCollider::triangles(std::vector<int> t) {
    SetMesh(vertices_, std::move(t));
}

btCollisionShape* MeshCollider::MakeShape(Vector3 s, bool solid) {
    if (triangles_.empty()) {
        // No mesh yet: a point that meets nothing until one is set.
        return new btSphereShape(kMin);
    }
    // Bullet does not simulate moving triangle meshes, so a body gets the hull. Passing false puts
    // off the bounds until all corners are in.
    if (solid) {
        auto* hull = new btConvexHullShape();
        for (const Vector3& v : vertices_) hull->addPoint(btVector3(v.x * s.x, v.y * s.y, v.z * s.z), false);
        hull->recalcLocalAabb();
        return hull;
    }
    // The old store can go: Attach runs only without a shape, so nothing reads it any more.
    delete mesh_;
    mesh_ = new Mesh();
    for (const Vector3& v : vertices_) mesh_->corners.emplace_back(v.x * s.x, v.y * s.y, v.z * s.z);
    mesh_->indices = triangles_;
    btIndexedMesh part;
    part.m_numTriangles = static_cast<int>(triangles_.size() / 3);
    part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(mesh_->indices.data());
    part.m_triangleIndexStride = 3 * sizeof(int);
    part.m_numVertices = static_cast<int>(mesh_->corners.size());
    part.m_vertexBase = reinterpret_cast<const unsigned char*>(mesh_->corners.data());
    part.m_vertexStride = sizeof(btVector3);
    part.m_indexType = PHY_INTEGER;
    part.m_vertexType = PHY_FLOAT;
    mesh_->array.addIndexedMesh(part, PHY_INTEGER);
    return new btBvhTriangleMeshShape(&mesh_->array, true);
}

} // namespace Engine

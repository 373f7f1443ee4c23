/*
 * Keeps a tree of transforms and works out world placement from local values on demand. The
 * placement setters store a local value, converting from world space where needed, and then call
 * Invalidate, which marks the subtree stale. The next world read goes through localToWorldMatrix,
 * which first refreshes the parents and then caches the result. SetParent and SetSiblingIndex edit
 * the child lists, whose references own the children, so they hold a reference of their own while
 * an entry is out of its list.
 */
#include "engine/scene/transform.h"

#include "engine/base/error.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"

namespace Engine {

Transform::Transform() = default;
Transform::~Transform() = default;

Ref<Transform> Transform::parent() const {
    return Ref<Transform>(parent_);
}

Ref<Transform> Transform::root() const {
    const Transform* t = this;
    while (t->parent_) t = t->parent_;
    return Ref<Transform>(const_cast<Transform*>(t));
}

void Transform::DetachFromParent() {
    // Erasing the entry may drop the last reference to this transform, and parent_ is written
    // afterwards, so the caller must hold one, as SetParent does.
    if (parent_) {
        auto& siblings = parent_->children_;
        for (auto it = siblings.begin(); it != siblings.end(); ++it) {
            if (it->Get() == this) {
                siblings.erase(it);
                break;
            }
        }
        parent_ = nullptr;
    }
}

void Transform::SetParent(const Ref<Transform>& newParent, bool worldPositionStays) {
    if (!IsAlive()) ThrowDestroyedHandle(this);
    SceneObject* self = Owner();
    if (!self || self->IsDestroying()) throw StateError("cannot move an object that is being destroyed");
    Transform* p = newParent.Get();
    if (p && !p->IsAlive()) ThrowDestroyedHandle(p);
    // Setting the same parent again does nothing: the place among the siblings stays and no
    // callback runs.
    if (p == parent_) return;
    // The walk starts at the new parent itself, so it catches both p == this and a p further down;
    // either would close a loop that root() could never leave.
    for (Transform* t = p; t; t = t->parent_)
        if (t == this) throw ArgumentError("SetParent: a transform cannot go below itself");
    if (p && p->Owner() && p->Owner()->IsDestroying())
        throw StateError("SetParent: the new parent is being destroyed");

    Vector3 worldPos{};
    Quaternion worldRot{};
    Vector3 worldScale{};
    // World values must be read before the links change, since they come from the old parent
    // chain.
    if (worldPositionStays) {
        worldPos = position();
        worldRot = rotation();
        worldScale = lossyScale();
    }
    Ref<Transform> keep(this);
    Ref<Transform> oldParent(parent_);
    Scene* oldScene = self->RawScene();
    if (parent_)
        DetachFromParent();
    else if (oldScene)
        oldScene->RemoveRoot(self);

    if (p) {
        parent_ = p;
        p->children_.push_back(keep);
        Scene* newScene = p->Owner() ? p->Owner()->RawScene() : nullptr;
        if (newScene != oldScene)
            self->VisitDown(true, [&](const SceneObject& o) {
                const_cast<SceneObject&>(o).scene_ = newScene;
                return false;
            });
    } else if (oldScene) {
        oldScene->AddRoot(self);
    }

    if (worldPositionStays) {
        Quaternion parentRot = p ? p->rotation() : Quaternion{};
        Vector3 ps = p ? p->lossyScale() : Vector3::one();
        auto div = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
        localRotation_ = Quaternion::Inverse(parentRot) * worldRot;
        // The local scale is world over parent scale per axis: 6 under a parent of 2 gives 3, and
        // a parent scale of 0 gives 0 rather than infinity or NaN.
        localScale_ = {div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)};
        localPosition_ = p ? p->InverseTransformPoint(worldPos) : worldPos;
    }
    // This transform's virtual callbacks start here, when links, scene and local values already
    // agree.
    Invalidate();
    OnParentChanged(worldPositionStays);
    self->RefreshActive();
    if (oldParent && oldParent->IsAlive()) oldParent->OnChildrenChanged();
    if (p && p->IsAlive()) p->OnChildrenChanged();
}

Ref<Transform> Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount())
        throw OutOfRangeError("GetChild: index " + std::to_string(index) + " of " +
                              std::to_string(childCount()));
    return children_[static_cast<std::size_t>(index)];
}

int Transform::GetSiblingIndex() const {
    const std::vector<Ref<Transform>>* list = nullptr;
    std::vector<Ref<Transform>> roots;
    if (parent_)
        list = &parent_->children_;
    else if (Owner() && Owner()->RawScene()) {
        for (auto& r : Owner()->RawScene()->Roots()) roots.push_back(r->transform());
        list = &roots;
    }
    if (!list) return 0;
    for (std::size_t i = 0; i < list->size(); ++i)
        if ((*list)[i].Get() == this) return static_cast<int>(i);
    return 0;
}

void Transform::SetSiblingIndex(int index) {
    if (!IsAlive()) ThrowDestroyedHandle(this);
    if (!parent_) {
        if (Owner() && Owner()->RawScene()) {
            Scene* s = Owner()->RawScene();
            Ref<SceneObject> keep(Owner());
            s->RemoveRoot(Owner());
            s->AddRoot(Owner(), index);
        }
        return;
    }
    auto& list = parent_->children_;
    Ref<Transform> keep(this);
    std::erase_if(list, [this](const Ref<Transform>& t) { return t.Get() == this; });
    // Counted after the removal, so n is the end: in a list of 4, index 3 meets n = 3 and appends,
    // and a larger index is clamped to the same place.
    int n = static_cast<int>(list.size());
    index = index < 0 ? 0 : (index > n ? n : index);
    list.insert(list.begin() + index, keep);
    Ref<Transform> parent(parent_);
    parent->OnChildrenChanged();
}

void Transform::SetAsLastSibling() {
    SetSiblingIndex(1 << 30);
}

Ref<Transform> Transform::Find(std::string_view path) const {
    const Transform* t = this;
    // Each part is matched against direct children only, and the first one of that name wins
    // without backtracking. "a/b" looks for a among the children of this, then for b among those
    // of a; a trailing slash is ignored, and an empty path gives none.
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (auto& c : t->children_) {
            if (c->Owner() && c->Owner()->name() == part) {
                next = c.Get();
                break;
            }
        }
        if (!next) return nullptr;
        t = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    if (t == this) return nullptr;
    return Ref<Transform>(const_cast<Transform*>(t));
}

bool Transform::IsChildOf(const Ref<Transform>& ancestor) const {
    // A transform counts as a child of itself; a null ancestor gives false.
    for (const Transform* t = this; t; t = t->parent_)
        if (t == ancestor.Get()) return true;
    return false;
}

void Transform::Invalidate() {
    // Counted before the early return, so a change to an already stale transform still shows in
    // ChangeCount.
    ++changes_;
    // This holds because localToWorldMatrix refreshes the parent before it clears a child's flag:
    // a clean child never sits below a stale parent.
    if (dirty_) return; // the whole subtree is stale already
    dirty_ = true;
    hasChanged = true;
    OnPlacementChanged();
    for (auto& c : children_) c->Invalidate();
}

void Transform::localPosition(Vector3 v) {
    localPosition_ = v;
    Invalidate();
}
void Transform::localRotation(Quaternion q) {
    localRotation_ = q.normalized();
    Invalidate();
}
void Transform::localScale(Vector3 v) {
    localScale_ = v;
    Invalidate();
}

const Matrix4x4& Transform::localToWorldMatrix() const {
    if (dirty_) {
        Matrix4x4 local = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
        world_ = parent_ ? parent_->localToWorldMatrix() * local : local;
        // Rotation is composed on its own rather than taken from the matrix, where scale is mixed
        // in.
        worldRotation_ = parent_ ? (parent_->rotation() * localRotation_).normalized() : localRotation_;
        dirty_ = false;
    }
    return world_;
}

Matrix4x4 Transform::worldToLocalMatrix() const {
    return localToWorldMatrix().inverse();
}

Vector3 Transform::position() const {
    const Matrix4x4& m = localToWorldMatrix();
    return {m.m[12], m.m[13], m.m[14]};
}

void Transform::position(Vector3 world) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(world) : world;
    Invalidate();
}

Quaternion Transform::rotation() const {
    localToWorldMatrix();
    return worldRotation_;
}

void Transform::rotation(Quaternion world) {
    localRotation_ =
        parent_ ? (Quaternion::Inverse(parent_->rotation()) * world).normalized() : world.normalized();
    Invalidate();
}

Vector3 Transform::lossyScale() const {
    Vector3 s = localScale_;
    for (const Transform* t = parent_; t; t = t->parent_) s = Vector3::Scale(s, t->localScale_);
    return s;
}

void Transform::SetPositionAndRotation(Vector3 p, Quaternion r) {
    position(p);
    rotation(r);
}

void Transform::Translate(Vector3 delta, bool worldSpace) {
    position(position() + (worldSpace ? delta : TransformDirection(delta)));
}

void Transform::Rotate(Vector3 eulerDeg, bool worldSpace) {
    Quaternion q = Quaternion::Euler(eulerDeg);
    // With q on the left the turn is about the world axes; on the right it is about the
    // transform's own axes.
    if (worldSpace)
        rotation(q * rotation());
    else
        localRotation(localRotation_ * q);
}

void Transform::LookAt(Vector3 target, Vector3 worldUp) {
    Vector3 dir = target - position();
    // Within a millionth of a unit of the target there is no usable direction, so the rotation
    // stays as it is.
    if (dir.sqrMagnitude() < 1e-12f) return;
    rotation(Quaternion::LookRotation(dir, worldUp));
}

} // namespace Engine

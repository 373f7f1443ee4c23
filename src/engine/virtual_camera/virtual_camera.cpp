/*
 * Chooses which enabled virtual camera is live and copies its computed position, rotation and lens
 * onto a real camera. Enabled cameras register in one shared list; Live picks from it by priority,
 * leaving out those held by a StateDrivenCamera on their parent object. The holder competes in
 * their place and passes on the state of the child it selects. State is computed afresh at each
 * call, and nothing reaches the real camera until CameraBrain::ManualUpdate runs.
 */
#include "engine/virtual_camera/virtual_camera.h"

#include "engine/animation/animator.h"

#include <algorithm>

namespace Engine {

namespace {
std::vector<VirtualCameraBase*>& EnabledList() {
    static std::vector<VirtualCameraBase*> v;
    return v;
}
// Looks at the direct parent only: a camera two levels below a StateDrivenCamera is not held by
// it.
StateDrivenCamera* HolderOf(const Component& c) {
    SceneObject* o = c.Owner();
    Transform* parent = o ? o->RawTransform()->Parent() : nullptr;
    if (!parent || !parent->Owner()) return nullptr;
    auto holder = parent->Owner()->GetComponent<StateDrivenCamera>();
    return holder ? holder.Get() : nullptr;
}
} // namespace

// ---- VirtualCameraBase ----

void VirtualCameraBase::OnEnable() {
    auto& v = EnabledList();
    // Removing first keeps one entry per camera and moves a re-enabled one to the end, which
    // decides ties in Live.
    std::erase(v, this);
    v.push_back(this);
}

void VirtualCameraBase::OnDisable() {
    std::erase(EnabledList(), this);
}

const std::vector<VirtualCameraBase*>& VirtualCameraBase::Enabled() noexcept {
    return EnabledList();
}

bool VirtualCameraBase::IsHeld() const {
    return HolderOf(*this) != nullptr;
}

Ref<VirtualCameraBase> VirtualCameraBase::Live() {
    VirtualCameraBase* best = nullptr;
    for (VirtualCameraBase* r : EnabledList()) {
        if (!r->IsAlive() || !r->isActiveAndEnabled() || r->IsHeld()) continue;
        // With >= the later entry wins a tie: of two cameras at priority 10, the one enabled last
        // is live.
        if (!best || r->Priority >= best->Priority) best = r;
    }
    return best ? Ref<VirtualCameraBase>(best) : nullptr;
}

bool VirtualCameraBase::isLive() const {
    // A held camera is live only if its holder is live and currently selects it; with nested
    // holders the question climbs through each.
    if (StateDrivenCamera* holder = HolderOf(*this))
        return holder->isLive() && holder->LiveChild().Get() == this;
    return Live().Get() == this;
}

// The camera's own target wins, then the direct holder's Follow field. That field is read as it
// stands, so a target the holder would itself inherit is not found.
Transform* VirtualCameraBase::FollowTarget() const {
    if (Follow) return Follow.Get();
    StateDrivenCamera* holder = HolderOf(*this);
    return holder && holder->Follow ? holder->Follow.Get() : nullptr;
}

Transform* VirtualCameraBase::LookAtTarget() const {
    if (LookAt) return LookAt.Get();
    StateDrivenCamera* holder = HolderOf(*this);
    return holder && holder->LookAt ? holder->LookAt.Get() : nullptr;
}

// ---- VirtualCamera ----

CameraState VirtualCamera::State() const {
    CameraState s;
    if (!Owner()) return s;
    Transform* own = Owner()->RawTransform();
    Transform* follow = FollowTarget();
    // The offset is added along world axes and does not turn with the target: a target at (1, 0,
    // 0) with offset (0, 2, -5) gives (1, 2, -5).
    s.position = follow ? follow->position() + FollowOffset : own->position();
    s.rotation = own->rotation();
    if (auto aim = GetComponent<VirtualCameraAim>()) {
        Transform* target = LookAtTarget();
        if (!target) target = follow;
        if (target) {
            const Vector3 to = target->position() + aim->TrackedObjectOffset - s.position;
            // Too short a vector has no usable direction, so the camera keeps its own rotation.
            if (to.magnitude() > 1e-6f) s.rotation = Quaternion::LookRotation(to, Vector3::up());
        }
    }
    // Applied last, along the camera's final axes, so it shifts the view without changing the aim
    // computed above.
    if (auto offset = GetComponent<VirtualCameraOffset>())
        s.position = s.position + s.rotation * offset->Offset;
    s.lens = m_Lens;
    return s;
}

// ---- StateDrivenCamera ----

std::vector<Ref<VirtualCameraBase>> StateDrivenCamera::ChildCameras() const {
    std::vector<Ref<VirtualCameraBase>> out;
    if (!Owner()) return out;
    Transform* t = Owner()->RawTransform();
    for (int i = 0; i < t->childCount(); ++i) {
        auto child = t->GetChild(i)->sceneObject();
        if (auto rig = child->GetComponent<VirtualCameraBase>(); rig && rig->isActiveAndEnabled())
            out.push_back(rig);
    }
    return out;
}

// Picks the first active child, in sibling order, whose object name matches the animator's current
// state on layer 0. With children Idle and Run, state Run selects Run, while an unmatched state
// falls back to Idle.
Ref<VirtualCameraBase> StateDrivenCamera::LiveChild() const {
    const auto children = ChildCameras();
    if (children.empty()) return nullptr;
    if (AnimatedTarget && AnimatedTarget->IsAlive()) {
        const AnimatorStateInfo info = AnimatedTarget->GetCurrentAnimatorStateInfo(0);
        for (const auto& c : children)
            if (info.IsName(c->sceneObject()->name())) return c;
    }
    return children.front();
}

CameraState StateDrivenCamera::State() const {
    if (auto child = LiveChild()) return child->State();
    // With no active child the holder's own transform is used, and the lens stays at its defaults.
    CameraState s;
    if (!Owner()) return s;
    s.position = Owner()->RawTransform()->position();
    s.rotation = Owner()->RawTransform()->rotation();
    return s;
}

// ---- CameraBrain ----

void CameraBrain::ManualUpdate() {
    // Recorded even when no Camera component is found below. With no live camera, the transform
    // and lens keep their last values.
    active_ = VirtualCameraBase::Live();
    if (!active_) return;
    auto cam = GetComponent<Camera>();
    if (!cam) return;
    const CameraState s = active_->State();
    transform()->position(s.position);
    transform()->rotation(s.rotation);
    cam->fieldOfView(s.lens.FieldOfView);
    cam->orthographicSize(s.lens.OrthographicSize);
    cam->nearClipPlane(s.lens.NearClipPlane);
    cam->farClipPlane(s.lens.FarClipPlane);
}

} // namespace Engine

/*
 * Chooses which virtual camera rig drives each real camera and copies that rig's position,
 * rotation and lens onto it. Enabled rigs and brains register themselves in two shared lists, and
 * the first to be enabled hooks PlaceAll into the frame loop. Each brain then picks the best
 * top-level rig, asks it for its State and applies the result. A state-driven rig passes that
 * question on to its live child, so nested rigs resolve by recursion.
 */
#include "engine/camera/virtual_camera.h"

#include "engine/animation/animator.h"
#include "engine/base/live_list.h"
#include "engine/base/log.h"
#include "engine/graphics/camera.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"

#include <algorithm>
#include <cmath>

namespace Engine {

namespace {

Internal::LiveList<VirtualCameraBase>& Rigs() {
    static Internal::LiveList<VirtualCameraBase> rigs;
    return rigs;
}

Internal::LiveList<CameraBrain>& Brains() {
    static Internal::LiveList<CameraBrain> brains;
    return brains;
}

// The counter is raised before use, so the first activation gets 1 and a later one always has the
// higher number. Enabling a rig again renews its number.
std::uint64_t& ActivationCounter() {
    static std::uint64_t n = 0;
    return n;
}

bool Finite(Vector3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Cameras and the lens set from scripts reach the projection: keep them where it is defined.
LensSettings Sane(LensSettings l, const LensSettings& was) {
    // The finite test must precede the clamp, because std::clamp lets NaN through.
    if (!std::isfinite(l.fieldOfView)) l.fieldOfView = was.fieldOfView;
    l.fieldOfView = std::clamp(l.fieldOfView, 1.0f, 179.0f);
    if (!std::isfinite(l.orthographicSize) || l.orthographicSize <= 0)
        l.orthographicSize = was.orthographicSize;
    if (!std::isfinite(l.nearClipPlane) || l.nearClipPlane <= 0) l.nearClipPlane = was.nearClipPlane;
    if (!std::isfinite(l.farClipPlane) || l.farClipPlane <= l.nearClipPlane)
        l.farClipPlane = was.farClipPlane;
    // The old far plane may not lie beyond the new near one. With an old far of 100, setting near
    // 200 and far 50 first restores 100, then doubles near to 400.
    if (l.farClipPlane <= l.nearClipPlane) l.farClipPlane = l.nearClipPlane * 2;
    return l;
}

} // namespace

namespace Internal {
// The brains place their cameras after everything else has moved and posed this frame.
void HookCameraBrains() {
    static bool hooked = false;
    // Rigs and brains both call this on every enable; a second hook would place all cameras twice
    // a frame.
    if (hooked) return;
    hooked = true;
    FrameLoop::PlaceCameras().Add([] { CameraBrain::PlaceAll(); });
}
} // namespace Internal

VirtualCameraBase::~VirtualCameraBase() {
    Rigs().Remove(listIndex_);
}

void VirtualCameraBase::OnEnable() {
    Internal::HookCameraBrains();
    activation_ = ++ActivationCounter();
    Rigs().Add(this, listIndex_);
}

void VirtualCameraBase::OnDisable() {
    Rigs().Remove(listIndex_);
}

Ref<VirtualCameraBase> VirtualCameraBase::parentCamera() const {
    auto t = transform();
    if (!t) return nullptr;
    auto parent = t->parent();
    if (!parent) return nullptr;
    auto rig = parent->sceneObject()->GetComponent<StateDrivenCamera>();
    // A disabled parent counts as none, so its children become top-level rigs and compete for the
    // brain themselves.
    if (!rig || !rig->isActiveAndEnabled()) return nullptr;
    return Ref<VirtualCameraBase>(rig);
}

Ref<Transform> VirtualCameraBase::EffectiveFollow() const {
    if (follow_) return follow_;
    // Climbs through nested state-driven rigs until one has a target of its own; follow and
    // look-at are resolved separately.
    if (auto p = parentCamera()) return p->EffectiveFollow();
    return nullptr;
}

Ref<Transform> VirtualCameraBase::EffectiveLookAt() const {
    if (lookAt_) return lookAt_;
    if (auto p = parentCamera()) return p->EffectiveLookAt();
    return nullptr;
}

bool VirtualCameraBase::isLive() const {
    if (!isActiveAndEnabled()) return false;
    if (auto p = parentCamera()) {
        // The cast holds because parentCamera returns nothing but a StateDrivenCamera.
        auto* sd = static_cast<StateDrivenCamera*>(p.Get());
        // The whole chain must be live: being the chosen child is not enough if the parent is not
        // shown.
        return sd->LiveChild().Get() == this && p->isLive();
    }
    for (std::size_t i = 0; i < Brains().size(); ++i)
        if (Brains()[i]->ActiveVirtualCamera().Get() == this) return true;
    return false;
}

std::vector<VirtualCameraBase*> VirtualCameraBase::TopLevel() {
    std::vector<VirtualCameraBase*> out;
    for (std::size_t i = 0; i < Rigs().size(); ++i)
        if (!Rigs()[i]->parentCamera()) out.push_back(Rigs()[i]);
    return out;
}

void VirtualCamera::lens(const LensSettings& l) noexcept {
    lens_ = Sane(l, lens_);
}

CameraState VirtualCamera::State() const {
    CameraState s;
    auto self = transform();
    s.position = self->position();
    s.rotation = self->rotation();
    s.lens = lens_;
    // The position is settled before the aim, since the look direction is measured from it.
    if (auto f = EffectiveFollow()) s.position = f->position() + body_.followOffset;
    if (auto l = EffectiveLookAt()) {
        Vector3 dir = l->position() + aim_.trackedObjectOffset - s.position;
        // A target closer than about 0.00001 units gives no usable direction, so the rig's own
        // rotation stays.
        if (Finite(dir) && dir.sqrMagnitude() > 1e-10f) {
            // Straight up or down: keep the rig's own forward as the up hint.
            Vector3 up = Vector3::up();
            // A dot product above 0.9999 means within about 0.8 degrees of vertical, where world
            // up is nearly parallel to the view and cannot fix the roll.
            if (std::fabs(Vector3::Dot(dir.normalized(), up)) > 0.9999f) up = s.rotation * Vector3::forward();
            s.rotation = Quaternion::LookRotation(dir, up);
        }
    }
    // Applied last, because the offset is turned by the final rotation. It shifts the camera
    // without aiming it again.
    if (auto extra = sceneObject()->GetComponent<VirtualCameraOffset>(); extra && extra->enabled())
        s.position = s.position + s.rotation * extra->offset();
    if (!Finite(s.position)) s.position = self->position();
    return s;
}

std::vector<Ref<VirtualCameraBase>> StateDrivenCamera::ChildCameras() const {
    std::vector<Ref<VirtualCameraBase>> out;
    auto t = transform();
    for (int i = 0; i < t->childCount(); ++i) {
        auto rig = t->GetChild(i)->sceneObject()->GetComponent<VirtualCameraBase>();
        if (rig && rig->isActiveAndEnabled()) out.push_back(rig);
    }
    return out;
}

Ref<VirtualCameraBase> StateDrivenCamera::LiveChild() const {
    auto children = ChildCameras();
    if (children.empty()) return nullptr;
    // The layer is checked here because its setter only rules out negative values; a layer the
    // animator lacks falls through to the first child.
    if (animated_ && animated_->isActiveAndEnabled() && animated_->isInitialized() &&
        layer_ < animated_->layerCount()) {
        auto info = animated_->GetCurrentAnimatorStateInfo(layer_);
        for (auto& instr : instructions) {
            if (!instr.camera || !info.IsName(instr.state)) continue;
            // The instruction's camera must be one of the enabled children; otherwise the search
            // goes on with later instructions.
            if (std::find(children.begin(), children.end(), instr.camera) != children.end())
                return instr.camera;
        }
        // Without an instruction for the state: the child named like it.
        for (auto& child : children)
            if (info.IsName(child->sceneObject()->name())) return child;
    }
    return children.front();
}

CameraState StateDrivenCamera::State() const {
    auto child = LiveChild();
    // The child may itself be state-driven, so this can descend several levels. With no enabled
    // child, the rig's own place is used with the default lens.
    if (child) return child->State();
    CameraState s;
    s.position = transform()->position();
    s.rotation = transform()->rotation();
    return s;
}

CameraBrain::~CameraBrain() {
    Brains().Remove(listIndex_);
}

void CameraBrain::OnEnable() {
    Internal::HookCameraBrains();
    Brains().Add(this, listIndex_);
}

void CameraBrain::OnDisable() {
    Brains().Remove(listIndex_);
    active_ = nullptr;
}

Ref<VirtualCameraBase> CameraBrain::ChooseLive() {
    VirtualCameraBase* best = nullptr;
    for (auto* r : VirtualCameraBase::TopLevel()) {
        // On equal priority the later activation wins: of two rigs at 10 with orders 3 and 7, the
        // second is chosen.
        if (!best || r->priority() > best->priority() ||
            (r->priority() == best->priority() && r->ActivationOrder() > best->ActivationOrder()))
            best = r;
    }
    return Ref<VirtualCameraBase>(best);
}

void CameraBrain::PlaceAll() {
    Brains().RunEach([](CameraBrain& b) { b.Place(); });
}

void CameraBrain::Place() {
    active_ = ChooseLive();
    // Without a rig the camera keeps the place and lens it had last.
    if (!active_) return;
    CameraState s = active_->State();
    auto t = transform();
    t->position(s.position);
    t->rotation(s.rotation);
    // The object is moved even when it carries no Camera; only the lens needs one.
    if (auto cam = sceneObject()->GetComponent<Camera>()) {
        cam->fieldOfView(s.lens.fieldOfView);
        cam->orthographicSize(s.lens.orthographicSize);
        cam->nearClipPlane(s.lens.nearClipPlane);
        cam->farClipPlane(s.lens.farClipPlane);
    }
}

} // namespace Engine

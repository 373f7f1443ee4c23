/*
 * Adjusts virtual cameras found on the components' own objects. Two components work on the lens:
 * one remembers the values it starts with so that they can be restored, the other sets a size once
 * from the screen. The controller registers itself as the single instance and indexes its direct
 * children by name when made; its later calls work from that index, so children added or renamed
 * afterwards are not found under their new names.
 */
#include "scenes/camera/virtual_camera_parts.h"

#include "engine/animation/animator.h"
#include "engine/base/error.h"
#include "engine/scene/scene_object.h"
#include "render/device/game_render_settings.h"

#include <algorithm>

using namespace Engine;

// ---- ExHallMainShareCameraSetting ----

void ExHallMainShareCameraSetting::OnCreate() {
    camera_ = GetComponent<VirtualCamera>();
    if (!camera_) return;
    m_OrthographicSize = camera_->lens().orthographicSize;
    m_TrackedObjectOffset = camera_->aim().trackedObjectOffset;
}

void ExHallMainShareCameraSetting::ResetSetting() {
    SetSizeAndOffset(m_OrthographicSize, m_TrackedObjectOffset.x, m_TrackedObjectOffset.y,
                     m_TrackedObjectOffset.z);
}

// The lens is copied, changed and written back, so its other values survive, while the aim is
// built anew from the offset. ResetSetting comes through here too and throws alike without a
// camera.
void ExHallMainShareCameraSetting::SetSizeAndOffset(float size, float x, float y, float z) {
    if (!camera_) throw StateError("ExHallMainShareCameraSetting on '" + name() + "': no virtual camera");
    auto lens = camera_->lens();
    lens.orthographicSize = size;
    camera_->lens(lens);
    camera_->aim({{x, y, z}});
}

// ---- SetVirtualCameraSize ----

void SetVirtualCameraSize::OnCreate() {
    auto rig = GetComponent<VirtualCamera>();
    const float w = static_cast<float>(GameRenderSettings::ScreenWidth);
    const float h = static_cast<float>(GameRenderSettings::ScreenHeight);
    if (!rig || w <= 0) return;
    auto lens = rig->lens();
    // Grows with the screen's height-to-width ratio, but not below 2.3. A 1080 x 1920 screen gives
    // 2.5, 1080 x 2340 about 3.05, and a square one would give 1.41 and so gets 2.3.
    lens.orthographicSize = std::max(2.3f, h / w * 2.5f / 1.7777778f);
    rig->lens(lens);
}

// ---- VirtualCameraController ----

namespace Game {

void VirtualCameraController::OnCreate() {
    if (Instance_ && Instance_.Get() != this) {
        // This object is destroyed at once, so the return must follow directly, with no member
        // touched after it.
        SceneObject::DestroyImmediate(sceneObject());
        return;
    }
    Instance_ = Ref<VirtualCameraController>(this);
    m_virtualCamera = GetComponent<StateDrivenCamera>();
    m_childCMDic.clear();
    auto t = transform();
    for (int i = 0; i < t->childCount(); ++i) {
        auto child = t->GetChild(i);
        const std::string childName = child->sceneObject()->name();
        // emplace keeps the first entry and reports a repeated name, which is an error because the
        // name is the only key.
        if (!m_childCMDic.emplace(childName, child).second)
            throw ArgumentError("VirtualCameraController: two children are named '" + childName + "'");
    }
}

void VirtualCameraController::OnDestroy() {
    // A duplicate being destroyed must not clear the registered controller.
    if (Instance_.Get() == this) Instance_ = nullptr;
}

void VirtualCameraController::SetLookAt(const Ref<Transform>& t) {
    if (!m_virtualCamera) throw StateError("VirtualCameraController: no state-driven camera on its object");
    m_virtualCamera->lookAtTarget(t);
}

void VirtualCameraController::SetFollow(const Ref<Transform>& f) {
    if (!m_virtualCamera) throw StateError("VirtualCameraController: no state-driven camera on its object");
    m_virtualCamera->follow(f);
}

// Switching the child off and on makes its components go through disabling and enabling again. A
// child destroyed since the index was built is skipped.
void VirtualCameraController::ResetCM(const std::string& childName) {
    auto it = m_childCMDic.find(childName);
    if (it == m_childCMDic.end() || !it->second) return;
    auto o = it->second->sceneObject();
    o->SetActive(false);
    o->SetActive(true);
}

void VirtualCameraController::PlayChildAnimation(const std::string& childName,
                                                 const std::string& animationName) {
    // Uses find, so an unknown name adds no empty entry to the index.
    auto it = m_childCMDic.find(childName);
    if (it == m_childCMDic.end() || !it->second) return;
    auto animator = it->second->sceneObject()->GetComponent<Animator>();
    if (!animator) return;
    animator->Play(animationName, 0, 0);
}

} // namespace Game

// Virtual cameras: a scene holds several rigs that each say where a camera should be, where it
// should look and with what lens; one CameraBrain on the real camera follows the live rig, the
// enabled one of highest Priority (of equal ones, the one enabled last), after every frame's
// updates.
//
// A VirtualCamera sits where its object is, or at Follow's position plus FollowOffset; it looks
// along its object's forward, or, with a VirtualCameraAim beside it, at LookAt's (or else
// Follow's) position plus the aim's TrackedObjectOffset. A VirtualCameraOffset beside it moves
// the result by Offset in the camera's own axes. A StateDrivenCamera holds rigs as its children
// and makes live the child named like the current state (layer 0) of its AnimatedTarget, else
// its first child; its Follow and LookAt serve children that have none of their own.
//
//     auto rig = SceneObject::Create("HallRig")->AddComponent<VirtualCamera>();
//     rig->Follow = player->transform();
//     rig->m_Lens.OrthographicSize = 3;
//     Camera::main()->sceneObject()->AddComponent<CameraBrain>();
//
// Components of their objects; main thread only.
#pragma once
#include "engine/animation/animator.h"
#include "engine/graphics/camera.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"

#include <string>
#include <vector>

namespace Engine {

/// What a rig gives the camera's lens.
struct SCRIPT() LensSettings {
    float FieldOfView = 60;
    float OrthographicSize = 5;
    float NearClipPlane = 0.3f;
    float FarClipPlane = 1000;
};

/// Where a rig puts the camera.
struct SCRIPT() CameraState {
    Vector3 position;
    Quaternion rotation;
    LensSettings lens;
};

class SCRIPT() VirtualCameraBase : public Component {
public:
    /// The live rig is the enabled one of highest priority.
    STORED() std::int32_t Priority = 10;
    Ref<Transform> Follow;
    Ref<Transform> LookAt;
    /// Whether a brain follows this rig now (or its parent, a state-driven rig, shows it).
    PROPERTY bool isLive() const;
    /// Where the camera goes with this rig, now.
    virtual CameraState State() const = 0;

    /// Enabled rigs that no state-driven rig holds, in the order they were enabled.
    NOSCRIPT static const std::vector<VirtualCameraBase*>& Enabled() noexcept;
    /// The rig a brain shows: the enabled one of highest priority; none when there is none.
    static Ref<VirtualCameraBase> Live();

protected:
    void OnEnable() override;
    void OnDisable() override;
    /// A child of a state-driven rig: the parent decides when it shows.
    bool IsHeld() const;
    /// The targets, the parent state-driven rig's when this one has none.
    Transform* FollowTarget() const;
    Transform* LookAtTarget() const;
};

/// Keeps the tracked object in frame: the camera turns toward it plus TrackedObjectOffset.
class SCRIPT() VirtualCameraAim final : public Component {
public:
    STORED() Vector3 TrackedObjectOffset;
};

/// Moves the camera by Offset in its own axes, after it has turned.
class SCRIPT() VirtualCameraOffset final : public Component {
public:
    STORED() Vector3 Offset;
};

class SCRIPT() VirtualCamera final : public VirtualCameraBase {
public:
    STORED() LensSettings m_Lens;
    /// From Follow's position to the camera's, when Follow is set.
    STORED() Vector3 FollowOffset { 0, 0, -10 };
    CameraState State() const override;
};

class SCRIPT() StateDrivenCamera final : public VirtualCameraBase {
public:
    Ref<Animator> AnimatedTarget;
    /// The child rig named like the animator's current state on layer 0, else the first one.
    PROPERTY Ref<VirtualCameraBase> LiveChild() const;
    /// The rigs among the direct children.
    PROPERTY std::vector<Ref<VirtualCameraBase>> ChildCameras() const;
    CameraState State() const override;
};

/// Puts its camera where the live rig says, after every frame's updates.
class SCRIPT() CameraBrain final : public Component {
public:
    using Requires = std::tuple<Camera>;
    /// The rig shown in the last frame.
    PROPERTY Ref<VirtualCameraBase> ActiveVirtualCamera() const { return active_; }
    /// Applies the live rig now (the brain does it after each frame's updates).
    void ManualUpdate();
    int ExecutionOrder() const override { return 1000; }

protected:
    void OnLateUpdate() override { ManualUpdate(); }

private:
    Ref<VirtualCameraBase> active_;
};

} // namespace Engine

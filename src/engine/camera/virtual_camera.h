// Virtual cameras: rigs that say where the real camera stands, where it looks and with what lens.
//
// A VirtualCamera is a component on an object of its own. Each frame, after the late updates and
// the pose solvers, the CameraBrain on a camera's object takes the live rig (the enabled one of
// highest priority; of equal ones, the one enabled last) and gives the camera its place, its
// turn and its lens. A rig that follows a target stands at the target's position plus its
// followOffset; one that looks at a target turns to the target's position plus the aim's
// trackedObjectOffset; without targets it stands and turns as its own object does. A
// VirtualCameraOffset on the rig's object moves the result along the camera's own axes.
//
//     auto rig = SceneObject::Create("Rig")->AddComponent<VirtualCamera>();
//     rig->follow(hero->transform());
//     rig->lookAt(hero->transform());
//     camera->gameObject()->AddComponent<CameraBrain>();
//
// A StateDrivenCamera is a rig whose children carry rigs of their own: the child that its
// animator's current state names is live (by an instruction for the state, else the child named
// like the state, else the first enabled child). Children without targets of their own take their parent's.
// Only rigs that are not such children take part in the brain's choice.
//
// Main thread only. A destroyed target is as no target.
#pragma once
#include "engine/animation/animator.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector.h"
#include "engine/reflect/annotations.h"
#include "engine/scene/component.h"
#include "engine/scene/transform.h"

#include <string>
#include <vector>

namespace Engine {

/// What a rig gives the camera's projection.
struct SCRIPT() LensSettings {
    /// Vertical, in degrees; kept within 1 to 179.
    float fieldOfView = 60;
    /// Half the view's height in world units, for orthographic cameras.
    float orthographicSize = 5;
    float nearClipPlane = 0.1f;
    float farClipPlane = 5000;
};

/// Where a rig puts the camera for one frame.
struct SCRIPT() CameraState {
    Vector3 position{};
    Quaternion rotation = Quaternion::identity();
    LensSettings lens{};
};

/// The body stage: where the camera stands relative to the followed target (world axes).
struct SCRIPT() CameraBody {
    Vector3 followOffset{0, 0, -10};
};

/// The aiming stage: the point of the look-at target that stays in the middle of the frame.
struct SCRIPT() CameraAim {
    Vector3 trackedObjectOffset{};
};

/// What every rig has: a priority and its targets.
class SCRIPT() VirtualCameraBase : public Component {
public:
    ~VirtualCameraBase() override;

    /// Higher wins the brain's choice.
    STORED() PROPERTY int priority() const noexcept { return priority_; }
    PROPERTY void priority(int p) noexcept { priority_ = p; }
    STORED() PROPERTY Ref<Transform> follow() const noexcept { return follow_; }
    PROPERTY void follow(const Ref<Transform>& t) noexcept { follow_ = t; }
    STORED() PROPERTY SCRIPT_NAME("lookAt") Ref<Transform> lookAtTarget() const noexcept { return lookAt_; }
    PROPERTY SCRIPT_NAME("lookAt") void lookAtTarget(const Ref<Transform>& t) noexcept { lookAt_ = t; }
    /// The targets in use: its own, else those of the state-driven rig it is a child of.
    Ref<Transform> EffectiveFollow() const;
    Ref<Transform> EffectiveLookAt() const;

    /// Whether a brain shows this rig now (directly, or as the live child of the rig it shows).
    PROPERTY bool isLive() const;
    /// The state-driven rig this one is a direct child of; none for a top-level rig.
    PROPERTY Ref<VirtualCameraBase> parentCamera() const;
    /// Where it would put the camera this frame.
    virtual CameraState State() const = 0;

    // For the brain.
    NOSCRIPT static std::vector<VirtualCameraBase*> TopLevel();
    NOSCRIPT std::uint64_t ActivationOrder() const noexcept { return activation_; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    int priority_ = 10;
    Ref<Transform> follow_, lookAt_;
    std::uint64_t activation_ = 0;
    int listIndex_ = -1;
};

class SCRIPT() VirtualCamera final : public VirtualCameraBase {
public:
    STORED() PROPERTY LensSettings lens() const noexcept { return lens_; }
    PROPERTY void lens(const LensSettings& l) noexcept;
    STORED() PROPERTY CameraBody body() const noexcept { return body_; }
    PROPERTY void body(const CameraBody& b) noexcept { body_ = b; }
    STORED() PROPERTY CameraAim aim() const noexcept { return aim_; }
    PROPERTY void aim(const CameraAim& a) noexcept { aim_ = a; }

    CameraState State() const override;

private:
    LensSettings lens_{};
    CameraBody body_{};
    CameraAim aim_{};
};

/// An extension: moves the rig's result by offset along the camera's right, up and forward.
class SCRIPT() VirtualCameraOffset final : public Component {
public:
    STORED() PROPERTY Vector3 offset() const noexcept { return offset_; }
    PROPERTY void offset(Vector3 o) noexcept { offset_ = o; }

private:
    Vector3 offset_{};
};

/// One state of the animator and the child rig that goes live in it.
struct SCRIPT() StateCameraInstruction {
    /// The state's name or "Layer.State".
    std::string state;
    Ref<VirtualCameraBase> camera;
};

class SCRIPT() StateDrivenCamera final : public VirtualCameraBase {
public:
    /// Whose states choose the live child; none: the first enabled child is live.
    STORED() PROPERTY Ref<Animator> animatedTarget() const noexcept { return animated_; }
    PROPERTY void animatedTarget(const Ref<Animator>& a) noexcept { animated_ = a; }
    STORED() PROPERTY int layerIndex() const noexcept { return layer_; }
    PROPERTY void layerIndex(int l) noexcept { layer_ = l < 0 ? 0 : l; }
    STORED() std::vector<StateCameraInstruction> instructions;

    /// The enabled rigs on its direct children, in child order.
    PROPERTY std::vector<Ref<VirtualCameraBase>> ChildCameras() const;
    /// The child that is live now; none without enabled children.
    PROPERTY Ref<VirtualCameraBase> LiveChild() const;
    CameraState State() const override;

private:
    Ref<Animator> animated_;
    int layer_ = 0;
};

/// On a camera's object: gives the camera the live rig's place and lens each frame.
class SCRIPT() CameraBrain final : public Component {
public:
    ~CameraBrain() override;
    /// The rig shown at the last frame; none when no rig was enabled.
    PROPERTY Ref<VirtualCameraBase> ActiveVirtualCamera() const noexcept { return active_; }
    /// The rig it would show now.
    static Ref<VirtualCameraBase> ChooseLive();
    /// Places every brain's camera now (the frame loop does it once a frame).
    NOSCRIPT static void PlaceAll();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void Place();
    Ref<VirtualCameraBase> active_;
    int listIndex_ = -1;
};

} // namespace Engine

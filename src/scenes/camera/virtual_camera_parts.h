// The scenes' parts that steer virtual cameras (engine/camera):
//   ExHallMainShareCameraSetting  zooms and shifts the hall's shared rig, and goes back to how it
//                                 was made (ResetSetting)
//   SetVirtualCameraSize          fits the rig's orthographic size to the screen when made
//   Game::VirtualCameraController the one controller of a state-driven rig: targets, restarting a
//                                 child rig, playing a child's animation
//
//     Native.Game.VirtualCameraController.Instance:SetFollow(player.transform)
//     hall:GetComponent(Native.ExHallMainShareCameraSetting):SetSizeAndOffset(3, 0, 1, 0)
//
// Components of their objects; main thread only.
#pragma once
#include "engine/camera/virtual_camera.h"
#include "engine/scene/component.h"

#include <map>
#include <string>
#include <tuple>

class SCRIPT(Lua) ExHallMainShareCameraSetting final : public Engine::Component {
public:
    using Requires = std::tuple<Engine::VirtualCamera>;
    /// Back to the size and offset of the moment the component was made.
    void ResetSetting();
    /// The rig's orthographic size, and its aim's tracked-object offset.
    void SetSizeAndOffset(float size, float x, float y, float z);

protected:
    void OnCreate() override;

private:
    Engine::Ref<Engine::VirtualCamera> camera_;
    float m_OrthographicSize = 0;
    Engine::Vector3 m_TrackedObjectOffset;
};

class SCRIPT(Lua) SetVirtualCameraSize final : public Engine::Component {
protected:
    void OnCreate() override;
};

namespace Game {

class SCRIPT(Lua) VirtualCameraController final : public Engine::Component {
public:
    /// The registered controller; a second one destroys its own object when made.
    NOSCRIPT static inline Engine::Ref<VirtualCameraController>& Instance_ =
        *new Engine::Ref<VirtualCameraController>();
    SCRIPT_NAME("Instance") PROPERTY static Engine::Ref<VirtualCameraController> InstanceFn() {
        return Instance_;
    }
    /// The state-driven rig on the same object.
    Engine::Ref<Engine::StateDrivenCamera> m_virtualCamera;
    /// The direct children by name.
    std::map<std::string, Engine::Ref<Engine::Transform>> m_childCMDic;

    void SetLookAt(const Engine::Ref<Engine::Transform>& t);
    void SetFollow(const Engine::Ref<Engine::Transform>& f);
    /// Deactivates and activates the child of that name again; nothing for an unknown name.
    void ResetCM(const std::string& name);
    /// Plays the animation from its start on layer 0 of the child's animator; nothing when the
    /// child or its animator is missing.
    void PlayChildAnimation(const std::string& childName, const std::string& animationName);

protected:
    void OnCreate() override;
    void OnDestroy() override;
};

} // namespace Game

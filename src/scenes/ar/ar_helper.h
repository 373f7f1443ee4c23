// AR placement: the facade that Lua's AR scenes use, on the AR services of the engine.
//
// ARHelper loads the AR controller template ("ArfoundationController_Android" unless
// ArPrefabName says otherwise; the framework ships one) on first use and again after it was
// destroyed. It checks support and installs, switches between the game's camera and the AR
// camera, runs and shows plane detection, and reports touches on planes and recognised images.
//
//     ARHelper.CheckARSupport(function(code) if code == 0 then ARHelper.EnableAR(true) end end)
//     ARHelper.AddEvent_TouchPlane(function(pos, rot) chair.transform.position = pos end)
//
// ARTouchListener on a placed object faces the AR camera and hears touches that TouchOnCollider
// (on the AR camera) relays. A touch that begins over UI reaches neither. Main thread only.
#pragma once
#include "engine/ar/ar.h"
#include "engine/assets/persistent_call.h"
#include "engine/graphics/camera.h"
#include "engine/reflect/annotations.h"
#include "engine/scene/component.h"
#include "resources/observer/resource_observer.h"

#include <string>

/// Calls back touches on tracked planes: the first hit's position and rotation.
class SCRIPT(Lua) PlaceOnPlane final : public Engine::Component {
public:
    Engine::Callback<void(Engine::Vector3, Engine::Quaternion)> onTouchPlane;

protected:
    void OnUpdate() override;
};

/// Shows recognised reference images (its children named like them) and calls them back.
class SCRIPT(Lua) ARTrackedImageRelay final : public Engine::Component {
public:
    Engine::Callback<void(std::string, Engine::Vector3, Engine::Quaternion)> onTrackImage;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void Changed(const std::vector<Engine::Ref<Engine::ARTrackedImage>>& added,
                 const std::vector<Engine::Ref<Engine::ARTrackedImage>>& updated);
    Engine::Ref<Engine::ARTrackedImageManager> manager_;
    Engine::Callback<void(const std::vector<Engine::Ref<Engine::ARTrackedImage>>&,
                          const std::vector<Engine::Ref<Engine::ARTrackedImage>>&,
                          const std::vector<Engine::Ref<Engine::ARTrackedImage>>&)>
        handler_;
};

/// On the AR controller template's root.
class SCRIPT(Lua) ArfoundationController final : public Engine::Component {
public:
    STORED() Engine::Ref<Engine::ARSession> _ARSession;
    STORED() Engine::Ref<Engine::ARCameraManager> _ARCameraManager;
    STORED() Engine::Ref<PlaceOnPlane> _PlaceOnPlane;
    STORED() Engine::Ref<Engine::ARPointCloudManager> _ARPointCloudManager;
    STORED() Engine::Ref<Engine::ARPlaneManager> _ARPlaneManager;
    STORED() Engine::Ref<ARTrackedImageRelay> _ARTrackedImageManager;
    STORED() Engine::Ref<ResourceObserver> _ResourceObserver;
};

class SCRIPT(Lua) ARHelper {
public:
    static inline std::string ArPrefabName = "ArfoundationController_Android";

    /// The AR controller, loaded on first use.
    PROPERTY static Engine::Ref<ArfoundationController> _ArfoundationController();
    /// onCallBack gets 0 ready, 1 unsupported, 2 needs install; AR stays off.
    static void CheckARSupport(Engine::Callback<void(int)> onCallBack);
    /// onCallBack gets 0 installed, 1 failed or declined, 2 no install needed; AR stays off.
    static void CheckARInstall(Engine::Callback<void(int)> onCallBack);
    static Engine::Ref<Engine::Transform> GetARCameraTrans();
    /// On: the AR controller, its camera and session run and the game's camera is off.
    static void EnableAR(bool bEnable);
    static void ResetAR();
    static void EnableAR_Plane(bool enable);
    /// Planes and point clouds show when enable and they are tracked (not only limited).
    static void ShowAR_Plane(bool enable);
    static bool IsHaveAR_Plane();
    static void ChangeCurrentARPlaneMaterial(const std::string& materialName);
    static void AddEvent_TouchPlane(Engine::Callback<void(Engine::Vector3, Engine::Quaternion)> onTouchPlane);
    static void AddEvent_TrackImage(
        Engine::Callback<void(std::string, Engine::Vector3, Engine::Quaternion)> onTrackImage);
    /// Turns go about its vertical axis to face the AR camera.
    static void LookAtCamera(const Engine::Ref<Engine::SceneObject>& go);

    NOSCRIPT static void FaceCamera(Engine::Transform& t);
};

class SCRIPT(Lua) ARTouchListener final : public Engine::Component {
public:
    STORED() bool AutoLookCameraY = false;
    /// Turns its back to the camera after facing it.
    STORED() bool AgainstY = false;
    Engine::Callback<void(Engine::Ref<Engine::Transform>, Engine::Vector3)> onTouchColliderEvent;
    /// Wired on the template; called after onTouchColliderEvent.
    STORED() Engine::PersistentCalls onTouchColliderUnityEvent;

protected:
    void OnCreate() override;
    void OnUpdate() override;
};

/// On the AR camera: relays a touch on an object with an ARTouchListener.
class SCRIPT(Stored) TouchOnCollider final : public Engine::Component {
public:
    NOSCRIPT Engine::Ref<Engine::Camera> m_camera;

protected:
    void OnCreate() override;
    void OnUpdate() override;
};

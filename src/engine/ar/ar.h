// AR services: a session, a camera that shows the camera's image of the world, and the planes,
// point clouds and reference images that the session finds in it.
//
// There is no camera of the real world here: ARProvider stands for it. It says what the device
// supports and how long its checks take, where the phone looks, and which planes, point clouds
// and images are there; a JSON file named by the device profile's "arScript" scripts it over the
// session's running time, and tests call it directly. The managers detect what the provider says
// is there while the session runs and they are enabled: each tracked thing is a scene object of
// its own below the manager's object, with a mesh that draws it.
//
//     ARSession::CheckAvailability()->completed.Add(...);   // state: Ready, Unsupported, NeedsInstall
//     session->enabled(true);                              // SessionInitializing, then SessionTracking
//     std::vector<ARRaycastHit> hits;
//     if (raycaster->Raycast(touch.position, hits)) Place(hits[0].position, hits[0].rotation);
//
// Main thread only.
#pragma once
#include "engine/graphics/camera.h"
#include "engine/graphics/material.h"
#include "engine/graphics/texture.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector.h"
#include "engine/reflect/annotations.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/sequence.h"

#include <string>
#include <vector>

namespace Engine {

enum class SCRIPT() ARSessionState {
    None = 0,
    Unsupported = 1,
    CheckingAvailability = 2,
    NeedsInstall = 3,
    Installing = 4,
    Ready = 5,
    SessionInitializing = 6,
    SessionTracking = 7
};

enum class SCRIPT() TrackingState { None = 0, Limited = 1, Tracking = 2 };

/// A plane as the world holds it: its centre and turn, and its outline in its own x-z plane.
struct SCRIPT() ARPlaneData {
    std::string id;
    Vector3 center{};
    Quaternion rotation = Quaternion::identity();
    std::vector<Vector2> outline;
    TrackingState trackingState = TrackingState::Tracking;
};

struct SCRIPT() ARPointCloudData {
    std::string id;
    std::vector<Vector3> points;
    TrackingState trackingState = TrackingState::Tracking;
};

struct SCRIPT() ARImageData {
    std::string name;
    Vector3 position{};
    Quaternion rotation = Quaternion::identity();
    TrackingState trackingState = TrackingState::Tracking;
};

/// What the device's AR services answer.
class SCRIPT() ARProvider {
public:
    /// No AR: the check answers Unsupported; nothing is in the world.
    static void Reset();
    /// Reads a script (see docs/ar.md); throws IoError or FormatError naming the file.
    NOSCRIPT static void LoadScript(const std::string& path);
    /// Loads the current device profile's script, or resets when it names none.
    static void UseDeviceProfile();

    /// What the availability check finds (Ready, NeedsInstall or Unsupported), whether an
    /// install succeeds, and how long each takes.
    static void SetSupport(ARSessionState availability, bool installSucceeds, float seconds);
    static void SetCameraPose(Vector3 position, Quaternion rotation);
    static void SetCameraImage(const Ref<Texture2D>& image);
    /// Adds or changes a plane, point cloud or image of the world.
    static void SetPlane(const ARPlaneData& plane);
    static void RemovePlane(const std::string& id);
    static void SetPointCloud(const ARPointCloudData& cloud);
    static void RemovePointCloud(const std::string& id);
    static void SetImage(const ARImageData& image);
    static void RemoveImage(const std::string& name);

    PROPERTY static Vector3 cameraPosition();
    PROPERTY static Quaternion cameraRotation();
    PROPERTY static Ref<Texture2D> cameraImage();
    NOSCRIPT static const std::vector<ARPlaneData>& Planes();
    NOSCRIPT static const std::vector<ARPointCloudData>& PointClouds();
    NOSCRIPT static const std::vector<ARImageData>& Images();
};

class SCRIPT() ARSession final : public Component {
public:
    PROPERTY static ARSessionState state();
    /// Checks what the device supports; the state is CheckingAvailability until the operation
    /// completes. A check while the state is known already completes at once.
    static Ref<Operation> CheckAvailability();
    /// Installs the AR services when the state is NeedsInstall (Installing meanwhile); completes
    /// at once otherwise.
    static Ref<Operation> Install();
    /// Forgets what was found and starts looking again; the script starts over.
    void Reset();
    /// Seconds that the session has been running since it was enabled or reset.
    PROPERTY static float sessionTime();

    NOSCRIPT static void Step();

protected:
    void OnEnable() override;
    void OnDisable() override;
};

/// On the AR camera's object (with its Camera): puts the camera where the phone looks and draws
/// the camera's image behind everything.
class SCRIPT() ARCameraManager final : public Component {
public:
    PROPERTY Ref<Camera> camera() const;
    NOSCRIPT void Follow();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    Ref<SceneObject> background_;
    Ref<Material> material_;
    int listIndex_ = -1;
};

/// A tracked plane: its outline in its own x-z plane, drawn by its mesh.
class SCRIPT() ARPlane final : public Component {
public:
    PROPERTY const std::string& trackableId() const noexcept { return id_; }
    PROPERTY TrackingState trackingState() const noexcept { return state_; }
    PROPERTY const std::vector<Vector2>& boundary() const noexcept { return outline_; }
    /// Whether a world point on the plane lies inside its outline.
    bool Contains(Vector3 world) const;
    NOSCRIPT void Apply(const ARPlaneData& d);
    NOSCRIPT bool Differs(const ARPlaneData& d) const;

private:
    std::string id_;
    TrackingState state_ = TrackingState::None;
    std::vector<Vector2> outline_;
};

class SCRIPT() ARPointCloud final : public Component {
public:
    PROPERTY const std::string& trackableId() const noexcept { return id_; }
    PROPERTY TrackingState trackingState() const noexcept { return state_; }
    PROPERTY const std::vector<Vector3>& positions() const noexcept { return points_; }
    NOSCRIPT void Apply(const ARPointCloudData& d);
    NOSCRIPT bool Differs(const ARPointCloudData& d) const;

private:
    std::string id_;
    TrackingState state_ = TrackingState::None;
    std::vector<Vector3> points_;
};

class SCRIPT() ARTrackedImage final : public Component {
public:
    PROPERTY const std::string& referenceImageName() const noexcept { return name_; }
    PROPERTY TrackingState trackingState() const noexcept { return state_; }
    NOSCRIPT void Apply(const ARImageData& d);
    NOSCRIPT bool Differs(const ARImageData& d) const;

private:
    std::string name_;
    TrackingState state_ = TrackingState::None;
};

/// Finds the planes of the world while enabled and the session runs.
class SCRIPT() ARPlaneManager final : public Component {
public:
    ~ARPlaneManager() override;
    /// The material new planes draw with (a pale blue one unless set).
    STORED() PROPERTY Ref<Material> planeMaterial() const noexcept { return material_; }
    PROPERTY void planeMaterial(const Ref<Material>& m) noexcept { material_ = m; }
    PROPERTY std::vector<Ref<ARPlane>> trackables() const;
    /// Destroys every tracked plane (they are found again while detection runs).
    void DestroyAll();
    NOSCRIPT void Sync();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    Ref<Material> material_;
    std::vector<Ref<ARPlane>> planes_;
    int listIndex_ = -1;
};

class SCRIPT() ARPointCloudManager final : public Component {
public:
    ~ARPointCloudManager() override;
    STORED() PROPERTY Ref<Material> pointCloudMaterial() const noexcept { return material_; }
    PROPERTY void pointCloudMaterial(const Ref<Material>& m) noexcept { material_ = m; }
    PROPERTY std::vector<Ref<ARPointCloud>> trackables() const;
    void DestroyAll();
    NOSCRIPT void Sync();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    Ref<Material> material_;
    std::vector<Ref<ARPointCloud>> clouds_;
    int listIndex_ = -1;
};

/// Recognises the reference images of the world; trackedImagesChanged says which came, moved
/// or went.
class SCRIPT() ARTrackedImageManager final : public Component {
public:
    ~ARTrackedImageManager() override;
    PROPERTY std::vector<Ref<ARTrackedImage>> trackables() const;
    /// (added, updated, removed) after each detection step that changed anything.
    NOSCRIPT Event<const std::vector<Ref<ARTrackedImage>>&, const std::vector<Ref<ARTrackedImage>>&,
                   const std::vector<Ref<ARTrackedImage>>&>
        trackedImagesChanged;
    NOSCRIPT void Sync();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    std::vector<Ref<ARTrackedImage>> images_;
    int listIndex_ = -1;
};

struct SCRIPT() ARRaycastHit {
    Vector3 position{};
    Quaternion rotation = Quaternion::identity();
    float distance = 0;
    std::string trackableId;
};

/// AR ray casts: from the AR camera through a screen point, against the tracked planes of the
/// plane manager on the same object, hits inside their outlines only, nearest first.
class SCRIPT() ARRaycastManager final : public Component {
public:
    NOSCRIPT bool Raycast(Vector2 screenPoint, std::vector<ARRaycastHit>& hits) const;
    /// The same for scripts: the hits, nearest first.
    std::vector<ARRaycastHit> RaycastAll(Vector2 screenPoint) const;
};

} // namespace Engine

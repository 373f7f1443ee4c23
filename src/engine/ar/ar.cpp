/*
 * Plays the part of an AR device: one shared World holds what can be detected, and the AR
 * components read it to pose a camera and build tracked objects. Provider calls and timed script
 * events write to that World. Before each frame's update, StepAll moves the session state forward,
 * applies the events that are due, then lets the managers compare their objects with the World's
 * lists. Stepping begins once Hook has run, which enabling a session, camera or tracking manager
 * does, as does asking for a check or install. An enabled session starts tracking only after a
 * check or install has made the state Ready. Ray casts test the plane objects already made, so
 * they see the planes as of the last sync.
 */
#include "engine/ar/ar.h"

#include "engine/base/error.h"
#include "engine/base/file.h"
#include "engine/base/json.h"
#include "engine/base/live_list.h"
#include "engine/base/log.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/mesh.h"
#include "engine/graphics/renderer.h"
#include "engine/graphics/shader.h"
#include "engine/platform/device.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/scene/transform.h"

#include <algorithm>
#include <cmath>

namespace Engine {

namespace {

// One change of the world that a script makes at a moment of the session's running time.
struct ScriptEvent {
    // Compared with sessionTime, which grows only while the session tracks, so a script pauses
    // with the session.
    float at = 0;
    Json change;
};

// The single state behind the static provider and session calls. Components keep only the objects
// they built from it, so a change made here shows in the scene at the next step.
struct World {
    ARSessionState availability = ARSessionState::Unsupported;
    bool installSucceeds = true;
    float checkSeconds = 0;
    ARSessionState state = ARSessionState::None;
    Vector3 cameraPosition{};
    Quaternion cameraRotation = Quaternion::identity();
    Ref<Texture2D> cameraImage;
    std::vector<ARPlaneData> planes;
    std::vector<ARPointCloudData> clouds;
    std::vector<ARImageData> images;
    std::vector<ScriptEvent> script;
    // Index of the first script event not yet applied; everything before it is done. Setting it to
    // 0 replays the script.
    std::size_t nextEvent = 0;
    std::string scriptFolder;

    // The running check or install, and when it ends (real seconds of the stepped clock).
    Ref<Operation> pending;
    bool installing = false;
    float pendingEnds = 0;

    // A count, not a flag: several ARSession components may be enabled at once, and tracking ends
    // only when the last one is disabled.
    int sessionsEnabled = 0;
    float sessionTime = 0;
    // What Running() reports. It turns true in the step that reaches SessionTracking, one step
    // after SessionInitializing.
    bool tracking = false;

    Internal::LiveList<ARCameraManager> cameras;
    Internal::LiveList<ARPlaneManager> planeManagers;
    Internal::LiveList<ARPointCloudManager> cloudManagers;
    Internal::LiveList<ARTrackedImageManager> imageManagers;
};

// Allocated once and never deleted, so managers destroyed during program exit can still take
// themselves off its lists.
World& W() {
    static World* w = new World();
    return *w;
}

void Hook();

// Strict on purpose for the callers: a missing position throws just like one with two or four
// numbers. Fields that may be left out are tested for null before this is called.
Vector3 ReadVector3(const Json& v, const std::string& where) {
    if (!v.IsArray() || v.Size() != 3) throw FormatError(where + ": a position is three numbers");
    return {v.At(0).AsFloat(), v.At(1).AsFloat(), v.At(2).AsFloat()};
}

// A missing rotation means no turn; otherwise the three numbers are Euler angles and must pass the
// same length check as a position.
Quaternion ReadRotation(const Json& v, const std::string& where) {
    if (v.IsNull()) return Quaternion::identity();
    return Quaternion::Euler(ReadVector3(v, where));
}

// The fallback 2 is Tracking, the same default the data structs use. The range check comes before
// the cast so that no value outside the enum gets into the World.
TrackingState ReadTracking(const Json& v, const std::string& where) {
    const int t = v.AsInt(2);
    if (t < 0 || t > 2) throw FormatError(where + ": tracking is 0, 1 or 2");
    return static_cast<TrackingState>(t);
}

// Replaces the entry with the same key in place, or appends a new one. This keeps keys unique in
// the World's lists, which SyncList needs to pair each entry with one tracked object.
template <class T, class Key>
void Upsert(std::vector<T>& list, const T& item, Key key) {
    for (auto& e : list)
        if (key(e) == key(item)) {
            e = item;
            return;
        }
    list.push_back(item);
}

// Applies one change of a script: a plane, point cloud, image or camera, or a removal.
void ApplyChange(const Json& c, const std::string& where, bool apply = true) {
    const Json& plane = c["plane"];
    if (!plane.IsNull()) {
        ARPlaneData d;
        d.id = plane["id"].AsString();
        d.center = ReadVector3(plane["center"], where);
        d.rotation = ReadRotation(plane["rotation"], where);
        const Json& outline = plane["outline"];
        for (std::size_t i = 0; i < outline.Size(); ++i) {
            const Json& p = outline.At(i);
            if (!p.IsArray() || p.Size() != 2) throw FormatError(where + ": an outline point is two numbers");
            d.outline.push_back({p.At(0).AsFloat(), p.At(1).AsFloat()});
        }
        // SetPlane makes the same check, but testing here also covers the check-only pass and puts
        // the event's place in the message.
        if (d.outline.size() < 3) throw FormatError(where + ": a plane's outline has at least three points");
        d.trackingState = ReadTracking(plane["tracking"], where);
        if (apply) ARProvider::SetPlane(d);
    }
    const Json& cloud = c["pointCloud"];
    if (!cloud.IsNull()) {
        ARPointCloudData d;
        d.id = cloud["id"].AsString();
        const Json& pts = cloud["points"];
        for (std::size_t i = 0; i < pts.Size(); ++i) d.points.push_back(ReadVector3(pts.At(i), where));
        d.trackingState = ReadTracking(cloud["tracking"], where);
        if (apply) ARProvider::SetPointCloud(d);
    }
    const Json& image = c["image"];
    if (!image.IsNull()) {
        ARImageData d;
        d.name = image["name"].AsString();
        d.position = ReadVector3(image["position"], where);
        d.rotation = ReadRotation(image["rotation"], where);
        d.trackingState = ReadTracking(image["tracking"], where);
        if (apply) ARProvider::SetImage(d);
    }
    const Json& camera = c["camera"];
    if (!camera.IsNull()) {
        // A camera change may give only a position or only a rotation; the part left out keeps its
        // present value.
        const Vector3 at =
            camera["position"].IsNull() ? W().cameraPosition : ReadVector3(camera["position"], where);
        const Quaternion turn =
            camera["rotation"].IsNull() ? W().cameraRotation : ReadRotation(camera["rotation"], where);
        if (apply) ARProvider::SetCameraPose(at, turn);
        if (camera["image"].IsString()) {
            std::filesystem::path file = camera["image"].AsString();
            // Relative image paths start at the script's own folder, not the working directory, so
            // scriptFolder has to be set before any camera change is applied.
            if (file.is_relative()) file = std::filesystem::path(W().scriptFolder) / file;
            // The file is read only when the change is applied; the check-only pass does not open
            // it.
            if (apply) {
                auto tex = MakeRef<Texture2D>(2, 2);
                tex->LoadImage(ReadFile(file));
                ARProvider::SetCameraImage(tex);
            }
        }
    }
    if (!apply) return;
    if (c["removePlane"].IsString()) ARProvider::RemovePlane(c["removePlane"].AsString());
    if (c["removePointCloud"].IsString()) ARProvider::RemovePointCloud(c["removePointCloud"].AsString());
    if (c["removeImage"].IsString()) ARProvider::RemoveImage(c["removeImage"].AsString());
}

ARSessionState ReadAvailability(const Json& v, const std::string& where) {
    const std::string s = v.AsString("unsupported");
    if (s == "ready") return ARSessionState::Ready;
    if (s == "needsInstall") return ARSessionState::NeedsInstall;
    if (s == "unsupported") return ARSessionState::Unsupported;
    throw FormatError(where + ": support is \"ready\", \"needsInstall\" or \"unsupported\"");
}

// A mesh of the polygon as a fan round its first point, in the x-z plane, seen from above.
Ref<Mesh> OutlineMesh(const std::vector<Vector2>& outline) {
    auto m = MakeRef<Mesh>();
    std::vector<Vector3> v;
    std::vector<Vector2> uv;
    for (auto p : outline) {
        v.push_back({p.x, 0, p.y});
        uv.push_back(p);
    }
    std::vector<int> t;
    // Four points give the triangles (0, 1, 2) and (0, 2, 3). With fewer than three points the
    // loop adds none.
    for (int i = 1; i + 1 < static_cast<int>(outline.size()); ++i) t.insert(t.end(), {0, i, i + 1});
    m->vertices(v);
    m->uv(uv);
    m->triangles(t);
    m->RecalculateNormals();
    m->RecalculateBounds();
    return m;
}

// Each point a small square facing up.
Ref<Mesh> PointsMesh(const std::vector<Vector3>& points) {
    auto m = MakeRef<Mesh>();
    std::vector<Vector3> v;
    std::vector<int> t;
    const float h = 0.01f;
    for (auto p : points) {
        // Index of this point's first corner. For the second point b is 4, giving the triangles
        // (4, 6, 5) and (5, 6, 7); in that order the edges' cross product points to +y, which
        // makes the square face up.
        const int b = static_cast<int>(v.size());
        v.insert(v.end(), {p + Vector3{-h, 0, -h}, p + Vector3{h, 0, -h}, p + Vector3{-h, 0, h},
                           p + Vector3{h, 0, h}});
        t.insert(t.end(), {b, b + 2, b + 1, b + 1, b + 2, b + 3});
    }
    m->vertices(v);
    m->triangles(t);
    m->RecalculateNormals();
    m->RecalculateBounds();
    return m;
}

// Makes a new material on each call, so recolouring one manager's default leaves the others as
// they are.
Ref<Material> PaleMaterial(Color c) {
    auto m = MakeRef<Material>(Shader::Find("Kalvet/Unlit"));
    m->color(c);
    m->SetFloat("_Cull", 0);
    return m;
}

bool Running() {
    return W().tracking;
}

// One step of the whole simulation. The order matters: the state and script move first, so the
// camera and managers below see this step's changes in the same frame.
void StepAll() {
    auto& w = W();
    // A check or install ends when its time has passed.
    if (w.pending && Time::unscaledTime() >= w.pendingEnds) {
        // The operation is taken out of pending, and the state settled, before Complete runs its
        // handlers. A handler can then call Install straight after a check; with pending still
        // set, Install would complete at once without installing.
        auto op = w.pending;
        w.pending = nullptr;
        if (w.installing)
            w.state = w.installSucceeds ? ARSessionState::Ready : ARSessionState::NeedsInstall;
        else
            w.state = w.availability;
        // A successful install changes what the device supports, not just the session state. A
        // failed one returns to NeedsInstall, from where Install can be tried again.
        if (w.installing && w.installSucceeds) w.availability = ARSessionState::Ready;
        w.installing = false;
        op->Complete();
    }
    // A session that is enabled on a ready device initialises for a frame, then tracks.
    if (w.sessionsEnabled > 0 && w.state >= ARSessionState::Ready) {
        // The comparisons with Ready rely on the enum's order: Ready 5, SessionInitializing 6,
        // SessionTracking 7. A new state placed above Ready would count as running here, in Reset
        // and in OnDisable.
        if (w.state == ARSessionState::Ready) {
            w.state = ARSessionState::SessionInitializing;
        } else {
            w.state = ARSessionState::SessionTracking;
            w.tracking = true;
            w.sessionTime += Time::deltaTime();
            // Stops at the first event that is not due, so the script must be sorted by time. With
            // events at 0, 1 and 1 and a sessionTime of 1.02, all three run in this step if none
            // ran before.
            while (w.nextEvent < w.script.size() && w.script[w.nextEvent].at <= w.sessionTime) {
                try {
                    ApplyChange(w.script[w.nextEvent].change, "the AR script");
                } catch (...) {
                    // A failing event is logged and then passed over by the increment below;
                    // otherwise it would fail again on every step and hold back the later ones.
                    Log::CurrentException();
                }
                ++w.nextEvent;
            }
        }
    }
    w.cameras.RunEach([](ARCameraManager& c) { c.Follow(); });
    w.planeManagers.RunEach([](ARPlaneManager& m) { m.Sync(); });
    w.cloudManagers.RunEach([](ARPointCloudManager& m) { m.Sync(); });
    w.imageManagers.RunEach([](ARTrackedImageManager& m) { m.Sync(); });
}

// Adds the step to the frame loop once, however many components call it. The catch keeps an
// exception from a step out of the frame loop.
void Hook() {
    static bool hooked = false;
    if (hooked) return;
    hooked = true;
    FrameLoop::BeforeUpdate().Add([] {
        try {
            StepAll();
        } catch (...) {
            Log::CurrentException();
        }
    });
}

} // namespace

// ---- the provider

void ARProvider::Reset() {
    auto& w = W();
    w.availability = ARSessionState::Unsupported;
    w.installSucceeds = true;
    w.checkSeconds = 0;
    w.state = ARSessionState::None;
    w.cameraPosition = {};
    w.cameraRotation = Quaternion::identity();
    w.cameraImage = nullptr;
    w.planes.clear();
    w.clouds.clear();
    w.images.clear();
    w.script.clear();
    w.nextEvent = 0;
    w.pending = nullptr;
    w.installing = false;
    w.sessionTime = 0;
    w.tracking = false;
}

void ARProvider::LoadScript(const std::string& path) {
    Json doc;
    try {
        doc = Json::Parse(ReadFile(path));
    } catch (const IoError&) {
        throw;
    } catch (const Error& e) {
        throw FormatError(path + ": " + e.Message());
    }
    if (!doc.IsObject()) throw FormatError(path + ": an AR script is a JSON object");
    // Done only after the file has been read and parsed as an object, so a missing or unparsable
    // file leaves the current world alone.
    Reset();
    auto& w = W();
    w.scriptFolder = std::filesystem::path(path).parent_path().string();
    w.availability = ReadAvailability(doc["support"], path);
    w.installSucceeds = doc["installSucceeds"].AsBool(true);
    w.checkSeconds = static_cast<float>(std::clamp(doc["checkSeconds"].AsDouble(0.5), 0.0, 60.0));
    // The opening camera pose applies at once, not at a script time. Wrapping it in a fresh object
    // keeps ApplyChange from acting on other top-level keys.
    if (!doc["camera"].IsNull()) {
        Json only = Json::Object();
        only.Set("camera", doc["camera"]);
        ApplyChange(only, path);
    }
    const Json& events = doc["events"];
    for (std::size_t i = 0; i < events.Size(); ++i) {
        const Json& e = events.At(i);
        ScriptEvent ev{static_cast<float>(e["at"].AsDouble(0)), e};
        if (!std::isfinite(ev.at)) throw FormatError(path + ": an event's time is a number");
        // Runs before the sort, so the number in an error message is the event's place in the
        // file, counted from 1.
        ApplyChange(e, path + ": event " + std::to_string(i + 1), false); // checked now, applied in time
        w.script.push_back(std::move(ev));
    }
    // In time order; events of one moment keep the order of the file.
    for (std::size_t i = 1; i < w.script.size(); ++i)
        for (std::size_t j = i; j > 0 && w.script[j - 1].at > w.script[j].at; --j)
            std::swap(w.script[j - 1], w.script[j]);
}

void ARProvider::UseDeviceProfile() {
    const std::string& script = DeviceProfile::Current().arScript;
    if (script.empty())
        Reset();
    else
        LoadScript(script);
}

// Changes what a check will find, not the present state. A check already running keeps its end
// time but reports the availability set when it ends.
void ARProvider::SetSupport(ARSessionState availability, bool installSucceeds, float seconds) {
    if (availability != ARSessionState::Ready && availability != ARSessionState::NeedsInstall &&
        availability != ARSessionState::Unsupported)
        throw ArgumentError("ARProvider.SetSupport: the device is Ready, NeedsInstall or Unsupported");
    W().availability = availability;
    W().installSucceeds = installSucceeds;
    // A NaN would pass through clamp, and no time compares as at or past a NaN end, so the check
    // would never finish. Values that are not finite therefore become 0, infinity included,
    // instead of 60.
    W().checkSeconds = std::isfinite(seconds) ? std::clamp(seconds, 0.0f, 60.0f) : 0.0f;
}

void ARProvider::SetCameraPose(Vector3 position, Quaternion rotation) {
    W().cameraPosition = position;
    W().cameraRotation = rotation;
}
void ARProvider::SetCameraImage(const Ref<Texture2D>& image) {
    W().cameraImage = image;
}
// Shorter outlines are refused because they enclose no area: the mesh would have no triangles and
// Contains would reject each point.
void ARProvider::SetPlane(const ARPlaneData& plane) {
    if (plane.outline.size() < 3)
        throw ArgumentError("ARProvider.SetPlane: an outline has at least three points");
    Upsert(W().planes, plane, [](const ARPlaneData& p) { return p.id; });
}
void ARProvider::RemovePlane(const std::string& id) {
    std::erase_if(W().planes, [&](const ARPlaneData& p) { return p.id == id; });
}
void ARProvider::SetPointCloud(const ARPointCloudData& cloud) {
    Upsert(W().clouds, cloud, [](const ARPointCloudData& p) { return p.id; });
}
void ARProvider::RemovePointCloud(const std::string& id) {
    std::erase_if(W().clouds, [&](const ARPointCloudData& p) { return p.id == id; });
}
void ARProvider::SetImage(const ARImageData& image) {
    Upsert(W().images, image, [](const ARImageData& p) { return p.name; });
}
void ARProvider::RemoveImage(const std::string& name) {
    std::erase_if(W().images, [&](const ARImageData& p) { return p.name == name; });
}
Vector3 ARProvider::cameraPosition() {
    return W().cameraPosition;
}
Quaternion ARProvider::cameraRotation() {
    return W().cameraRotation;
}
Ref<Texture2D> ARProvider::cameraImage() {
    return W().cameraImage;
}
// Refers to the World's own list, so adding or removing planes can invalidate iterators and
// element references taken from it.
const std::vector<ARPlaneData>& ARProvider::Planes() {
    return W().planes;
}
const std::vector<ARPointCloudData>& ARProvider::PointClouds() {
    return W().clouds;
}
const std::vector<ARImageData>& ARProvider::Images() {
    return W().images;
}

// ---- the session

ARSessionState ARSession::state() {
    return W().state;
}

float ARSession::sessionTime() {
    return W().sessionTime;
}

// Starts a check from None, with the result set by a later StepAll. Even with checkSeconds at 0 it
// ends in a step, not inside this call. Started at unscaled time 10 with 0.5 seconds, it ends in
// the first step at 10.5 or later.
Ref<Operation> ARSession::CheckAvailability() {
    Hook();
    auto& w = W();
    auto op = MakeRef<Operation>();
    if (w.pending) {
        // One check at a time: this one ends with the running one.
        w.pending->completed.Add([op](const Ref<Operation>&) { op->Complete(); });
        return op;
    }
    if (w.state != ARSessionState::None && w.state != ARSessionState::CheckingAvailability) {
        op->Complete();
        return op;
    }
    w.state = ARSessionState::CheckingAvailability;
    w.pending = op;
    w.installing = false;
    w.pendingEnds = Time::unscaledTime() + w.checkSeconds;
    return op;
}

// Shares the pending slot and the duration with the availability check; the installing flag tells
// StepAll which of the two has ended. A second call during an install completes at once and does
// not wait for it.
Ref<Operation> ARSession::Install() {
    Hook();
    auto& w = W();
    auto op = MakeRef<Operation>();
    if (w.state != ARSessionState::NeedsInstall || w.pending) {
        op->Complete();
        return op;
    }
    w.state = ARSessionState::Installing;
    w.pending = op;
    w.installing = true;
    w.pendingEnds = Time::unscaledTime() + w.checkSeconds;
    return op;
}

void ARSession::Reset() {
    auto& w = W();
    w.sessionTime = 0;
    w.nextEvent = 0;
    // Only a session that was initialising or tracking goes back to SessionInitializing. A device
    // that is unsupported, being checked or merely Ready keeps its state.
    if (w.state > ARSessionState::Ready) w.state = ARSessionState::SessionInitializing;
    w.tracking = false;
}

void ARSession::OnEnable() {
    Hook();
    ++W().sessionsEnabled;
}

void ARSession::OnDisable() {
    auto& w = W();
    // Other enabled sessions keep the tracking going. After the last one the state falls back to
    // Ready, so enabling again needs no new check.
    if (--w.sessionsEnabled > 0) return;
    w.sessionsEnabled = 0;
    if (w.state > ARSessionState::Ready) w.state = ARSessionState::Ready;
    w.tracking = false;
}

// Steps by hand, without waiting for the frame loop. Unlike the hooked step it does not catch, so
// an exception from StepAll reaches the caller.
void ARSession::Step() {
    StepAll();
}

// ---- the camera

Ref<Camera> ARCameraManager::camera() const {
    return sceneObject()->GetComponent<Camera>();
}

void ARCameraManager::OnEnable() {
    Hook();
    W().cameras.Add(this, listIndex_);
}

void ARCameraManager::OnDisable() {
    W().cameras.Remove(listIndex_);
    if (background_) background_->SetActive(false);
}

// The pose is written in each step, tracking or not; the background picture needs both an image
// and a tracking session. The background object is made on first need and afterwards only switched
// on and off.
void ARCameraManager::Follow() {
    auto cam = camera();
    if (!cam) return;
    transform()->position(W().cameraPosition);
    transform()->rotation(W().cameraRotation);
    auto image = W().cameraImage;
    if (!image || !Running()) {
        if (background_) background_->SetActive(false);
        return;
    }
    if (!background_) {
        background_ = SceneObject::Create("AR Camera Image");
        // A child of the camera, so the quad stays in front of the lens using local coordinates
        // alone.
        background_->transform()->SetParent(transform(), false);
        // One unit-sized quad shared by all camera managers; each background scales it to its own
        // view.
        static Ref<Mesh> quad = [] {
            auto m = MakeRef<Mesh>();
            m->vertices({{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}});
            m->uv({{0, 0}, {1, 0}, {0, 1}, {1, 1}});
            m->triangles({0, 2, 1, 1, 2, 3});
            m->RecalculateNormals();
            m->RecalculateBounds();
            return m;
        }();
        background_->AddComponent<MeshFilter>()->sharedMesh(quad);
        material_ = PaleMaterial(Color(1, 1, 1, 1));
        // Drawn first and without writing depth, the picture cannot hide scene objects that lie
        // between it and the far plane.
        material_->SetFloat("_ZWrite", 0);
        material_->renderQueue(1000); // before everything else
        background_->AddComponent<MeshRenderer>()->sharedMaterial(material_);
        background_->layer(sceneObject()->layer());
    }
    background_->SetActive(true);
    material_->mainTexture(image);
    // Fills the view just inside the far plane.
    const float d = cam->farClipPlane() * 0.95f;
    // The view's height at distance d. With a 60 degree field of view and a far plane at 100, d is
    // 95 and h is 2 * 95 * tan(30 degrees), about 109.7. The scale adds 2% so the picture reaches
    // past the view's edges.
    const float h = cam->orthographic() ? cam->orthographicSize() * 2
                                        : 2 * d * std::tan(cam->fieldOfView() * 0.5f * 3.14159265f / 180);
    background_->transform()->localPosition({0, 0, d});
    background_->transform()->localRotation(Quaternion::identity());
    background_->transform()->localScale({h * cam->aspect() * 1.02f, h * 1.02f, 1});
}

// ---- trackables

void ARPlane::Apply(const ARPlaneData& d) {
    id_ = d.id;
    state_ = d.trackingState;
    transform()->position(d.center);
    transform()->rotation(d.rotation);
    // The mesh is rebuilt only when the outline changes; a plane that just moves keeps its mesh.
    // The filter can be absent, since a plane made without a material gets none.
    if (outline_ != d.outline) {
        outline_ = d.outline;
        if (auto f = sceneObject()->GetComponent<MeshFilter>()) f->sharedMesh(OutlineMesh(outline_));
    }
}

// Compares with the live transform instead of a stored copy, so a plane moved by other code, or
// along with its parent, is put back at the next sync.
bool ARPlane::Differs(const ARPlaneData& d) const {
    return state_ != d.trackingState || outline_ != d.outline || transform()->position() != d.center ||
           transform()->rotation() != d.rotation;
}

// Works in the plane's own space and ignores the local height, so callers should pass a point on
// the plane, as Raycast does.
bool ARPlane::Contains(Vector3 world) const {
    const Vector3 local = transform()->InverseTransformPoint(world);
    // Even-odd rule over the outline in x-z.
    bool inside = false;
    const std::size_t n = outline_.size();
    // j trails i, so the edges include the closing one from last point to first. With no points n
    // - 1 wraps round, but the loop never runs.
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const Vector2 a = outline_[i], b = outline_[j];
        // Counts edges crossed on the way towards +x. In the square from (-1, -1) to (1, 1), the
        // point (0.5, 0.2) crosses only the edge at x = 1: one toggle, inside. The divisor cannot
        // be zero, as the first test requires the ends to have different y.
        if ((a.y > local.z) != (b.y > local.z) && local.x < (b.x - a.x) * (local.z - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return n >= 3 && inside;
}

void ARPointCloud::Apply(const ARPointCloudData& d) {
    id_ = d.id;
    state_ = d.trackingState;
    if (points_ != d.points) {
        points_ = d.points;
        if (auto f = sceneObject()->GetComponent<MeshFilter>()) f->sharedMesh(PointsMesh(points_));
    }
}

bool ARPointCloud::Differs(const ARPointCloudData& d) const {
    return state_ != d.trackingState || points_ != d.points;
}

// As with planes, the comparison is with the live transform, so an image object moved by other
// code counts as updated.
bool ARTrackedImage::Differs(const ARImageData& d) const {
    return state_ != d.trackingState || transform()->position() != d.position ||
           transform()->rotation() != d.rotation;
}

void ARTrackedImage::Apply(const ARImageData& d) {
    name_ = d.name;
    state_ = d.trackingState;
    transform()->position(d.position);
    transform()->rotation(d.rotation);
}

namespace {

// Keeps one tracked object per thing of the world: made when it appears, applied when it
// changes, destroyed when it goes; reports what was added, changed and removed.
template <class C, class D, class KeyD, class KeyC, class Make>
bool SyncList(std::vector<Ref<C>>& tracked, const std::vector<D>& world, KeyD keyD, KeyC keyC, Make make,
              std::vector<Ref<C>>* added = nullptr, std::vector<Ref<C>>* updated = nullptr,
              std::vector<Ref<C>>* removed = nullptr) {
    bool changed = false;
    // Empty references go first, because the key lookups below dereference each entry. An object
    // destroyed elsewhere is then made anew and reported as added, not as removed.
    std::erase_if(tracked, [](const Ref<C>& c) { return !c; });
    for (auto it = tracked.begin(); it != tracked.end();) {
        const bool gone =
            std::none_of(world.begin(), world.end(), [&](const D& d) { return keyD(d) == keyC(**it); });
        if (gone) {
            // Recorded before the erase, which drops the list's own reference.
            if (removed) removed->push_back(*it);
            SceneObject::Destroy((*it)->sceneObject());
            it = tracked.erase(it);
            changed = true;
        } else {
            ++it;
        }
    }
    for (const D& d : world) {
        auto found = std::find_if(tracked.begin(), tracked.end(),
                                  [&](const Ref<C>& c) { return keyC(*c) == keyD(d); });
        if (found == tracked.end()) {
            auto c = make(d);
            c->Apply(d);
            tracked.push_back(c);
            if (added) added->push_back(c);
            changed = true;
        } else if ((*found)->Differs(d)) {
            (*found)->Apply(d);
            if (updated) updated->push_back(*found);
            changed = true;
        }
    }
    return changed;
}

// Builds the object below the manager and on its layer. The mesh parts are added only when there
// is a material, and before Apply runs, since Apply looks for the filter to hand it a mesh.
template <class T>
Ref<T> MakeTrackable(Component& manager, const std::string& name, const Ref<Material>& material) {
    auto o = SceneObject::Create(name);
    o->transform()->SetParent(manager.transform(), false);
    o->layer(manager.sceneObject()->layer());
    if (material) {
        o->AddComponent<MeshFilter>();
        o->AddComponent<MeshRenderer>()->sharedMaterial(material);
    }
    return o->AddComponent<T>();
}

} // namespace

// ---- managers

ARPlaneManager::~ARPlaneManager() {
    W().planeManagers.Remove(listIndex_);
}
void ARPlaneManager::OnEnable() {
    Hook();
    // Filled in only when empty, so a material set by the user survives disabling and enabling.
    if (!material_) material_ = PaleMaterial(Color(0.55f, 0.8f, 1, 1));
    W().planeManagers.Add(this, listIndex_);
}
// Only stops the syncing: planes already found stay in the scene as they were.
void ARPlaneManager::OnDisable() {
    W().planeManagers.Remove(listIndex_);
}
// Leaves out planes that were destroyed elsewhere since the last sync, so callers get live
// references only.
std::vector<Ref<ARPlane>> ARPlaneManager::trackables() const {
    std::vector<Ref<ARPlane>> out;
    for (auto& p : planes_)
        if (p) out.push_back(p);
    return out;
}
// Destroys the scene objects, not the provider's data, so the next sync while running makes them
// again.
void ARPlaneManager::DestroyAll() {
    for (auto& p : planes_)
        if (p) SceneObject::Destroy(p->sceneObject());
    planes_.clear();
}
void ARPlaneManager::Sync() {
    // While the session is not tracking the planes are frozen, not removed.
    if (!Running()) return;
    SyncList(
        planes_, ARProvider::Planes(), [](const ARPlaneData& d) { return d.id; },
        [](const ARPlane& p) { return p.trackableId(); },
        [this](const ARPlaneData& d) { return MakeTrackable<ARPlane>(*this, "ARPlane " + d.id, material_); });
}

ARPointCloudManager::~ARPointCloudManager() {
    W().cloudManagers.Remove(listIndex_);
}
void ARPointCloudManager::OnEnable() {
    Hook();
    if (!material_) material_ = PaleMaterial(Color(1, 0.85f, 0.3f, 1));
    W().cloudManagers.Add(this, listIndex_);
}
void ARPointCloudManager::OnDisable() {
    W().cloudManagers.Remove(listIndex_);
}
std::vector<Ref<ARPointCloud>> ARPointCloudManager::trackables() const {
    std::vector<Ref<ARPointCloud>> out;
    for (auto& p : clouds_)
        if (p) out.push_back(p);
    return out;
}
void ARPointCloudManager::DestroyAll() {
    for (auto& p : clouds_)
        if (p) SceneObject::Destroy(p->sceneObject());
    clouds_.clear();
}
void ARPointCloudManager::Sync() {
    if (!Running()) return;
    SyncList(
        clouds_, ARProvider::PointClouds(), [](const ARPointCloudData& d) { return d.id; },
        [](const ARPointCloud& p) { return p.trackableId(); },
        [this](const ARPointCloudData& d) {
            return MakeTrackable<ARPointCloud>(*this, "ARPointCloud " + d.id, material_);
        });
}

ARTrackedImageManager::~ARTrackedImageManager() {
    W().imageManagers.Remove(listIndex_);
}
void ARTrackedImageManager::OnEnable() {
    Hook();
    W().imageManagers.Add(this, listIndex_);
}
void ARTrackedImageManager::OnDisable() {
    W().imageManagers.Remove(listIndex_);
}
std::vector<Ref<ARTrackedImage>> ARTrackedImageManager::trackables() const {
    std::vector<Ref<ARTrackedImage>> out;
    for (auto& p : images_)
        if (p) out.push_back(p);
    return out;
}
void ARTrackedImageManager::Sync() {
    if (!Running()) return;
    // Local lists, filled afresh in each sync, so an event never carries entries from an earlier
    // one.
    std::vector<Ref<ARTrackedImage>> added, updated, removed;
    const bool changed = SyncList(
        images_, ARProvider::Images(), [](const ARImageData& d) { return d.name; },
        [](const ARTrackedImage& p) { return p.referenceImageName(); },
        [this](const ARImageData& d) {
            return MakeTrackable<ARTrackedImage>(*this, "ARTrackedImage " + d.name, nullptr);
        },
        &added, &updated, &removed);
    // Invoked after SyncList has finished, so a handler that calls trackables() already sees the
    // new set, and one that changes the provider's images does not disturb the loop over them.
    if (changed) trackedImagesChanged.Invoke(added, updated, removed);
}

// ---- ray casts

bool ARRaycastManager::Raycast(Vector2 screenPoint, std::vector<ARRaycastHit>& hits) const {
    // Cleared before any early return, so a false result always comes with an empty list.
    hits.clear();
    auto cameraObj = sceneObject();
    Ref<Camera> cam;
    // Takes the first enabled camera manager that has a Camera; it need not be on this object. The
    // planes, in contrast, come from the plane manager beside this component.
    for (std::size_t i = 0; i < W().cameras.size() && !cam; ++i)
        if (W().cameras[i]->isActiveAndEnabled()) cam = W().cameras[i]->camera();
    auto planes = sceneObject()->GetComponent<ARPlaneManager>();
    if (!cam || !planes) return false;
    (void)cameraObj;
    const Ray ray = cam->ScreenPointToRay({screenPoint.x, screenPoint.y, 0});
    for (auto& p : planes->trackables()) {
        const Vector3 normal = p->transform()->up();
        const float denom = Vector3::Dot(normal, ray.direction);
        // The ray runs almost parallel to the plane; dividing by so small a number would give a
        // huge or meaningless distance.
        if (std::fabs(denom) < 1e-6f) continue;
        // A ray from (0, 2, 0) straight down onto a level plane at height 0 has denom -1 and a dot
        // product of -2, so t is 2 and the hit is (0, 0, 0).
        const float t = Vector3::Dot(normal, p->transform()->position() - ray.origin) / denom;
        // Drops planes behind the ray's origin; written as a negation so that a NaN is dropped
        // too.
        if (!(t >= 0)) continue;
        const Vector3 at = ray.origin + ray.direction * t;
        if (!p->Contains(at)) continue;
        hits.push_back({at, p->transform()->rotation(), t, p->trackableId()});
    }
    std::sort(hits.begin(), hits.end(),
              [](const ARRaycastHit& a, const ARRaycastHit& b) { return a.distance < b.distance; });
    return !hits.empty();
}

// Needs no success flag, as an empty list says the same.
std::vector<ARRaycastHit> ARRaycastManager::RaycastAll(Vector2 screenPoint) const {
    std::vector<ARRaycastHit> hits;
    Raycast(screenPoint, hits);
    return hits;
}

} // namespace Engine

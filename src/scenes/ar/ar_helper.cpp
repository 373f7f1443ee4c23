/*
 * Runs AR through one controller object that is loaded when first needed and shared by everything
 * here. ARHelper's operations fetch it through Need and its parts through Member, so a missing
 * controller or part ends in a StateError that names it. The support and install checks are
 * sequences that wait for the AR session over later frames and answer through a callback. Touches
 * and recognised images flow the other way: components on scene objects detect them and call the
 * callback stored in them, which the AddEvent functions set for planes and images.
 */
#include "scenes/ar/ar_helper.h"

#include "core/app/game_start.h"
#include "core/log/debug_helper.h"
#include "engine/base/error.h"
#include "engine/graphics/renderer.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/platform/input/input.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/sequence.h"
#include "engine/scene/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "render/settings/render_pipeline_setting_manager.h"
#include "resources/asset/asset_info.h"
#include "resources/asset/resource_manager.h"
#include "ui/widgets/stock_templates.h"

#include <algorithm>

using namespace Engine;
using Util::DebugTools::DebugHelper;

namespace {

// Hands out the shared controller by reference, so that the loader can both read and replace it.
// As a function-local static it is made at the first call, not at program start.
Ref<ArfoundationController>& Loaded() {
    static Ref<ArfoundationController> controller;
    return controller;
}

// A touch that began this frame and not over UI: the one that the planes and listeners hear.
bool BeganOffUI(Touch& out) {
    // Looks at touch 0 alone, so further fingers are ignored. The caller's out is written just
    // before returning true and must not be read after false. With no current event system there
    // is no UI to ask, and the touch counts.
    if (Input::touchCount() < 1) return false;
    Touch t = Input::GetTouch(0);
    if (t.phase != TouchPhase::Began) return false;
    if (auto es = EventSystem::current(); es && es->IsPointerOverGameObject(t.fingerId)) return false;
    out = t;
    return true;
}

// Turns a missing controller into an error so that callers can work with a plain reference. The
// local c ends here, but the Ref in Loaded still refers to the same controller.
ArfoundationController& Need() {
    auto c = ARHelper::_ArfoundationController();
    if (!c)
        throw StateError("ARHelper: the AR controller \"" + ARHelper::ArPrefabName +
                         "\" could not be loaded");
    return *c;
}

// Checks a part before it is used; what completes the message, as in "the AR controller has no
// session".
template <class T>
T& Member(const Ref<T>& p, const char* what) {
    if (!p) throw StateError(std::string("ARHelper: the AR controller has no ") + what);
    return *p;
}

// Waits for the availability query, then maps the session state to the callback's code. The
// callback is taken by value because the sequence is suspended and resumed after CheckARSupport
// has returned.
Engine::Sequence SupportCheck(Callback<void(int)> onCallBack) {
    DebugHelper::Log("Checking for AR support...");
    auto op = ARSession::CheckAvailability();
    co_await UntilDone<Operation>(op);
    // AR goes off before the callback runs, so a callback that answers code 0 with EnableAR(true)
    // leaves it on.
    ARHelper::EnableAR(false);
    // Stays -1 for a state that the switch doesn't name, and then nothing is called back.
    int code = -1;
    switch (ARSession::state()) {
    case ARSessionState::Unsupported:
        DebugHelper::Log("Your device does not support AR.");
        code = 1;
        break;
    case ARSessionState::NeedsInstall:
        DebugHelper::Log("The software update failed, or you declined the update.");
        code = 2;
        break;
    case ARSessionState::Ready:
        DebugHelper::Log("Your device supports AR!");
        code = 0;
        break;
    default:
        break;
    }
    if (code >= 0 && onCallBack) onCallBack(code);
}

// Installs only from NeedsInstall; a session in another state reports 2 at once, without waiting.
Engine::Sequence InstallCheck(Callback<void(int)> onCallBack) {
    // Capturing by reference works across the co_await below, because the sequence's own copy of
    // onCallBack lives as long as the sequence.
    auto report = [&](const char* line, int code) {
        DebugHelper::Log(line);
        if (onCallBack) onCallBack(code);
    };
    if (ARSession::state() == ARSessionState::NeedsInstall) {
        DebugHelper::Log("Attempting install...");
        auto op = ARSession::Install();
        co_await UntilDone<Operation>(op);
        // The state is read again because the install changes it: still NeedsInstall means it
        // failed or was declined, Ready means it worked.
        if (ARSession::state() == ARSessionState::NeedsInstall)
            report("The software update failed, or you declined the update.", 1);
        else if (ARSession::state() == ARSessionState::Ready)
            report("Success! Starting AR session...", 0);
    } else {
        report("Error: ARSession does not require install.", 2);
    }
    ARHelper::EnableAR(false);
}

// The checks run on the application's root; without one (a tool, a scene of its own) on an
// object kept for them, never on the controller, which the checks switch off.
Ref<Component> Runner() {
    if (auto root = GameStart::Instance()) return root;
    static Ref<SceneObject> keeper;
    if (!keeper) {
        keeper = SceneObject::Create("ARHelper checks");
        // Keeps the object through scene changes, so that a check still waiting is not cut off by
        // one.
        keeper->KeepAcrossLoads();
    }
    return keeper->transform();
}

} // namespace

// ---- ARHelper

Ref<ArfoundationController> ARHelper::_ArfoundationController() {
    // Finds or loads the controller. A failed load leaves the shared reference empty, so the next
    // call tries again, and callers that can do without AR test for null instead of using Need.
    auto& c = Loaded();
    if (c) return c;
    c = nullptr;
    // The app's own template when it packs one, else the framework's.
    Ref<Object> made;
    if (Util::Resource::AssetInfoStorage::Instance()->FindAssetBundleInfo(ArPrefabName)) {
        made = Util::Resource::ResourceHelper::LoadGameObject(ArPrefabName, nullptr, false);
    } else if (auto stock = StockTemplates::Load(ArPrefabName)) {
        made = stock->Instantiate();
    } else {
        made = Util::Resource::ResourceHelper::LoadGameObject(ArPrefabName, nullptr, false); // reports it
    }
    Ref<SceneObject> root;
    // The loaded object may arrive as a scene object or as its transform; both lead to the same
    // root.
    if (auto o = Cast<SceneObject>(made))
        root = o;
    else if (auto t = Cast<Transform>(made))
        root = t->sceneObject();
    if (!root) return nullptr;
    c = root->GetComponent<ArfoundationController>();
    if (!c) return nullptr;
    // The UI draws over the AR picture.
    if (auto rps = RPS::RenderPipelineSettingManager::Instance())
        if (auto ui = rps->UICamera(); ui && c->_ARCameraManager)
            if (auto cam = c->_ARCameraManager->camera()) {
                auto& stack = cam->pipelineData().cameraStack;
                // The search first keeps the UI camera from being stacked, and so drawn, twice.
                if (std::find(stack.begin(), stack.end(), ui) == stack.end()) stack.push_back(ui);
            }
    return c;
}

// A missing controller or session throws here, in the caller, before the sequence starts; it never
// arrives as a callback code. The session is enabled first because the sequence queries it.
void ARHelper::CheckARSupport(Callback<void(int)> onCallBack) {
    auto& c = Need();
    Member(c._ARSession, "session").enabled(true);
    Runner()->StartSequence(SupportCheck(onCallBack));
}

void ARHelper::CheckARInstall(Callback<void(int)> onCallBack) {
    auto& c = Need();
    Member(c._ARSession, "session").enabled(true);
    Runner()->StartSequence(InstallCheck(onCallBack));
}

Ref<Transform> ARHelper::GetARCameraTrans() {
    return Member(Need()._ARCameraManager, "camera").transform();
}

// Switches the game's camera and the AR side in opposite directions. The controller is loaded even
// for switching off, so that call can throw too.
void ARHelper::EnableAR(bool bEnable) {
    auto& c = Need();
    if (auto rps = RPS::RenderPipelineSettingManager::Instance())
        if (auto cam = rps->managedCamera()) cam->enabled(!bEnable);
    // Deactivating the controller's object stops everything on it at once; the enabled flags of
    // its camera and session are left as they are.
    if (!bEnable) {
        c.sceneObject()->SetActive(false);
        return;
    }
    c.sceneObject()->SetActive(true);
    auto& camera = Member(c._ARCameraManager, "camera");
    camera.enabled(true);
    if (auto cam = camera.camera()) cam->enabled(true);
    Member(c._ARSession, "session").enabled(true);
}

// Starts detection afresh: planes and point clouds are switched on, the session is reset, and what
// was found before is destroyed.
void ARHelper::ResetAR() {
    EnableAR_Plane(true);
    auto& c = Need();
    Member(c._ARSession, "session").Reset();
    Member(c._ARPlaneManager, "plane manager").DestroyAll();
    Member(c._ARPointCloudManager, "point-cloud manager").DestroyAll();
}

void ARHelper::EnableAR_Plane(bool enable) {
    auto& c = Need();
    Member(c._ARPlaneManager, "plane manager").enabled(enable);
    Member(c._ARPointCloudManager, "point-cloud manager").enabled(enable);
}

// Acts on the planes and clouds that exist at the call. One found later, or whose tracking state
// changes later, needs another call.
void ARHelper::ShowAR_Plane(bool enable) {
    auto& c = Need();
    for (auto& p : Member(c._ARPlaneManager, "plane manager").trackables())
        p->sceneObject()->SetActive(enable && p->trackingState() == TrackingState::Tracking);
    for (auto& p : Member(c._ARPointCloudManager, "point-cloud manager").trackables())
        p->sceneObject()->SetActive(enable && p->trackingState() == TrackingState::Tracking);
}

bool ARHelper::IsHaveAR_Plane() {
    // Held in a local so that begin and end come from the same container.
    auto planes = Member(Need()._ARPlaneManager, "plane manager").trackables();
    return std::any_of(planes.begin(), planes.end(),
                       [](const Ref<ARPlane>& p) { return p->trackingState() == TrackingState::Tracking; });
}

// Recolours what exists at the call, as ShowAR_Plane does; trackables without a MeshRenderer are
// passed over.
void ARHelper::ChangeCurrentARPlaneMaterial(const std::string& materialName) {
    auto& c = Need();
    auto mat = Member(c._ResourceObserver, "resource observer").LoadMat(materialName);
    for (auto& p : Member(c._ARPlaneManager, "plane manager").trackables())
        if (auto r = p->sceneObject()->GetComponent<MeshRenderer>()) r->sharedMaterial(mat);
    for (auto& p : Member(c._ARPointCloudManager, "point-cloud manager").trackables())
        if (auto r = p->sceneObject()->GetComponent<MeshRenderer>()) r->sharedMaterial(mat);
}

// Assigns, so a new callback replaces the one before; there is one listener at a time.
// AddEvent_TrackImage works the same way.
void ARHelper::AddEvent_TouchPlane(Callback<void(Vector3, Quaternion)> onTouchPlane) {
    Member(Need()._PlaceOnPlane, "place-on-plane component").onTouchPlane = std::move(onTouchPlane);
}

void ARHelper::AddEvent_TrackImage(Callback<void(std::string, Vector3, Quaternion)> onTrackImage) {
    Member(Need()._ARTrackedImageManager, "tracked-image component").onTrackImage = std::move(onTrackImage);
}

// Aims at the camera's x and z but at the object's own height, which keeps it upright. With the
// camera at (2, 1.6, 3) and the object at height 0, it looks at (2, 0, 3).
void ARHelper::FaceCamera(Transform& t) {
    const Vector3 cam = GetARCameraTrans()->position();
    t.LookAt({cam.x, t.position().y, cam.z});
}

void ARHelper::LookAtCamera(const Ref<SceneObject>& go) {
    if (!go) throw ArgumentNullError("ARHelper.LookAtCamera: no object");
    FaceCamera(*go->transform());
}

// ---- PlaceOnPlane

void PlaceOnPlane::OnUpdate() {
    Touch t;
    if (!BeganOffUI(t)) return;
    // Looked up only once a touch has passed the test, so frames without one cost little. The
    // raycast manager must sit on this same object.
    auto raycaster = sceneObject()->GetComponent<ARRaycastManager>();
    if (!raycaster) return;
    std::vector<ARRaycastHit> hits;
    if (raycaster->Raycast(t.position, hits) && onTouchPlane)
        onTouchPlane(hits[0].position, hits[0].rotation);
}

// ---- ARTrackedImageRelay

void ARTrackedImageRelay::OnEnable() {
    manager_ = sceneObject()->GetComponent<ARTrackedImageManager>();
    if (!manager_) return;
    // Kept in a member because OnDisable must hand Remove the same handler that was added. The
    // handler tests its reference before calling into the relay.
    handler_ = [me = Ref<ARTrackedImageRelay>(this)](const std::vector<Ref<ARTrackedImage>>& added,
                                                     const std::vector<Ref<ARTrackedImage>>& updated,
                                                     const std::vector<Ref<ARTrackedImage>>&) {
        if (me) me->Changed(added, updated);
    };
    manager_->trackedImagesChanged.Add(handler_);
}

void ARTrackedImageRelay::OnDisable() {
    if (manager_) manager_->trackedImagesChanged.Remove(handler_);
    manager_ = nullptr;
}

void ARTrackedImageRelay::Changed(const std::vector<Ref<ARTrackedImage>>& added,
                                  const std::vector<Ref<ARTrackedImage>>& updated) {
    auto each = [&](const Ref<ARTrackedImage>& image) {
        if (!image) return;
        // Anything but None counts as seen, so limited tracking does too, unlike in ShowAR_Plane.
        const bool seen = image->trackingState() != TrackingState::None;
        // The template's visual for the image: a child named like it, shown where it is.
        if (auto visual = transform()->Find(image->referenceImageName())) {
            visual->sceneObject()->SetActive(seen);
            if (seen) {
                visual->position(image->transform()->position());
                visual->rotation(image->transform()->rotation());
            }
        }
        // Runs for updated images as well as added ones, so the callback can come many times for
        // one image. It needs no matching child.
        if (seen && onTrackImage)
            onTrackImage(image->referenceImageName(), image->transform()->position(),
                         image->transform()->rotation());
    };
    for (auto& i : added) each(i);
    for (auto& i : updated) each(i);
}

// ---- ARTouchListener and TouchOnCollider

void ARTouchListener::OnCreate() {
    // Points a canvas on this object at the AR camera. It asks for the controller without Need, so
    // a missing one leaves the canvas unchanged instead of throwing.
    if (auto canvas = sceneObject()->GetComponent<Canvas>())
        if (auto c = ARHelper::_ArfoundationController(); c && c->_ARCameraManager)
            canvas->worldCamera(c->_ARCameraManager->camera());
}

void ARTouchListener::OnUpdate() {
    if (!AutoLookCameraY) return;
    ARHelper::FaceCamera(*transform());
    if (AgainstY) {
        Vector3 e = transform()->eulerAngles();
        // FaceCamera has just set the heading anew, so the half turn doesn't add up over frames: a
        // heading of 30 becomes 210 each time. AgainstY has no effect without AutoLookCameraY.
        e.y += 180;
        transform()->eulerAngles(e);
    }
}

void TouchOnCollider::OnCreate() {
    m_camera = sceneObject()->GetComponent<Camera>();
}

// Casts a ray from the touched pixel through this object's camera. Only the collider that the
// raycast reports is asked, and the listener must be on that collider's own object, not on a
// parent.
void TouchOnCollider::OnUpdate() {
    Touch t;
    if (!m_camera || !BeganOffUI(t)) return;
    const Ray ray = m_camera->ScreenPointToRay({t.position.x, t.position.y, 0});
    RaycastHit hit;
    if (!Physics::Raycast(ray.origin, ray.direction, hit)) return;
    auto listener = hit.collider->sceneObject()->GetComponent<ARTouchListener>();
    if (!listener) return;
    if (listener->onTouchColliderEvent) listener->onTouchColliderEvent(hit.collider->transform(), hit.point);
    listener->onTouchColliderUnityEvent.Invoke();
}

/*
 * Offers static helpers that take plain numbers, names and references and apply them to
 * transforms, UI rectangles, materials and components, along with text replacement and a per-frame
 * callback list. Showing and hiding UI has two routes, one by layer or graphic and one through a
 * canvas group. The location request is the one helper that runs over several frames: it starts a
 * sequence that reports back once through a callback, as JSON text. Its running flag and the
 * reused lists are shared by all callers.
 */
#include "scripting/util/unity_util.h"

#include "core/app/game_start.h"
#include "engine/base/json.h"
#include "engine/platform/device.h"
#include "engine/scene/sequence.h"
#include "engine/ui/canvas.h"
#include "engine/virtual_camera/virtual_camera.h"
#include "render/material/mat_helper.h"
#include "scripting/util/util_host.h"
#include "ui/widgets/cg_fitter.h"

#include <chrono>

namespace Util {

using Engine::Ref;

namespace {

// Reused by SetUIActiveFast so that hiding and showing make no new lists.
std::vector<Ref<Engine::Canvas>>& s_tempCanvasCacheList() {
    // Allocated once and never destroyed, so no destructor runs on it at program exit. Callers
    // must clear it after use, or its references would keep the components alive.
    static auto& l = *new std::vector<Ref<Engine::Canvas>>();
    return l;
}
std::vector<Ref<Engine::MaskableGraphic>>& s_tempGraphics() {
    static auto& l = *new std::vector<Ref<Engine::MaskableGraphic>>();
    return l;
}

/// Components of type T on t's object and its active descendants, into out.
template <class T>
void Collect(Engine::Transform& t, std::vector<Ref<T>>& out) {
    // The starting object is not tested for being active; the caller has done that. An inactive
    // child is skipped together with everything below it, so its components keep their current
    // state.
    for (auto& c : t.sceneObject()->GetComponents<T>()) out.push_back(c);
    for (int i = 0; i < t.childCount(); ++i) {
        auto child = t.GetChild(i);
        if (child->sceneObject()->activeInHierarchy()) Collect(*child, out);
    }
}

// Set by LocationFix once location is known to be enabled, and cleared only by TryGetGPS with an
// unset callback. An answer, good or bad, does not clear it.
bool s_locationRunning = false;
Ref<Engine::SequenceRun>& s_locationRun() {
    static auto& r = *new Ref<Engine::SequenceRun>();
    return r;
}

// Wraps a failure message as {"content": ...}. Building it through the JSON type takes care of
// escaping. A successful answer has the key "locationInfo" instead, which is how a receiver can
// tell them apart.
std::string Content(const std::string& text) {
    Engine::Json j = Engine::Json::Object();
    j.Set("content", Engine::Json(text));
    return j.Dump();
}

// Answers exactly once on each path: location disabled, start timed out, no fix, or the position.
// The callback is taken by value so that the sequence owns it across its waits.
Engine::Sequence LocationFix(Engine::Callback<void(std::string)> answer) {
    // A copy, so the whole run works from the profile as it was at the start.
    const Engine::DeviceLocation where = Engine::DeviceProfile::Current().location;
    if (!where.enabled) {
        answer(Content("isEnabledByUser value is:False Please turn on the GPS"));
        co_return;
    }
    s_locationRunning = true;
    // The service starts in the profile's time; it is given 20 waits of a second.
    int waits = 0;
    // A start time of 2.5 takes three waits (2.5, 1.5, 0.5) and goes on, since 2.5 is not above 3.
    // A start time of 25 stops after 20 waits, and 25 > 20 then reports the timeout.
    for (double starting = where.startSeconds; starting > 0 && waits < 20; starting -= 1, ++waits)
        co_await Engine::Seconds(1);
    if (where.startSeconds > waits) {
        answer(Content("Init GPS service time out"));
        co_return;
    }
    if (!where.hasFix) {
        answer(Content("Unable to determine device location"));
        co_return;
    }
    Engine::Json info = Engine::Json::Object();
    info.Set("altitude", Engine::Json(where.altitude));
    info.Set("horizontalAccuracy", Engine::Json(where.horizontalAccuracy));
    info.Set("verticalAccuracy", Engine::Json(where.verticalAccuracy));
    info.Set("longitude", Engine::Json(where.longitude));
    info.Set("latitude", Engine::Json(where.latitude));
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    // Seconds with a fraction, read from the system clock when the answer is built, so after the
    // waits.
    info.Set("timestamp", Engine::Json(std::chrono::duration<double>(now).count()));
    Engine::Json j = Engine::Json::Object();
    j.Set("locationInfo", info);
    answer(j.Dump());
    co_await Engine::Seconds(100);
}

} // namespace

std::int32_t UnityUtil::UILayer() {
    return Engine::Layers::NameToLayer("UI");
}
std::int32_t UnityUtil::HiddenLayer() {
    return Engine::Layers::NameToLayer("Hidden");
}

void UnityUtil::SetUIActiveFast(Ref<Engine::SceneObject> go, bool value) {
    // Hiding an inactive object does nothing. Showing one only switches the object itself on, so
    // it stays invisible while a parent is inactive.
    if (!go->activeInHierarchy()) {
        if (value) go->SetActive(true);
        return;
    }
    // With a canvas on the object, visibility is a matter of layers: each active canvas below is
    // moved to the UI or Hidden layer and the objects stay active. Showing puts them all on the UI
    // layer, whatever layer they had before.
    if (go->GetComponent<Engine::Canvas>()) {
        auto& canvases = s_tempCanvasCacheList();
        Collect(*go->transform(), canvases);
        // A negative number is treated as a layer that does not exist, and the canvases then keep
        // the layer they have.
        const int layer = value ? UILayer() : HiddenLayer();
        for (auto& c : canvases)
            if (layer >= 0) c->sceneObject()->layer(layer);
        canvases.clear();
        return;
    }
    auto& graphics = s_tempGraphics();
    Collect(*go->transform(), graphics);
    // The engine's UI draws every enabled graphic, so hiding switches the graphics themselves.
    for (auto& g : graphics) {
        // Showing enables every graphic collected, including one that was disabled on its own
        // before the hide.
        g->enabled(value);
        g->SetMaterialDirty();
    }
    graphics.clear();
}

void UnityUtil::SetUIActiveSlow(Ref<Engine::SceneObject> go, bool value) {
    if (!go->activeInHierarchy()) {
        if (value) go->SetActive(true);
        return;
    }
    // The group is added on first use and stays on the object. Besides turning transparent, a
    // hidden group must stop blocking raycasts, or it would still catch input meant for what lies
    // behind it.
    auto group = GetOrAddComponent<Engine::CanvasGroup>(go);
    group->alpha(value ? 1.0f : 0.0f);
    group->blocksRaycasts(value);
}

void UnityUtil::SetPosition(Ref<Engine::Transform> t, float x, float y, float z) {
    t->position({x, y, z});
}
void UnityUtil::SetLocalPosition(Ref<Engine::Transform> t, float x, float y, float z) {
    t->localPosition({x, y, z});
}
void UnityUtil::SetOrthographicSize(Ref<Engine::Transform> t, float size) {
    // Only the object itself is searched, not its children; without a virtual camera there the
    // call throws rather than being ignored.
    auto rig = t->sceneObject()->GetComponent<Engine::VirtualCamera>();
    if (!rig)
        throw Engine::ArgumentError("SetOrthographicSize: '" + t->name() + "' carries no virtual camera");
    rig->m_Lens.OrthographicSize = size;
}
void UnityUtil::SetRotation(Ref<Engine::Transform> t, float x, float y, float z) {
    // The angles become a quaternion first, here and in SetLocalRotation; the two EulerAngles
    // setters hand them to the transform as they are.
    t->rotation(Engine::Quaternion::Euler({x, y, z}));
}
void UnityUtil::SetLocalRotation(Ref<Engine::Transform> t, float x, float y, float z) {
    t->localRotation(Engine::Quaternion::Euler({x, y, z}));
}
void UnityUtil::SetEulerAngles(Ref<Engine::Transform> t, float x, float y, float z) {
    t->eulerAngles({x, y, z});
}
void UnityUtil::SetLocalEulerAngles(Ref<Engine::Transform> t, float x, float y, float z) {
    t->localEulerAngles({x, y, z});
}
void UnityUtil::SetLocalScale(Ref<Engine::Transform> t, float x, float y, float z) {
    t->localScale({x, y, z});
}

void UnityUtil::SetOffsetMax(Ref<Engine::RectTransform> rt, float x, float y) {
    rt->offsetMax({x, y});
}
void UnityUtil::SetOffsetMin(Ref<Engine::RectTransform> rt, float x, float y) {
    rt->offsetMin({x, y});
}
void UnityUtil::SetAnchoredPosition(Ref<Engine::RectTransform> rt, float x, float y) {
    rt->anchoredPosition({x, y});
}
void UnityUtil::SetAnchorMax(Ref<Engine::RectTransform> rt, float x, float y) {
    rt->anchorMax({x, y});
}
void UnityUtil::SetAnchorMin(Ref<Engine::RectTransform> rt, float x, float y) {
    rt->anchorMin({x, y});
}
void UnityUtil::SetPivot(Ref<Engine::RectTransform> rt, float x, float y) {
    rt->pivot({x, y});
}
void UnityUtil::SetSizeDelta(Ref<Engine::RectTransform> rt, float x, float y) {
    rt->sizeDelta({x, y});
}
void UnityUtil::SetSizeWithCurrentAnchors(Ref<Engine::RectTransform> rt, std::int32_t type, float length) {
    // Only 1 means vertical; any other value means horizontal.
    rt->SetSizeWithCurrentAnchors(
        type == 1 ? Engine::RectTransform::Axis::Vertical : Engine::RectTransform::Axis::Horizontal, length);
}

void UnityUtil::SetColor(Ref<Engine::Graphic> graphic, float r, float g, float b, float a) {
    graphic->color(Engine::Color(r, g, b, a));
}

void UnityUtil::SetMatTexture(Ref<Engine::Renderer> renderer, const std::string& targetName,
                              Ref<Engine::Texture> imgTexture) {
    MatHelper::ChangeMatTexture(renderer, imgTexture, targetName, 0);
}
void UnityUtil::SetMatColor(Ref<Engine::Renderer> renderer, const std::string& targetName, float r, float g,
                            float b, float a) {
    renderer->material()->SetColor(targetName, Engine::Color(r, g, b, a));
}
void UnityUtil::SetMatTextureOffset(Ref<Engine::Renderer> renderer, const std::string& targetName, float x,
                                    float y) {
    renderer->material()->SetTextureOffset(targetName, {x, y});
}
void UnityUtil::SetMatTextureScale(Ref<Engine::Renderer> renderer, const std::string& targetName, float x,
                                   float y) {
    renderer->material()->SetTextureScale(targetName, {x, y});
}
Ref<Engine::AnimationState> UnityUtil::GetAnimationState(Ref<Engine::Animation> animation,
                                                         const std::string& name) {
    // A missing animation is reported as an argument error here, before it is dereferenced.
    if (!animation) throw Engine::ArgumentNullError("GetAnimationState: no animation");
    return animation->GetState(name);
}

void UnityUtil::SetMatFloat(Ref<Engine::Renderer> renderer, const std::string& targetName, float value) {
    MatHelper::ChangeFloatPropertyValue(renderer, targetName, value, 0);
}

void UnityUtil::CGFitterRefit(Ref<CGFitter> fitter, std::int32_t mode, float offsetX, float offsetY,
                              bool flip) {
    // Any mode other than 1 is passed on as 0, so Refit sees just these two values.
    fitter->Refit(mode == 1 ? 1 : 0, offsetX, offsetY, flip);
}

namespace {
/// index - 1, wrapping explicitly at the lowest integer.
std::int32_t FromOneBased(std::int32_t index) {
    // Callers count panels from 1 and the scroll view from 0: 1 becomes 0, and 0 becomes -1.
    // Subtracting as unsigned avoids signed overflow, so the lowest integer turns into 2147483647.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(index) - 1u);
}
} // namespace

void UnityUtil::AddSnappingPanel(Ref<SnappingScrollView> snap, Ref<Engine::SceneObject> obj,
                                 std::int32_t index) {
    snap->Add(std::move(obj), FromOneBased(index));
}

void UnityUtil::GoToSnappingPanel(Ref<SnappingScrollView> snap, std::int32_t index) {
    snap->GoToPanel(FromOneBased(index));
}

Ref<Engine::Component> UnityUtil::GetComponent(Ref<Engine::SceneObject> go,
                                               const Engine::Reflect::TypeInfo* type) {
    return go->GetComponent(type);
}
Ref<Engine::Component> UnityUtil::AddComponent(Ref<Engine::SceneObject> go,
                                               const Engine::Reflect::TypeInfo* type) {
    auto c = go->GetComponent(type);
    // An existing component of the type is returned instead of adding a second one, so repeated
    // calls give the same component.
    return c ? c : go->AddComponent(type);
}

Ref<Engine::Sprite> UnityUtil::Texture2DToSprite(Ref<Engine::Texture2D> texture) {
    // The rectangle spans the whole texture, so the texture must not be null: its size is read
    // here.
    return Engine::Sprite::Create(
        texture,
        Engine::Rect(0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())),
        Engine::Vector2(0, 0), 100);
}

std::string UnityUtil::Replace(const std::string& o, const std::string& a, const std::string& b) {
    // An empty search text would match at every position without moving forward, and the loop
    // below would never end.
    if (a.empty()) return o;
    std::string out;
    std::size_t from = 0;
    // Goes left to right without overlaps, and inserted text is not searched again. Replacing "aa"
    // by "b" in "aaa" matches at 0, goes on from 2, finds nothing more and gives "ba".
    for (std::size_t at; (at = o.find(a, from)) != std::string::npos; from = at + a.size()) {
        out.append(o, from, at - from);
        out += b;
    }
    // Adds what follows the last match, which is the whole input when nothing matched and nothing
    // when the match was at the end.
    out.append(o, from);
    return out;
}

void UnityUtil::TryGetGPS(Engine::Callback<void(std::string)> onCallBackAction) {
    // Passing no callback is the way to switch the running flag off; no sequence is started.
    if (!onCallBackAction) {
        s_locationRunning = false;
        return;
    }
    // The handle of the latest request replaces the one before it.
    s_locationRun() = Detail::SequenceHost()->StartSequence(LocationFix(std::move(onCallBackAction)));
}

bool UnityUtil::LocationRunning() {
    return s_locationRunning;
}

Ref<UpdaterManager> UpdaterManager::Instance() {
    static auto& instance = *new Ref<UpdaterManager>(Engine::MakeRef<UpdaterManager>());
    return instance;
}
void UpdaterManager::AddUpdater(Engine::Callback<void()> updater) {
    // Duplicates are kept: a callback added twice runs twice per update.
    m_updaters.push_back(std::move(updater));
}
void UpdaterManager::RemoveUpdater(Engine::Callback<void()> updater) {
    // Removes the first equal entry only, so a callback added twice needs two removals. An unknown
    // one is ignored.
    auto at = std::find(m_updaters.begin(), m_updaters.end(), updater);
    if (at != m_updaters.end()) m_updaters.erase(at);
}
void UpdaterManager::Update() {
    // Walks by index and reads the size again on each pass, so an updater appended during the walk
    // already runs in the same update. Unset entries are skipped.
    for (std::size_t i = 0; i < m_updaters.size(); ++i)
        if (m_updaters[i]) m_updaters[i]();
}

} // namespace Util

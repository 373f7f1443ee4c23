/*
 * Runs timeline clips that fly a volley of missiles along cubic curves, or leave fading copies of
 * a moving object behind. For a volley, OnBehaviourPlay plans the paths and creates the missiles,
 * and ProcessFrame then places each one from the clip time alone, whatever the earlier frames did.
 * For shadows, the track's mixer hands the bound object to the clips, and ProcessFrame creates the
 * copies one by one as their moments pass. Both behaviours keep a list of what they created and
 * destroy it when the clip is played again or its playable goes away.
 */
#include "effects/missiles/zw_missiles.h"

#include "engine/base/log.h"
#include "engine/graphics/material.h"
#include "engine/math/random.h"
#include "engine/scene/sequence.h"
#include "engine/tween/tween.h"

#include <algorithm>
#include <cmath>

namespace Yarlo::Game::Utils::Math {

using Engine::Vector3;

// The four weights sum to 1: t = 0 gives p0, t = 1 gives p3, and t = 0.5 weighs the points 0.125,
// 0.375, 0.375 and 0.125.
Vector3 ZWMathUtils::Bezier(Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3, float t) {
    const float u = 1 - t;
    return p0 * (u * u * u) + p1 * (3 * t * u * u) + p2 * (3 * t * t * u) + p3 * (t * t * t);
}

// The derivative of Bezier, gathered by control point and reduced to a direction. At t = 0 it
// points from p0 to p1, at t = 1 from p2 to p3.
Vector3 ZWMathUtils::BezierTangent(Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3, float t) {
    const float u = 1 - t;
    const Vector3 d = p0 * (-3 * u * u) + p1 * (3 * (u * u - 2 * t * u)) + p2 * (3 * (2 * t * u - t * t)) +
                      p3 * (3 * t * t);
    return d.normalized();
}

} // namespace Yarlo::Game::Utils::Math

namespace Yarlo::Game::Render::Object {

using Engine::Ref;
using Utils::Math::ZWMathUtils;

namespace {

/// A scene reference as a transform: the object's, or a component's object's.
Ref<Engine::Transform> AsTransform(const Ref<Engine::Object>& o) {
    if (auto t = Engine::Cast<Engine::Transform>(o)) return t;
    if (auto s = Engine::Cast<Engine::SceneObject>(o)) return s->transform();
    if (auto c = Engine::Cast<Engine::Component>(o)) return c->transform();
    return nullptr;
}

} // namespace

// ---- a missile ----

void ZWMissle::Initial() {
    // Only the first child is shown and hidden, so the missile's own object stays active. Without
    // a child, Show does nothing.
    _content = transform()->childCount() > 0 ? transform()->GetChild(0)->sceneObject() : nullptr;
    Recovery();
}

void ZWMissle::Recovery() {
    Show(false);
    _progress = -data.delay;
}

void ZWMissle::Show(bool on) {
    if (_content && _content->activeSelf() != on) _content->SetActive(on);
}

void ZWMissle::SetPos(float time, float flightTime) {
    // Launches that fill the clip leave no flight time: such missiles never show.
    if (!(flightTime > 0)) {
        _progress = 0;
        Show(false);
        return;
    }
    // A delay of 0.5 and a flight time of 2 put the missile halfway, at 0.5, when the clip time is
    // 1.5.
    _progress = (time - data.delay) / flightTime;
    // Also hidden when the progress is no number (a time that is none).
    if (!(_progress > 0 && _progress < 1)) {
        Show(false);
        return;
    }
    // Visibility goes by the raw progress, so an ease that leaves 0..1 does not hide the missile;
    // it only moves it beyond the ends of the curve.
    const float s = data.ease.Evaluate(_progress);
    Show(true);
    auto t = transform();
    t->position(ZWMathUtils::Bezier(data.p0, data.p1, data.p2, data.p3, s));
    const auto tangent = ZWMathUtils::BezierTangent(data.p0, data.p1, data.p2, data.p3, s);
    // A zero tangent gives no direction to look along, so the missile keeps its last rotation.
    if (tangent.sqrMagnitude() > 0) t->rotation(Engine::Quaternion::LookRotation(tangent));
}

// ---- a volley ----

Ref<Engine::PlayableBehaviour> ZWMultiMisslesAsset::CreateBehaviour(const Ref<Engine::PlayableDirector>& d) {
    auto start = AsTransform(startTransform.Resolve(d));
    auto end = AsTransform(endTransform.Resolve(d));
    if (!start || !end || !misslePrefab) {
        Engine::Log::Error("CreatePlayable and parameters null");
        return nullptr;
    }
    auto b = Engine::MakeRef<ZWMultiMisslesPlayable>();
    b->startTransform = start;
    b->endTransform = end;
    b->misslePrefab = misslePrefab;
    b->missleCount = missleCount;
    b->interval = interval;
    b->offsetSize = offsetSize;
    b->ease = ease;
    b->seed = seed;
    return b;
}

void ZWMultiMisslesPlayable::DestroyMissles() {
    // The list is emptied before the first object is destroyed, so code that runs during
    // destruction finds no dying missiles in it.
    auto all = std::move(_missles);
    _missles.clear();
    for (auto& m : all)
        if (m) Engine::SceneObject::DestroyImmediate(m->sceneObject());
}

void ZWMultiMisslesPlayable::OnPlayableDestroy(const Ref<Engine::Playable>&) {
    DestroyMissles();
}

void ZWMultiMisslesPlayable::OnBehaviourPlay(const Ref<Engine::Playable>&, const Engine::FrameData&) {
    if (!startTransform || !endTransform || endTransform->childCount() == 0 || !misslePrefab) return;
    DestroyMissles();
    _ends.clear();
    // The landing points are the direct children of endTransform. PlanVolley picks one for each
    // missile, which is why at least one child is required above.
    for (int i = 0; i < endTransform->childCount(); ++i) _ends.push_back(endTransform->GetChild(i));
    PlanVolley();
    for (auto& record : _missleDatas) {
        auto o = misslePrefab->Instantiate(_ends[record.extIndex]);
        auto m = o->AddComponent<ZWMissle>();
        // Must come before Initial, whose Recovery reads the delay from this record.
        m->data = record;
        m->Initial();
        _missles.push_back(m);
    }
}

// Needs _ends filled first. Besides writing the records it turns the start and the chosen landing
// points in the scene, and they stay turned.
void ZWMultiMisslesPlayable::PlanVolley() {
    // The shared generator, seeded: the same seed gives the same volley. The draws keep this order.
    Engine::Random::InitState(seed);
    _missleDatas.clear();
    const int ends = static_cast<int>(_ends.size());
    for (int i = 0; i < missleCount; ++i) {
        const int e = Engine::Random::Range(0, ends);
        const Engine::Vector3 u = Engine::Random::insideUnitSphere() * offsetSize.x;
        const Engine::Vector3 v = Engine::Random::insideUnitSphere();
        const auto& end = _ends[e];
        // The two ends face each other before the control points are computed, because
        // TransformPoint works in their local space: positive z then leads from each end towards
        // the other. This is repeated for each missile, since the next one may have another
        // landing point.
        startTransform->LookAt(end->position());
        end->LookAt(startTransform->position());
        ZWMissleData d;
        d.p0 = startTransform->position();
        d.p3 = end->position();
        // The absolute z keeps this point on the target's side of the start. All three axes of u
        // already carry offsetSize.x.
        d.p1 = startTransform->TransformPoint({u.x, u.y, std::abs(u.z)});
        // Here offsetSize.y stretches the depth alone: v = (0.3, 0.2, -0.5) with offsetSize.y = 6
        // gives the local point (0.3, 0.2, 3).
        d.p2 = end->TransformPoint({v.x, v.y, offsetSize.y * std::abs(v.z)});
        d.delay = interval * static_cast<float>(i);
        d.ease = ease;
        d.extIndex = e;
        _missleDatas.push_back(std::move(d));
    }
}

// All missiles share one flight time, the clip's duration less the last launch delay. A clip of 3
// seconds with 5 missiles at an interval of 0.25 leaves 2 seconds: the last one starts at 1 and
// lands at 3.
void ZWMultiMisslesPlayable::ProcessFrame(const Ref<Engine::Playable>& playable, const Engine::FrameData&,
                                          const Ref<Engine::Object>&) {
    if (_missles.empty()) return;
    // The last missile lands as the clip ends.
    const float flightTime = static_cast<float>(playable->duration()) -
                             interval * static_cast<float>(static_cast<int>(_missles.size()) - 1);
    const float time = static_cast<float>(playable->time());
    for (auto& m : _missles)
        if (m) m->SetPos(time, flightTime);
}

// ---- a shadow ----

namespace {

// Searches depth first, an object before its children. An inactive object ends the search of its
// branch, while one with a disabled renderer still has its children searched.
Ref<Engine::MeshRenderer> FirstActiveMeshRenderer(const Ref<Engine::Transform>& t) {
    auto o = t->sceneObject();
    if (!o->activeInHierarchy()) return nullptr;
    if (auto r = o->GetComponent<Engine::MeshRenderer>(); r && r->enabled()) return r;
    for (int i = 0; i < t->childCount(); ++i)
        if (auto r = FirstActiveMeshRenderer(t->GetChild(i))) return r;
    return nullptr;
}

} // namespace

// Copies the mesh, materials and placement of one renderer as they are now; the shadow does not
// follow the source afterwards. When no renderer is found the object stays without a copy but is
// still destroyed after its life.
void ZWMotionShadow::CreateShadow(Ref<Engine::SceneObject> source, float life, float alpha) {
    // A negative, infinite or NaN life becomes 0, so both the fade and the wait get a usable time.
    life = std::isfinite(life) ? std::max(life, 0.0f) : 0.0f;
    originalGo = source;
    lifeTime = life;
    initialAlpha = alpha;
    auto from = source ? FirstActiveMeshRenderer(source->transform()) : nullptr;
    if (from) {
        auto self = sceneObject();
        auto filter = self->GetComponent<Engine::MeshFilter>();
        if (!filter) filter = self->AddComponent<Engine::MeshFilter>();
        if (auto sourceFilter = from->GetComponent<Engine::MeshFilter>())
            filter->sharedMesh(sourceFilter->sharedMesh());
        auto renderer = self->GetComponent<Engine::MeshRenderer>();
        if (!renderer) renderer = self->AddComponent<Engine::MeshRenderer>();
        // The fade writes to the materials, so each shadow needs its own copies; the source's
        // shared ones would fade with it otherwise. Empty slots are kept so that the others stay
        // at their index.
        std::vector<Ref<Engine::Material>> copies;
        for (auto& m : from->sharedMaterials())
            copies.push_back(m ? Engine::MakeRef<Engine::Material>(*m) : nullptr);
        renderer->sharedMaterials(copies);
        renderer->sortingLayerID(from->sortingLayerID());
        renderer->sortingOrder(from->sortingOrder());
        auto t = transform();
        auto ft = from->transform();
        t->SetPositionAndRotation(ft->position(), ft->rotation());
        t->localScale(ft->localScale());
        for (auto& m : copies) {
            if (!m) continue;
            // Fades from the material's present colour to white with alpha 0. The lambdas capture
            // the reference by value because they run long after this loop has ended.
            Engine::DOTween::ToColor([m] { return m->GetColor("_Color"); },
                                     [m](Engine::Color c) { m->SetColor("_Color", c); },
                                     Engine::Color(1, 1, 1, 0), life)
                ->SetEase(Engine::Ease::Linear)
                ->SetTarget(m);
        }
    }
    StartSequence(DestroyLater(sceneObject(), life));
}

// Parameters are taken by value because the coroutine outlives the call that started it. The
// object is tested after the wait, as DestroyShadows may have removed it meanwhile.
Engine::Sequence ZWMotionShadow::DestroyLater(Ref<Engine::SceneObject> self, float seconds) {
    co_await Engine::Seconds(seconds);
    if (self) Engine::SceneObject::Destroy(self);
}

} // namespace Yarlo::Game::Render::Object

namespace Yarlo::Game::Render::Timeline {

using Engine::Ref;
using Object::ZWMotionShadow;

namespace {

/// Hands the track's bound object to its clips before they step.
class MotionShadowMixer final : public Engine::PlayableBehaviour {
public:
    explicit MotionShadowMixer(Ref<Engine::TrackAsset> track)
        : track_(std::move(track)) {}
    // Reads the binding anew each frame, so a changed binding reaches the clips. It may be a scene
    // object or a component, which stands for its object.
    void PrepareFrame(const Ref<Engine::Playable>& playable, const Engine::FrameData&) override {
        auto director = playable->director();
        if (!director) return;
        auto bound = director->GetGenericBinding(track_);
        Ref<Engine::SceneObject> go = Engine::Cast<Engine::SceneObject>(bound);
        if (!go)
            if (auto c = Engine::Cast<Engine::Component>(bound)) go = c->sceneObject();
        for (int i = 0; i < playable->inputCount(); ++i)
            if (auto clip = Engine::Cast<ZWMotionShadowPlayable>(playable->GetInput(i)->behaviour()))
                clip->Bind(go);
    }

private:
    Ref<Engine::TrackAsset> track_;
};

} // namespace

Ref<Engine::PlayableBehaviour> ZWMotionShadowTrack::CreateTrackMixer(const Ref<Engine::PlayableDirector>&) {
    return Engine::MakeRef<MotionShadowMixer>(Ref<Engine::TrackAsset>(this));
}

Ref<Engine::PlayableBehaviour> ZWMotionShadowAsset::CreateBehaviour(const Ref<Engine::PlayableDirector>& d) {
    auto b = Engine::MakeRef<ZWMotionShadowPlayable>();
    b->timelineRoot = d ? d->transform() : nullptr;
    b->shadowCount = shadowCount;
    b->intervalEase = intervalEase;
    b->shadowDuration = shadowDuration;
    b->initialAlpha = initialAlpha;
    return b;
}

void ZWMotionShadowPlayable::DestroyShadows() {
    auto all = std::move(_shadowsGos);
    _shadowsGos.clear();
    for (auto& s : all)
        if (s) Engine::SceneObject::DestroyImmediate(s);
}

std::vector<Ref<Engine::SceneObject>> ZWMotionShadowPlayable::shadows() const {
    std::vector<Ref<Engine::SceneObject>> out;
    // A shadow whose life has ended destroys itself without leaving the list, so entries have to
    // be tested.
    for (auto& s : _shadowsGos)
        if (s) out.push_back(s);
    return out;
}

void ZWMotionShadowPlayable::OnPlayableDestroy(const Ref<Engine::Playable>&) {
    DestroyShadows();
}

void ZWMotionShadowPlayable::OnBehaviourPlay(const Ref<Engine::Playable>&, const Engine::FrameData&) {
    // Starts the count again, so a replayed clip creates its shadows from the first one.
    _curIndex = 0;
    DestroyShadows();
}

void ZWMotionShadowPlayable::ProcessFrame(const Ref<Engine::Playable>& playable, const Engine::FrameData&,
                                          const Ref<Engine::Object>&) {
    if (!_originalGo) return;
    if (shadowCount <= 0 || _curIndex > shadowCount - 1) return;
    // A single shadow is made at once; the division by shadowCount - 1 below would be by zero.
    if (shadowCount == 1) {
        MakeShadow(_curIndex++);
        return;
    }
    // Spreads the shadows over the clip, the last one 0.01 before its end so that a frame can
    // still reach it. With a duration of 2.01, 5 shadows and an ease that returns its input, the
    // moments are 0, 0.5, 1, 1.5 and 2. One frame makes at most one shadow, so after a long frame
    // the late ones follow in the next frames.
    const float at =
        (static_cast<float>(playable->duration()) - 0.01f) *
        intervalEase.Evaluate(static_cast<float>(_curIndex) / static_cast<float>(shadowCount - 1));
    if (static_cast<float>(playable->time()) >= at) MakeShadow(_curIndex++);
}

void ZWMotionShadowPlayable::MakeShadow(int k) {
    auto o = Engine::SceneObject::Create("shadow " + std::to_string(k));
    // Parented before CreateShadow, which then sets the position, rotation and local scale under
    // this parent.
    if (timelineRoot) o->transform()->SetParent(timelineRoot, true);
    o->AddComponent<ZWMotionShadow>()->CreateShadow(_originalGo, shadowDuration, initialAlpha);
    _shadowsGos.push_back(o);
}

} // namespace Yarlo::Game::Render::Timeline

/*
 * Collects the effect's parts into lists at wake-up and then drives them together. Gather fills
 * parallel lists, parts beside their authored order remainders, and SetSortingOrder pairs them by
 * index. Play, SetTimeEndType, OnEnable and OnStart lead to RestartTimer, which measures the
 * effect with GetCurEffectLength and replaces the tween in _curTween; its completion raises
 * OnFinishPlayEvent. Clipping is a separate path: SetClip2 asks the script host for a shader,
 * ApplyClip writes the bounds into cached materials once the answer comes, and OnUpdate refreshes
 * them.
 */
#include "effects/templates/zw_unity_effect_controller.h"

#include "engine/base/error.h"
#include "engine/base/log.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/shader.h"
#include "engine/math/random.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/rect_transform.h"
#include "hub/script_host/zw_puerts_manager.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Yarlo {

using Engine::Ref;

namespace {

constexpr const char* kSpriteShaderPath = "Shaders/Sprites-Default.shader";

/// The signed remainder: 250 gives 50, -250 gives -50.
int Remainder(int order) {
    return order % 200;
}

/// Components of type T under root (inactive included), walking only objects whose own active
/// flag is set below root: the root itself may be switched off while it gathers its parts.
template <class T>
Ref<T> FirstBySelfActive(const Ref<Engine::Transform>& t, bool isRoot) {
    if (!t) return nullptr;
    auto o = t->sceneObject();
    if (!isRoot && !o->activeSelf()) return nullptr;
    // Depth first: a node's own component wins over its children's, and an earlier child's whole
    // subtree over a later child.
    if (auto c = o->GetComponent<T>()) return c;
    for (int i = 0; i < t->childCount(); ++i)
        if (auto c = FirstBySelfActive<T>(t->GetChild(i), false)) return c;
    return nullptr;
}

/// A base order plus a remainder, kept inside the int range at its ends.
int Offset(int base, int remainder) {
    // Summed in 64 bits because int overflow is undefined: 2147483600 + 150 becomes 2147483647 and
    // does not wrap to a negative order.
    const long long sum = static_cast<long long>(base) + remainder;
    return static_cast<int>(
        std::clamp<long long>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// A canvas can turn up among the renderers here, so it is filtered out; otherwise it would be
// sorted both as a renderer and as a canvas. Null gives false.
bool IsPlainRenderer(const Ref<Engine::Renderer>& r) {
    return r && !Engine::Cast<Engine::Canvas>(r);
}

} // namespace

// ---- ZWUnityEffectController: gathering ----

void ZWUnityEffectController::OnCreate() {
    Gather();
}

// Runs with the object switched off, and sets _gathered before switching it on again, so an
// OnEnable raised by that finds complete lists and may start the timer.
void ZWUnityEffectController::Gather() {
    auto self = sceneObject();
    self->SetActive(false);
    _transform = transform();

    for (auto& canvas : self->GetComponentsInChildren<Engine::Canvas>(true)) {
        auto o = canvas->sceneObject();
        bool hasRenderer = false;
        for (auto& r : o->GetComponents<Engine::Renderer>()) hasRenderer = hasRenderer || IsPlainRenderer(r);
        // A canvas sharing its object with a particle system is listed in _particles_canvas below;
        // one beside a plain renderer is left out of the canvas lists.
        if (o->GetComponent<Engine::ParticleSystem>() || hasRenderer) continue;
        _otherCanvas.push_back(canvas);
        _oC_originalOrder.push_back(Remainder(canvas->sortingOrder()));
    }

    for (auto& r : self->GetComponentsInChildren<Engine::Renderer>(true)) {
        if (!IsPlainRenderer(r)) continue;
        _renderers.push_back(r);
        _renders_originalOrder.push_back(Remainder(r->sortingOrder()));
    }

    particleSystems = self->GetComponentsInChildren<Engine::ParticleSystem>(true);
    for (auto& ps : particleSystems) {
        auto o = ps->sceneObject();
        // Read before UIParticleSystem is added, since that brings a canvas of its own. An
        // authored canvas at 205 keeps remainder 5; a newly made one has no authored order and
        // counts as 0.
        const bool hadCanvas = static_cast<bool>(o->GetComponent<Engine::Canvas>());
        auto ui = o->GetComponent<UIParticleSystem>();
        if (!ui) ui = o->AddComponent<UIParticleSystem>();
        _particles.push_back(ui);
        auto canvas = o->GetComponent<Engine::Canvas>();
        // Stored even when null, so that index i still matches _particleSys_originalOrder.
        _particles_canvas.push_back(canvas);
        _particleSys_originalOrder.push_back(hadCanvas && canvas ? Remainder(canvas->sortingOrder()) : 0);
    }

    // A camera inside the effect draws its particles itself, not through the UI.
    for (auto& cam : self->GetComponentsInChildren<Engine::Camera>(true))
        for (auto& ps : cam->sceneObject()->GetComponentsInChildren<Engine::ParticleSystem>(true)) {
            // Undoes the UI drawing set up by the loop above, so this pass has to come after it.
            if (auto ui = ps->GetComponent<UIParticleSystem>()) ui->enabled(false);
            if (auto r = ps->GetComponent<Engine::ParticleSystemRenderer>()) r->enabled(true);
        }

    // The root is switched off at this point, so activity in the hierarchy would rule out every
    // child; the search goes by each object's own flag.
    _animator = FirstBySelfActive<Engine::Animator>(_transform, true);
    _gathered = true;
    self->SetActive(true);
    // With no stored layer the parts keep their authored layers and orders until a sorting call is
    // made.
    if (!_sortingLayer.empty()) SetSortingOrder(_sortingOrder, _sortingLayer);
}

// ---- sorting, speed, colour ----

void ZWUnityEffectController::SetSortingOrder(int order, std::string layerName) {
    _sortingLayer = std::move(layerName);
    // Orders are computed from the stored remainders, not from the current values, so repeated
    // calls do not add up: authored 430 gives 1030 for base 1000, and 430 again for a later base
    // 400. Null entries are skipped, not erased, to keep the indexes paired.
    for (std::size_t i = 0; i < _renderers.size(); ++i) {
        if (!_renderers[i]) continue;
        _renderers[i]->sortingLayerName(_sortingLayer);
        _renderers[i]->sortingOrder(Offset(order, _renders_originalOrder[i]));
    }
    for (std::size_t i = 0; i < _particles_canvas.size(); ++i) {
        auto& canvas = _particles_canvas[i];
        if (!canvas) continue;
        canvas->overrideSorting(true);
        canvas->sortingLayerName(_sortingLayer);
        canvas->sortingOrder(Offset(order, _particleSys_originalOrder[i]));
    }
    for (std::size_t i = 0; i < _otherCanvas.size(); ++i) {
        auto& canvas = _otherCanvas[i];
        if (!canvas) continue;
        canvas->overrideSorting(true);
        canvas->sortingLayerName(_sortingLayer);
        canvas->sortingOrder(Offset(order, _oC_originalOrder[i]));
    }
    _sortingOrder = order;
}

bool ZWUnityEffectController::OwnObjectActive(const Ref<Engine::ParticleSystem>& ps) {
    return ps && ps->sceneObject()->activeInHierarchy();
}

// The stored speed is what GetCurEffectLength divides by the next time the timer starts.
void ZWUnityEffectController::SetSpeed(float newSpeed) {
    _playSpeed = newSpeed;
    ApplySpeed(newSpeed);
}

void ZWUnityEffectController::ApplySpeed(float speed) {
    if (_animator) _animator->speed(speed);
    // A speed that is no number would stall the particles' clocks: they keep theirs.
    if (!std::isfinite(speed)) return;
    // A system that is inactive now keeps its old speed until a later call finds it active.
    for (auto& ps : particleSystems)
        if (OwnObjectActive(ps)) ps->simulationSpeed = speed;
}

void ZWUnityEffectController::SetParticleColor(Engine::Color color) {
    for (auto& ps : particleSystems)
        if (ps) ps->mainStartColor(color);
}

void ZWUnityEffectController::SetTimeEndType(std::string type) {
    _timeEndType = std::move(type);
    RestartTimer();
}

// ---- playing ----

void ZWUnityEffectController::Play(std::string animName, FinishAction finishPlayEvent, float waitCallbackTime,
                                   float speed) {
    // Leaves before anything is changed: the previous finish callback and a running timer stay as
    // they were.
    if (!sceneObject()->activeInHierarchy()) return;
    OnFinishPlayEvent.Clear();
    if (finishPlayEvent) OnFinishPlayEvent.Add(std::move(finishPlayEvent));
    // Without a name _curPlayedAnimName keeps the last one played, and the timer goes on measuring
    // that clip.
    if (_animator && !animName.empty()) {
        _animator->Play(animName, 0, 0);
        _animator->Update(0);
        _curPlayedAnimName = animName;
    }
    // The waiting time, the play speed and the animator's speed must all be set before
    // RestartTimer, which reads them to find the length.
    _waitCallbackTime = waitCallbackTime;
    PlayParticle();
    _playSpeed = speed;
    ApplySpeed(speed);
    RestartTimer();
}

void ZWUnityEffectController::PlayParticle() {
    for (auto& ps : particleSystems)
        if (ps) ps->Play();
}

void ZWUnityEffectController::Stop(FinishAction finishStopCb) {
    Ref<ZWUnityEffectController> self(this);
    if (judgeIsPlaying() && OnFinishPlayEvent.Count() > 0) {
        OnFinishPlayEvent.Invoke(self);
        // The end timer is still running; with the event cleared it finds nothing to call, so the
        // same finish is not reported twice.
        OnFinishPlayEvent.Clear();
    }
    if (finishStopCb) finishStopCb(self);
}

// "Particle" does not leave the animator out here, as it does in GetCurEffectLength.
bool ZWUnityEffectController::judgeIsPlaying() {
    if (_gathered && _timeEndType != "Anim")
        for (auto& ps : particleSystems)
            if (OwnObjectActive(ps) && ps->isPlaying()) return true;
    return JudgeIfAnimatorIsPlaying();
}

bool ZWUnityEffectController::JudgeIfAnimatorIsPlaying() {
    if (!_animator) return false;
    // Normalised time keeps growing past 1 when a state loops, so a looping state counts as
    // playing during its first cycle: 0.4 is playing, 1.3 is not.
    return _animator->GetCurrentAnimatorStateInfo(0).normalizedTime < 1;
}

void ZWUnityEffectController::RandomPlayAnimator(float targetTime) {
    if (!_animator || !std::isfinite(targetTime)) return;
    if (targetTime == 0) {
        auto current = _animator->GetCurrentClip(0);
        if (!current) throw Engine::OutOfRangeError("the animator has no current clip");
        float length = 0;
        // The length comes from the controller's clip of the same name. A 3-second clip at speed 1
        // gives a step between 0 and 3; with no match the length stays 0 and the animator does not
        // move on.
        if (auto controller = _animator->runtimeAnimatorController())
            for (auto& clip : controller->animationClips())
                if (clip && clip->name() == current->name()) {
                    length = clip->Duration() / _animator->speed();
                    break;
                }
        targetTime = Engine::Random::Range(0.0f, length);
    }
    _animator->Update(targetTime);
}

// ---- the end timer ----

float ZWUnityEffectController::GetCurEffectLength(const std::string& name) {
    // Avoids a division by zero; with no early break the timer then lasts just _waitCallbackTime.
    if (_playSpeed == 0) return 0;
    float anim = 0;
    auto controller = _animator ? _animator->runtimeAnimatorController() : nullptr;
    if (controller) {
        const float speed = _animator->speed();
        for (auto& clip : controller->animationClips()) {
            if (!clip) continue;
            // No name adds up all clips: 1 s and 2 s at speed 1 give 3. A name takes the first
            // clip called that, and counts 0 if there is none, so a state is measured only when
            // its clip bears the same name.
            if (name.empty()) {
                anim += clip->Duration() / speed;
            } else if (clip->name() == name) {
                anim = clip->Duration() / speed;
                break;
            }
        }
    }
    float particle = 0;
    // The longest duration counts; start delays and particle lifetimes do not enter.
    for (auto& ps : particleSystems)
        if (OwnObjectActive(ps)) particle = std::max(particle, ps->duration);
    if (_timeEndType == "Anim") return anim / _playSpeed;
    if (_timeEndType == "Particle") return particle / _playSpeed;
    return std::max(anim, particle) / _playSpeed;
}

void ZWUnityEffectController::RestartTimer() {
    // The early break comes off first and the waiting time is a floor after it: 3 s less 0.5 gives
    // 2.5, but a wait of 4 makes it 4.
    float length = GetCurEffectLength(_curPlayedAnimName) - _earlyBreakTime;
    if (length < _waitCallbackTime) length = _waitCallbackTime;
    // Values that scripts set may make it no number or endless: the timer runs at most ~30 years.
    length = std::isnan(length) ? 0.0f : std::clamp(length, 0.0f, 1e9f);
    // Without this the earlier tween would live on and call the finish callback as well.
    KillTimer();
    Ref<ZWUnityEffectController> self(this);
    // The tween needs a value to move, though nothing else reads it. The two lambdas share its
    // ownership, so it outlives this function.
    auto value = std::make_shared<float>(0.0f);
    // A length of 0 or less finishes on the next frame.
    _curTween =
        Engine::DOTween::To([value] { return *value; }, [value](float v) { *value = v; }, length, length)
            ->SetEase(Engine::Ease::Linear)
            ->OnComplete([self] {
                if (!self) return;
                // Dropped before the callback runs: a callback that calls Play starts a new timer,
                // which a later KillTimer would remove.
                self->KillTimer();
                if (self->OnFinishPlayEvent.Count() > 0) self->OnFinishPlayEvent.Invoke(self);
                // The waiting time serves one run; timers started later by OnEnable go by the
                // effect's length alone.
                self->_waitCallbackTime = 0;
            });
}

void ZWUnityEffectController::KillTimer() {
    // The member is emptied before Kill, so a call that comes back in here meanwhile finds no
    // tween.
    auto tween = std::move(_curTween);
    _curTween = nullptr;
    if (tween && tween->IsActive()) tween->Kill();
}

void ZWUnityEffectController::OnEnable() {
    if (_gathered && sceneObject()->activeInHierarchy()) RestartTimer();
}
// Replaces a timer already begun by OnEnable or Play; the count starts again from the same stored
// name, wait and speed.
void ZWUnityEffectController::OnStart() {
    RestartTimer();
}
// Drops the timer without calling the finish callback, which stays registered for the next
// enabling.
void ZWUnityEffectController::OnDisable() {
    KillTimer();
}
void ZWUnityEffectController::OnDestroy() {
    KillTimer();
}

// ---- clipping ----

void ZWUnityEffectController::SetClip2(Ref<Engine::Transform> region, float circleClipR,
                                       bool needReloadShader) {
    auto host = ZWPuertsManager::inst();
    if (!host) {
        Engine::Log::Error("SetClip2: the script host is not running");
        return;
    }
    Ref<ZWUnityEffectController> self(this);
    host->ResourceLoadAsync()(kSpriteShaderPath, self,
                              [self, region, circleClipR, needReloadShader](Ref<Engine::Object> loaded) {
                                  // A late answer, after the effect or its region has gone, does nothing.
                                  if (!self || !region) return;
                                  self->ApplyClip(loaded, region, circleClipR, needReloadShader);
                              });
}

void ZWUnityEffectController::ApplyClip(const Ref<Engine::Object>& loaded,
                                        const Ref<Engine::Transform>& region, float circleClipR,
                                        bool needReloadShader) {
    auto rect = Engine::Cast<Engine::RectTransform>(region);
    if (!rect)
        throw Engine::ArgumentError("SetClip2: the clip region " + region->name() + " is not a rectangle");
    // Collected at the first clipping and reused, so a material given to a renderer afterwards is
    // not clipped.
    if (_materials.empty())
        for (auto& r : _renderers)
            if (r) _materials.push_back(r->material());
    Engine::Vector3 corners[4];
    rect->GetWorldCorners(corners);
    _lastClipTrans = region;
    // A failed load keeps each material's own shader: it still gets the clip values.
    auto shader = Engine::Cast<Engine::Shader>(loaded);
    for (auto& m : _materials) {
        if (!m) continue;
        // The shader is changed before the values are set, so they are written to the material as
        // it will be drawn. The prefix test also accepts names with a suffix.
        if (needReloadShader && shader && m->name().starts_with("Sprites-Default")) m->shader(shader);
        // Corners 0 and 2 are opposite ones, giving the lower and upper bounds: (-3, -2) and (3,
        // 2) clip x to -3..3 and y to -2..2.
        m->SetFloat("_MinX", corners[0].x);
        m->SetFloat("_MinY", corners[0].y);
        m->SetFloat("_MaxX", corners[2].x);
        m->SetFloat("_MaxY", corners[2].y);
        if (circleClipR > 0) {
            m->EnableKeyword("CIRCLE");
            m->SetFloat("_R", circleClipR);
        }
    }
    // Switched on here and not off again: a later call with radius 0 changes the rectangle and
    // leaves the circle in force.
    if (circleClipR > 0) _needCircleClip = true;
}

void ZWUnityEffectController::OnUpdate() {
    if (_needCircleClip) {
        const auto at = _transform->position();
        for (auto& m : _materials) {
            if (!m) continue;
            m->SetFloat("_CenterX", at.x);
            m->SetFloat("_CenterY", at.y);
        }
    }
    // Radius 0 refreshes the rectangle without touching the circle, and false keeps the materials'
    // shaders. Each refresh goes through the script host's loader again.
    if (_needUpdateTransformClip && _lastClipTrans) SetClip2(_lastClipTrans, 0, false);
}

void ZWUnityEffectController::Clean(Ref<Engine::Transform> t) {
    if (!t) return;
    // The list is taken before anything is destroyed; the null test covers a controller already
    // gone with an object above it.
    for (auto& c : t->sceneObject()->GetComponentsInChildren<ZWUnityEffectController>(false))
        if (c) Engine::SceneObject::Destroy(c->sceneObject());
}

} // namespace Yarlo

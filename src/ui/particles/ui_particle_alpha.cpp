#include "ui/particles/ui_particle_alpha.h"

#include "core/log/debug_helper.h"
#include "engine/scene/scene_object.h"

#include <cmath>

using namespace Engine;

namespace {

// The start colour made one colour: the current red, green and blue with alpha a.
void SetStartAlpha(ParticleSystem& ps, float a) {
    Color c = ps.mainStartColor();
    c.a = a;
    ps.mainStartColor(c);
}

// Whether o is active as far as the way down from root goes: o and every object between them is
// active itself. While root is being switched on, its children are not yet marked active in the
// hierarchy, yet they are the active ones that it holds.
bool ActiveBelow(const SceneObject* o, const SceneObject* root) {
    for (; o && o != root; o = o->ParentObject())
        if (!o->activeSelf()) return false;
    return o == root;
}

// The components of type T on root and below it that are active in that sense.
template <class T>
std::vector<Ref<T>> ActiveUnder(const SceneObject& root) {
    std::vector<Ref<T>> found = root.GetComponentsInChildren<T>(true);
    std::erase_if(found, [&](const Ref<T>& c) { return !c->enabled() || !ActiveBelow(c->Owner(), &root); });
    return found;
}

} // namespace

// ---- RecordParticleAlpha ----

void RecordParticleAlpha::OnCreate() {
    systems_ = ActiveUnder<ParticleSystem>(*Owner());
    for (const Ref<ParticleSystem>& ps : systems_) CacheAlphaDic[ps] = ps->mainStartColor().a;
}

void RecordParticleAlpha::Restore() {
    for (const Ref<ParticleSystem>& ps : systems_) {
        auto it = CacheAlphaDic.find(ps);
        if (ps && it != CacheAlphaDic.end()) SetStartAlpha(*ps, it->second);
    }
}

void RecordParticleAlpha::OnEnable() {
    Restore();
}

void RecordParticleAlpha::OnDisable() {
    Restore();
}

namespace Util {

// ---- UIParticleAlpha ----

void UIParticleAlpha::Refresh() {
    SceneObject* o = Owner();
    if (!o) return;
    for (const Ref<RecordParticleAlpha>& rec : ActiveUnder<RecordParticleAlpha>(*o)) {
        for (const auto& [ps, alpha] : rec->CacheAlphaDic)
            if (!ps.IsNull()) originAlpha_.try_emplace(ps->GetInstanceID(), alpha);
    }
    systems_ = ActiveUnder<ParticleSystem>(*o);
    for (const Ref<ParticleSystem>& ps : systems_)
        originAlpha_.try_emplace(ps->GetInstanceID(), ps->mainStartColor().a);
    Apply();
}

void UIParticleAlpha::Apply() {
    for (const Ref<ParticleSystem>& ps : systems_) {
        if (!ps) continue;
        auto it = originAlpha_.find(ps->GetInstanceID());
        const float target = it != originAlpha_.end() ? it->second * _alpha : _alpha;
        if (ps->mainStartColor().a == target) continue;
        SetStartAlpha(*ps, target);
        // Shown at once, without switching the object off and on (which would make a
        // RecordParticleAlpha put the authored alpha back and enter this component again).
        ps->Restart(false);
    }
}

void UIParticleAlpha::OnEnable() {
    Refresh();
}

void UIParticleAlpha::OnTransformChildrenChanged() {
    Refresh();
}

void UIParticleAlpha::OnUpdate() {
    // NaN never equals itself: once applied, it counts as unchanged.
    if (_alpha != curAlpha_ && !(std::isnan(_alpha) && std::isnan(curAlpha_))) {
        curAlpha_ = _alpha;
        Apply();
    }
}

// ---- the speed helpers ----

void ParticleSystemControll::SetParticleSpeed(const Ref<ParticleSystem>& par, float time) {
    ParticleSystem* ps = par.Checked();
    if (ps->startLifetime.mode != ParticleCurveMode::Constant) return;
    if (!(time > 0) || !std::isfinite(time)) return;
    ps->simulationSpeed = ps->startLifetime.constantMax / time;
}

void ParticleSystemController::SetParticleSpeed(const Ref<SceneObject>& obj, float time) {
    SceneObject* o = obj.Checked();
    Ref<ParticleSystem> ps = o->GetComponent<ParticleSystem>();
    if (!ps) {
        DebugTools::DebugHelper::LogError(o->name() + " not found ParticleSystem!",
                                          DebugTools::DebugTypeEnum::Base);
        return;
    }
    ParticleSystemControll::SetParticleSpeed(ps, time);
}

} // namespace Util

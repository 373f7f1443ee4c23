#include "effects/templates/effect_control.h"

#include "core/log/debug_helper.h"
#include "core/time/time_task_manager.h"
#include "engine/scene/scene_object.h"

#include <algorithm>

using Engine::Ref;

namespace {

/// What a value's multiplier reads: the constant (the larger bound) or the curves' multiplier.
float Multiplier(const Engine::MinMaxCurve& c) {
    using Mode = Engine::ParticleCurveMode;
    return c.mode == Mode::Constant || c.mode == Mode::TwoConstants ? c.constantMax : c.curveMultiplier;
}

/// The components of type T on t and below whose objects are switched on, judged by their own
/// flags below t: the effect wakes while its activation is still reaching its children.
template <class T>
void ActiveBelow(const Ref<Engine::Transform>& t, bool isRoot, std::vector<Ref<T>>& out) {
    auto o = t->sceneObject();
    if (!isRoot && !o->activeSelf()) return;
    for (auto& c : o->GetComponents<T>()) out.push_back(c);
    for (int i = 0; i < t->childCount(); ++i) ActiveBelow(t->GetChild(i), false, out);
}

} // namespace

void EffectControl::OnCreate() {
    ActiveBelow(transform(), true, m_animatorList);
    ActiveBelow(transform(), true, m_ParticleSystemList);
    m_filled = true;
    float length = 0;
    for (auto& ps : m_ParticleSystemList) {
        // The rate over distance enters as a number of seconds; the duration does not enter.
        length = std::max(length, Multiplier(ps->rateOverDistance));
        length = std::max(length, Multiplier(ps->startDelay) + Multiplier(ps->startLifetime));
    }
    for (auto& animator : m_animatorList) {
        auto controller = animator->runtimeAnimatorController();
        if (!controller) continue;
        auto clips = controller->animationClips();
        if (!clips.empty() && clips.front()) length = std::max(length, clips.front()->Duration());
    }
    m_length = length;
}

void EffectControl::Play() {
    if (!m_filled) return;
    for (auto& ps : m_ParticleSystemList) {
        if (!ps) continue;
        ps->Stop();
        ps->Play();
    }
    for (auto& animator : m_animatorList) {
        if (!animator) continue;
        auto o = animator->sceneObject();
        o->SetActive(false);
        o->SetActive(true);
        animator->speed(1);
    }
}

void EffectControl::Stop() {
    if (m_filled) {
        for (auto& ps : m_ParticleSystemList)
            if (ps) ps->Stop();
        for (auto& animator : m_animatorList)
            if (animator) animator->sceneObject()->SetActive(false);
    }
    CancelTask();
}

void EffectControl::Pause() {
    if (m_filled) {
        for (auto& ps : m_ParticleSystemList)
            if (ps) ps->Pause();
        for (auto& animator : m_animatorList)
            if (animator) animator->speed(0);
    }
    CancelTask();
}

void EffectControl::CancelTask() {
    if (!m_task) return;
    Util::TimeTaskManager::Instance()->RemoveTask(m_task);
    m_task = nullptr;
}

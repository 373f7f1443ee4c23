/*
 * Saves and restores animator parameter values, and starts a list of animators one step apart.
 * OnEnable clears every status, starts the first animator and queues the others with a due time.
 * OnUpdate adds up game time and starts those that are due, while OnDisable empties the queue
 * before clearing the statuses again.
 */
#include "story/character/animator_container.h"

#include "engine/scene/time.h"

using namespace Engine;

std::vector<Ref<IAnimatorParametersSetter>>
AnimationStatusParametersCreater::Create(const Ref<Animator>& animator) {
    std::vector<Ref<IAnimatorParametersSetter>> out;
    if (!animator) return out;
    for (const auto& p : animator->parameters()) {
        Ref<IAnimatorParametersSetter> s;
        switch (p.type) {
        case AnimatorControllerParameterType::Bool:
            s = MakeRef<BoolAnimatorParameter>();
            break;
        case AnimatorControllerParameterType::Int:
            s = MakeRef<IntAnimatorParameter>();
            break;
        case AnimatorControllerParameterType::Float:
            s = MakeRef<FloatAnimatorParameter>();
            break;
        case AnimatorControllerParameterType::Trigger:
            // The continue ends this pass of the loop, not just the switch, so the empty s is
            // never used below.
            continue;
        }
        s->GetParamter(animator, p);
        out.push_back(s);
    }
    return out;
}

// The setters use the animator unchecked, so a non-empty list needs a real one.
void AnimationStatusParametersCreater::SetBack(const Ref<Animator>& animator,
                                               const std::vector<Ref<IAnimatorParametersSetter>>& list) {
    for (const auto& s : list)
        if (s) s->SetAnimator(animator);
}

void AnimatorContainer::ResetAnimatorsOf(const std::vector<Ref<SceneObject>>& objects) {
    m_animators.clear();
    for (const auto& o : objects)
        if (o)
            if (auto a = o->GetComponent<Animator>()) m_animators.push_back(a);
}

void AnimatorContainer::SetStatus(const Ref<Animator>& a, int status) {
    if (!a || a->parameterCount() == 0 || a->parameters().front().name != "status") return;
    a->SetInteger("status", status);
}

void AnimatorContainer::OnEnable() {
    pending_.clear();
    clock_ = 0;
    for (const auto& a : m_animators) SetStatus(a, 0);
    for (std::size_t i = 0; i < m_animators.size(); ++i) {
        const auto& a = m_animators[i];
        // With a step of 0.5 and three animators, the starts fall at 0, 0.5 and 1 second. An
        // inactive one is not queued, but its slot still passes.
        if (i == 0 || m_stepTime == 0)
            SetStatus(a, 1);
        else if (a && a->sceneObject()->activeSelf())
            pending_.push_back({a, m_stepTime * static_cast<float>(i)});
    }
}

void AnimatorContainer::OnDisable() {
    // The delayed starts end with the container; they must not start animators after the reset.
    pending_.clear();
    for (const auto& a : m_animators) SetStatus(a, 0);
}

void AnimatorContainer::OnUpdate() {
    if (pending_.empty()) return;
    clock_ += Time::deltaTime();
    for (auto it = pending_.begin(); it != pending_.end();) {
        // The small tolerance lets summed frame times that end just short count: 0.49995 already
        // meets 0.5.
        if (clock_ + 1e-4f >= it->at) {
            SetStatus(it->animator, 1);
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
}

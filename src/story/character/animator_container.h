// Animator parameter snapshots and staggered animators.
//
// AnimationStatusParametersCreater::Create(animator) takes a snapshot of an animator's bool, int
// and float parameters (triggers are skipped); SetBack writes it back, for example after the
// controller was swapped. AnimatorContainer starts a row of animators one after another: enabled,
// it sets the int parameter "status" to 1 on the first at once and on the one at index i after
// m_stepTime * i seconds of game time; disabled, it sets "status" to 0 on all and its pending
// starts end. Only an animator whose first parameter is "status" is touched.
//
//     container:ResetAnimators({dancerA, dancerB, dancerC})   -- scene objects or animators
#pragma once
#include "engine/animation/animator.h"
#include "engine/scene/scene_object.h"

#include <string>
#include <vector>

class SCRIPT() IAnimatorParametersSetter : public Engine::Object {
public:
    virtual void SetAnimator(const Engine::Ref<Engine::Animator>& animator) = 0;
    virtual void GetParamter(const Engine::Ref<Engine::Animator>& animator,
                             const Engine::AnimatorControllerParameter& p) = 0;
};

template <class T>
class AnimationStatusParameters : public IAnimatorParametersSetter {
public:
    T data{};
    std::string name;
};

class SCRIPT() BoolAnimatorParameter final : public AnimationStatusParameters<bool> {
public:
    void SetAnimator(const Engine::Ref<Engine::Animator>& a) override { a->SetBool(name, data); }
    void GetParamter(const Engine::Ref<Engine::Animator>& a,
                     const Engine::AnimatorControllerParameter& p) override {
        name = p.name;
        data = a->GetBool(name);
    }
};

class SCRIPT() IntAnimatorParameter final : public AnimationStatusParameters<int> {
public:
    void SetAnimator(const Engine::Ref<Engine::Animator>& a) override { a->SetInteger(name, data); }
    void GetParamter(const Engine::Ref<Engine::Animator>& a,
                     const Engine::AnimatorControllerParameter& p) override {
        name = p.name;
        data = a->GetInteger(name);
    }
};

class SCRIPT() FloatAnimatorParameter final : public AnimationStatusParameters<float> {
public:
    void SetAnimator(const Engine::Ref<Engine::Animator>& a) override { a->SetFloat(name, data); }
    void GetParamter(const Engine::Ref<Engine::Animator>& a,
                     const Engine::AnimatorControllerParameter& p) override {
        name = p.name;
        data = a->GetFloat(name);
    }
};

class SCRIPT() AnimationStatusParametersCreater {
public:
    static std::vector<Engine::Ref<IAnimatorParametersSetter>>
    Create(const Engine::Ref<Engine::Animator>& animator);
    static void SetBack(const Engine::Ref<Engine::Animator>& animator,
                        const std::vector<Engine::Ref<IAnimatorParametersSetter>>& list);
};

class SCRIPT() AnimatorContainer final : public Engine::Component {
public:
    STORED() std::vector<Engine::Ref<Engine::Animator>> m_animators;
    STORED() float m_stepTime = 0;

    void ResetAnimators(const std::vector<Engine::Ref<Engine::Animator>>& animators) {
        m_animators = animators;
    }
    NOSCRIPT void ResetAnimatorsOf(const std::vector<Engine::Ref<Engine::SceneObject>>& objects);

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;

private:
    static void SetStatus(const Engine::Ref<Engine::Animator>& a, int status);
    struct Pending {
        Engine::Ref<Engine::Animator> animator;
        float at;
    };
    std::vector<Pending> pending_;
    float clock_ = 0;
};

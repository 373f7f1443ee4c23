// AnimationControl wraps the animator on its object: it plays states by name, swaps the
// animator's controller for an override controller loaded by logical name and back, keeps a clip
// store that answers clip lengths and state names by clip name, looks bones up by name, forwards
// animation events ("OnAnimationEvent" with a string) to a listener, and toggles material
// keywords and shader passes on the renderers under it.
//
//     local ac = hero:GetComponent(Native.AnimationControl)
//     ac:ChangeAnimator("Hero_Club")       -- an override controller from the resource list
//     ac:CrossPlay("Walk", 0.2)            -- only when "Walk" is a clip of the running controller
//     print(ac:GetClipTime("Walk"), ac:GetCurClipStateName())
//     ac:ResetAnimatorStroage()            -- the authored controller again
//
// A control that wakes without the game's root component (GameStart) has no animator; the calls
// that need one then fail, the others do nothing. The override handle is released when the next
// one is loaded and when the control is destroyed.
#pragma once
#include "engine/animation/animator.h"
#include "engine/animation/animator_controller.h"
#include "engine/base/callback.h"
#include "engine/graphics/renderer.h"
#include "resources/asset/resource_manager.h"
#include "story/character/bone_control.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

enum class SCRIPT() AnimationStroageType { NormalStroage, OverrideStroage };
enum class SCRIPT() OverrideAnimationStroageWorkMode { Normal, Add };

struct SCRIPT() AnimationStateInfo {
    std::string m_clipName;
    float m_time = 0;
};

/// Clips of one controller by name (the first clip of a name wins).
class SCRIPT() AnimationStroage : public Engine::Object {
public:
    Engine::Ref<Engine::Animator> m_animator;
    Engine::Ref<Engine::RuntimeAnimatorController> m_rac;
    /// Clip name -> clip, in registration order.
    NOSCRIPT std::vector<std::pair<std::string, Engine::Ref<Engine::AnimationClip>>> m_dic;

    virtual bool Create(const Engine::Ref<Engine::Animator>& animator) = 0;
    virtual AnimationStroageType GetStroageType() const = 0;
    virtual void OnStateEnter(const Engine::AnimatorStateInfo& info) = 0;
    virtual void OnStateExit(const Engine::AnimatorStateInfo& info) = 0;
    virtual void OnDestroy() = 0;
    virtual bool HaveState(const std::string& name) const = 0;
    virtual std::string GetStateName(const Engine::AnimatorStateInfo& info) const = 0;
    virtual void SetWorkMode(OverrideAnimationStroageWorkMode mode) {}
    /// The clip of that name; a miss is logged and answered with none.
    Engine::Ref<Engine::AnimationClip> GetClip(const std::string& name) const;
    /// The clip's length in seconds, -1 for a clip not in the store.
    float GetClipTime(const std::string& name) const;

    /// A store for the animator's current controller.
    static Engine::Ref<AnimationStroage> CreateStroage(const Engine::Ref<Engine::Animator>& animator);
};

class SCRIPT() NormalAnimationStroage final : public AnimationStroage {
public:
    bool Create(const Engine::Ref<Engine::Animator>& animator) override;
    AnimationStroageType GetStroageType() const override { return AnimationStroageType::NormalStroage; }
    void OnStateEnter(const Engine::AnimatorStateInfo&) override {}
    void OnStateExit(const Engine::AnimatorStateInfo&) override {}
    void OnDestroy() override {}
    bool HaveState(const std::string& name) const override;
    std::string GetStateName(const Engine::AnimatorStateInfo& info) const override;
};

class SCRIPT() AnimationControl final : public Engine::Component {
public:
    Engine::Ref<Engine::Animator> m_animator;
    Engine::Ref<AnimationStroage> m_clipStroage;
    Engine::Ref<AnimationStroage> m_startStroage;
    Engine::Callback<void(std::string)> m_action;
    std::map<std::string, Engine::Ref<Engine::Transform>> m_boneDic;
    std::vector<Engine::Ref<Engine::Renderer>> m_renderer;
    Engine::Ref<BoneControl> m_boneControl;
    Engine::Ref<Util::Resource::ResHander> _hander;

    PROPERTY std::map<std::string, Engine::Ref<Engine::Transform>> BoneDic() const { return m_boneDic; }
    PROPERTY void BoneDic(std::map<std::string, Engine::Ref<Engine::Transform>> d) {
        m_boneDic = std::move(d);
    }
    PROPERTY Engine::Ref<BoneControl> BonesControl() const { return m_boneControl; }

    void CreateBoneControl();
    void ReleaseBone();
    /// The override controller of that logical name; none when the list lacks it.
    void ChangeAnimator(const std::string& name);
    void ResetAnimatorStroage();
    float GetClipTime(const std::string& name) const;
    Engine::Ref<Engine::AnimationClip> GetClip(const std::string& name) const;
    void ChangePlaySpeed(float mult);
    Engine::Ref<Engine::Transform> GetBone(const std::string& name);
    std::vector<Engine::Ref<Engine::Transform>>
    GetBones(const std::vector<Engine::Ref<Engine::Transform>>& ts);
    /// Stores the playback time; there is no recording to move through.
    void SetTime(float t);
    void SetStroageMode(OverrideAnimationStroageWorkMode mode);
    bool IsState(const std::string& name) const;
    void SetListener(Engine::Callback<void(std::string)> action) { m_action = std::move(action); }
    void Play(const std::string& name, float speed = 1);
    void PlayAnimationAtTime(const std::string& name, float time, float speed = 1);
    AnimationStateInfo GetCurClipState() const;
    std::string GetCurClipStateName() const { return GetCurClipState().m_clipName; }
    std::string GetInfoStateName(const Engine::AnimatorStateInfo& info) const;
    void CrossPlay(const std::string& name, float time, float speed = 1);
    void SetEnableKey(const std::string& key, bool enable);
    void SetEnablePass(const std::string& lightMode, bool enable);
    void SetInt(const std::string& name, int value);
    void SetBool(const std::string& name, bool value);
    void SetTrigger(const std::string& name);
    void EnableAnimator(bool enabled);
    void Release() { m_action = {}; }
    void ReBuildBone();
    /// Nothing records, so nothing stops; fails without an animator like the others.
    void StopPlayback();
    void OnStateEnter(const Engine::AnimatorStateInfo& info);
    void OnStateExit(const Engine::AnimatorStateInfo& info);

    /// The receiver of clip events named "OnAnimationEvent": calls the listener.
    void OnAnimationEvent(std::string name);

    /// The playback time last given to SetTime.
    NOSCRIPT float playbackTime = 0;

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    Engine::Animator& Need() const;
};

/// Forwards the state changes of the states it sits on to the animator's AnimationControl.
class SCRIPT() AnimatorStateMachine : public Engine::StateMachineBehaviour {
public:
    Engine::Ref<Engine::Animator> m_animator;
    Engine::Ref<AnimationControl> m_controller;
    std::int32_t m_curStateID = 0;
    OverrideAnimationStroageWorkMode m_mode = OverrideAnimationStroageWorkMode::Add;

    virtual void Init(const Engine::Ref<Engine::Animator>& animator);
    NOSCRIPT void OnStateEnter(const Engine::Ref<Engine::Animator>& animator,
                               const Engine::AnimatorStateInfo& info, int layer) override;
    NOSCRIPT void OnStateExit(const Engine::Ref<Engine::Animator>& animator,
                              const Engine::AnimatorStateInfo& info, int layer) override;
};

/// Actions that hear the states of an animator on the same object (through AnimatorListener_State).
class SCRIPT() AnimatorListener final : public Engine::Component {
public:
    Engine::Callback<void(Engine::Ref<Engine::Animator>, Engine::AnimatorStateInfo, int)> OnStateEnter;
    Engine::Callback<void(Engine::Ref<Engine::Animator>, Engine::AnimatorStateInfo, int)> OnStateExit;
};

class SCRIPT() AnimatorListener_State : public Engine::StateMachineBehaviour {
public:
    NOSCRIPT void OnStateEnter(const Engine::Ref<Engine::Animator>& animator,
                               const Engine::AnimatorStateInfo& info, int layer) override;
    NOSCRIPT void OnStateExit(const Engine::Ref<Engine::Animator>& animator,
                              const Engine::AnimatorStateInfo& info, int layer) override;
};

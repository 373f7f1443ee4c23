// Animator: runs a controller's state machines on the bones below its object.
//
// Each frame, after the components' updates and before their late updates, every enabled
// animator advances its layers by the scaled frame time times its speed, takes the transitions
// whose conditions hold, fires the events of the clips that its playing states pass (loops
// included) and poses the bones: layer 0 sets them, each further layer blends its own over them
// by its weight, on the bones its mask holds. Skinned renderers then draw the pose.
//
//     auto animator = hero->AddComponent<Animator>();
//     animator->runtimeAnimatorController(controller);
//     animator->SetFloat("Speed", 1.2f);
//     animator->CrossFade("Wave", 0.2f);
//     if (animator->GetCurrentAnimatorStateInfo(0).IsName("Walk")) ...
//
// A state's behaviours are made once per animator and state, from the type table by class name;
// a name that no class has goes to the object's components as the messages OnStateEnter and
// OnStateExit (behaviour name, state name, layer). Unknown states, parameters and layers log a
// warning and change nothing. Disabling an animator resets it: default states from their start,
// parameters at their defaults, bones back where they were bound.
#pragma once
#include "engine/animation/animator_controller.h"
#include "engine/scene/component.h"

#include <memory>
#include <unordered_map>
#include <vector>

namespace Engine {

class Animator;
class Transform;

/// A layer's current or next state as the animator runs it.
struct SCRIPT() AnimatorStateInfo {
    std::int32_t fullPathHash = 0;
    std::int32_t shortNameHash = 0;
    std::int32_t tagHash = 0;
    /// Played length over the clip's: its whole part counts the rounds of a loop.
    float normalizedTime = 0;
    float length = 0;
    float speed = 1;
    bool loop = false;
    /// The state's name or "Layer.State".
    bool IsName(const std::string& name) const noexcept;
    bool IsTag(const std::string& tag) const noexcept;
};

/// Code that runs while a state plays; one instance per animator and state.
class SCRIPT() StateMachineBehaviour : public Object {
public:
    virtual void OnStateEnter(const Ref<Animator>& animator, const AnimatorStateInfo& info, int layer) {}
    virtual void OnStateUpdate(const Ref<Animator>& animator, const AnimatorStateInfo& info, int layer) {}
    virtual void OnStateExit(const Ref<Animator>& animator, const AnimatorStateInfo& info, int layer) {}
};

enum class SCRIPT() AnimatorCullingMode { AlwaysAnimate, CullUpdateTransforms, CullCompletely };

class SCRIPT() Animator final : public Component {
public:
    Animator();
    ~Animator() override;

    STORED() PROPERTY Ref<RuntimeAnimatorController> runtimeAnimatorController() const noexcept {
        return controller_;
    }
    /// Parameters of the same name and type keep their values across the swap.
    PROPERTY void runtimeAnimatorController(const Ref<RuntimeAnimatorController>& c);
    STORED() PROPERTY float speed() const noexcept { return speed_; }
    PROPERTY void speed(float s) noexcept { speed_ = std::isfinite(s) ? s : speed_; }
    STORED() PROPERTY AnimatorCullingMode cullingMode() const noexcept { return culling_; }
    PROPERTY void cullingMode(AnimatorCullingMode m) noexcept { culling_ = m; }
    /// Whether it has a controller with at least one layer.
    PROPERTY bool isInitialized() const noexcept;

    static std::int32_t StringToHash(const std::string& name) noexcept;

    /// Jumps to a state (layer -1: the first layer that has it) at normalizedTime (none: from
    /// its start), ending any transition.
    void Play(const std::string& stateName, int layer = -1, float normalizedTime = 0);
    void Play(std::int32_t stateHash, int layer, float normalizedTime);
    /// Blends from the playing state into another over normalizedDuration of the source.
    void CrossFade(const std::string& stateName, float normalizedDuration, int layer = -1,
                   float normalizedTimeOffset = 0);
    void CrossFade(std::int32_t stateHash, float normalizedDuration, int layer, float normalizedTimeOffset);
    bool HasState(int layer, std::int32_t stateHash) const;

    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
    AnimatorStateInfo GetNextAnimatorStateInfo(int layer) const;
    bool IsInTransition(int layer) const;
    /// The clip that the layer's current state plays (after any override); none when none.
    Ref<AnimationClip> GetCurrentClip(int layer) const;

    PROPERTY int layerCount() const noexcept;
    std::string GetLayerName(int layer) const;
    int GetLayerIndex(const std::string& name) const;
    float GetLayerWeight(int layer) const;
    void SetLayerWeight(int layer, float weight);

    PROPERTY int parameterCount() const noexcept { return static_cast<int>(params_.size()); }
    PROPERTY std::vector<AnimatorControllerParameter> parameters() const;
    float GetFloat(const std::string& name) const;
    void SetFloat(const std::string& name, float value);
    int GetInteger(const std::string& name) const;
    void SetInteger(const std::string& name, int value);
    bool GetBool(const std::string& name) const;
    void SetBool(const std::string& name, bool value);
    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);

    /// Binds the bones again (after parts were added or removed) and takes their present places as
    /// where they were bound.
    void Rebind();
    /// Advances by seconds now (0 only applies the pose).
    void Update(float seconds);
    /// Back to the default states and parameter values, with the bound pose.
    void ResetState();

    /// Every live animator, for the frame loop.
    NOSCRIPT static void UpdateAll();
    /// Puts the animators into the frame loop now, so that later steps of the same hook run after them.
    NOSCRIPT static void InstallHook();

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    Ref<RuntimeAnimatorController> controller_;
    float speed_ = 1;
    AnimatorCullingMode culling_ = AnimatorCullingMode::AlwaysAnimate;
    struct Param {
        AnimatorControllerParameter decl;
        float f = 0;
        int i = 0;
        bool b = false;
    };
    std::vector<Param> params_;
    int registryIndex_ = -1;

    Param* FindParam(const std::string& name, const char* what, AnimatorControllerParameterType type);
    const Param* FindParam(const std::string& name) const noexcept;
    void Build();
    void RestartLayers();
    void Step(int layer, float seconds);
    void Pose();
    bool Holds(const AnimatorCondition& c) const noexcept;
    int BindingFor(const BoneCurve& c, const AnimationClip& clip);
    void StartFade(int layer, int to, float duration, float offset);
    void Notify(int layer, int state, const AnimatorStateInfo& info, int stage);
    void EndFade(int layer);
};

} // namespace Engine

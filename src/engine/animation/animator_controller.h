// Animator controllers: the state machines that an Animator runs, as data assets.
//
// A controller declares parameters (float, int, bool, trigger; in their declared order) and
// layers. Each layer has a weight, an optional bone mask, and states (name, tag, clip, speed,
// the names of its behaviours) with a default state and transitions: from one state or from
// any state, to another, when every condition holds, optionally only once the source has
// played to its exit time, blending over a duration given as a fraction of the source's length.
//
//     { "$type": "Engine.AnimatorController",
//       "parameters": [ { "name": "Speed", "type": 0 }, { "name": "Wave", "type": 3 } ],
//       "layers": [ { "name": "Base", "defaultState": "Idle",
//         "states": [ { "name": "Idle", "clip": { "$asset": "Hero.Idle" } },
//                     { "name": "Walk", "clip": { "$asset": "Hero.Walk" }, "tag": "Moving" } ],
//         "transitions": [ { "from": "Idle", "to": "Walk", "duration": 0.25,
//                            "conditions": [ { "parameter": "Speed", "mode": 2, "threshold": 0.1 } ] } ] } ]
//                            }
//
// An override controller plays a base controller with some of its clips swapped, matched by the
// original clip's name. A mask lists the bones (paths below the animator) that a layer moves.
// States are found by the signed CRC-32 of their name (shortNameHash) or of "Layer.State"
// (fullPathHash), as Animator::StringToHash gives. These are assets of their bundle.
#pragma once
#include "engine/animation/animation_clip.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

enum class SCRIPT() AnimatorControllerParameterType { Float, Int, Bool, Trigger };

struct SCRIPT() AnimatorControllerParameter {
    std::string name;
    AnimatorControllerParameterType type = AnimatorControllerParameterType::Float;
    float defaultFloat = 0;
    int defaultInt = 0;
    bool defaultBool = false;
};

/// If and IfNot test a bool or trigger; Greater, Less test a float or int; Equals, NotEqual an int.
enum class SCRIPT() AnimatorConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

struct SCRIPT() AnimatorCondition {
    std::string parameter;
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    float threshold = 0;
};

struct SCRIPT() AnimatorStateTransition {
    /// The source state's name; empty: any state (the target itself excepted).
    std::string from;
    std::string to;
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    /// Normalised time of the source at which the transition may start.
    float exitTime = 1;
    /// The blend's length, as a fraction of the source state's length.
    float duration = 0.25f;
    /// Where the target starts, in its normalised time.
    float offset = 0;
};

struct SCRIPT() AnimatorState {
    std::string name;
    std::string tag;
    Ref<AnimationClip> clip;
    float speed = 1;
    /// Class names of the state's behaviours (StateMachineBehaviour), one made per animator.
    std::vector<std::string> behaviours;
};

/// The bones a layer moves: paths below the animator; a listed bone brings its descendants.
class SCRIPT() AvatarMask final : public BundleAsset {
public:
    STORED() std::vector<std::string> transforms;
    /// Whether the bone at path (below the animator) is moved.
    bool Includes(std::string_view path) const noexcept;
};

enum class SCRIPT() AnimatorLayerBlendingMode { Override, Additive };

struct SCRIPT() AnimatorControllerLayer {
    std::string name;
    float defaultWeight = 1;
    Ref<AvatarMask> avatarMask;
    AnimatorLayerBlendingMode blendingMode = AnimatorLayerBlendingMode::Override;
    /// Empty: the first state.
    std::string defaultState;
    std::vector<AnimatorState> states;
    std::vector<AnimatorStateTransition> transitions;
};

class AnimatorController;

/// What an Animator runs: a controller, or an override of one.
class SCRIPT() RuntimeAnimatorController : public BundleAsset {
public:
    /// The state machines that run (an override's base); none when missing.
    NOSCRIPT virtual const AnimatorController* Machine() const noexcept = 0;
    /// The clip that plays for a state whose own clip is original.
    NOSCRIPT virtual Ref<AnimationClip> Resolve(const Ref<AnimationClip>& original) const { return original; }
    /// Every clip that may play.
    PROPERTY std::vector<Ref<AnimationClip>> animationClips() const;
};

class SCRIPT() AnimatorController final : public RuntimeAnimatorController {
public:
    STORED() std::vector<AnimatorControllerParameter> parameters;
    STORED() std::vector<AnimatorControllerLayer> layers;

    NOSCRIPT const AnimatorController* Machine() const noexcept override { return this; }
    /// Checks names and references: a transition or default naming a missing state, a condition
    /// naming a missing parameter, a state without clip, two states or parameters of one name
    /// throw FormatError naming the controller and what is missing.
    void Validate() const;
};

/// One swapped clip: the state clips named original play clip instead.
struct SCRIPT() AnimationClipOverride {
    std::string original;
    Ref<AnimationClip> clip;
};

class SCRIPT() AnimatorOverrideController final : public RuntimeAnimatorController {
public:
    STORED() Ref<AnimatorController> runtimeController;
    STORED() std::vector<AnimationClipOverride> overrides;

    NOSCRIPT const AnimatorController* Machine() const noexcept override;
    NOSCRIPT Ref<AnimationClip> Resolve(const Ref<AnimationClip>& original) const override;
    /// The clip that replaces the one of that name (none: it plays as it is).
    Ref<AnimationClip> GetOverride(const std::string& originalName) const;
    /// Swaps a clip by the original's name; none removes the swap.
    void SetOverride(const std::string& originalName, const Ref<AnimationClip>& clip);
    PROPERTY int overridesCount() const noexcept { return static_cast<int>(overrides.size()); }
};

namespace Internal {
/// The signed CRC-32 of text: state, tag, parameter and layer hashes.
std::int32_t NameHash(std::string_view text) noexcept;
/// The hash of "layer.state", without making the text.
std::int32_t NameHash(std::string_view layer, std::string_view state) noexcept;
} // namespace Internal

} // namespace Engine

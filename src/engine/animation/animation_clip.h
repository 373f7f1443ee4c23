// AnimationClip: keyframed curves over the stored fields of an object and its descendants; and
// Animation, the component that plays clips by name.
//
// A clip is a data asset (stored in a bundle as JSON):
//
//     { "length": 0.5, "loop": false,
//       "curves": [ { "path": "Logo", "type": "Probe.Fader", "field": "alpha",
//                     "keys": [ { "time": 0, "value": 0 }, { "time": 0.5, "value": 1 } ] } ] }
//
// path is the object below the animated one ("" for itself), type the component's class and
// field its stored field, set as a number. Between keys the value follows the curve through
// them (flat tangents unless the keys give "inTangent" and "outTangent"); before the first key
// and after the last the end values hold. A clip's length defaults to its last key.
//
//     animation->Play("initPanelAnimation_jump");
//     while (animation->isPlaying()) co_await NextFrame();
//
// An Animation samples in its per-frame update on scaled time; a non-looping clip ends after its
// length with its last values applied. A missing object, component or field is skipped (once
// logged). Clips are assets of their bundle; the component holds them while it lives.
#pragma once
#include "engine/assets/bundle/asset_types.h"
#include "engine/math/curve.h"
#include "engine/reflect/annotations.h"
#include "engine/scene/component.h"

#include <string>
#include <vector>

namespace Engine {

/// One animated field: the object below the animated one, its component's class, the stored
/// field, and the keys of its curve.
struct SCRIPT() ClipBinding {
    std::string path;
    std::string type;
    std::string field;
    std::vector<Keyframe> keys;

    /// The value at time t (the curve through the keys, see engine/math/curve.h).
    float Evaluate(float t) const;
};

class SCRIPT() AnimationClip final : public BundleAsset {
public:
    STORED() float length = 0;
    STORED() bool loop = false;
    STORED() std::vector<ClipBinding> curves;

    /// length, or the time of the last key when length is 0.
    PROPERTY float Duration() const;
};

class SCRIPT() Animation final : public Component {
public:
    /// The clips this component can play, by their names.
    STORED() std::vector<Ref<AnimationClip>> clips;
    /// The clip played when the component is first enabled (empty: none).
    STORED() std::string clip;
    STORED() bool playAutomatically = false;

    /// Starts the clip of that name from its beginning; false when there is none.
    bool Play(const std::string& name);
    /// Starts it at normalizedTime (0 its start, 1 its end; a looping clip goes round); with
    /// speed 0 the clip holds there, which is how a position scrubs a clip.
    bool Play(const std::string& name, float normalizedTime);
    void Stop();
    PROPERTY bool isPlaying() const noexcept { return !playing_.IsNull() && static_cast<bool>(playing_); }
    bool IsPlaying(const std::string& name) const;
    /// Seconds into the clip being played.
    PROPERTY float time() const noexcept { return time_; }
    /// How fast clips play: 1 as made, 0 holds the current pose (not stored: each play sets its own).
    PROPERTY float speed() const noexcept { return speed_; }
    PROPERTY void speed(float s) { speed_ = s == s && s - s == 0 ? s : speed_; }

    NOSCRIPT Ref<AnimationClip> GetClip(const std::string& name) const;

protected:
    void OnEnable() override;
    void OnUpdate() override;

private:
    void Apply(float t);
    Ref<AnimationClip> playing_;
    float time_ = 0;
    float speed_ = 1;
    std::vector<std::string> warned_;
};

/// A number for clips to drive (a splash's fade, a pulse), read by scripts or other components.
class SCRIPT() AnimatedFloat final : public Component {
public:
    STORED() float value = 0;
};

} // namespace Engine

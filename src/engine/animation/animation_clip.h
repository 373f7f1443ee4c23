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
// A clip also moves bones: each bone curve animates one transform below the animated object (its
// local position, rotation or scale) or a blend shape of the skinned renderer on it, from keys
// at rising times (linear between them, spherical for rotations; step ones hold). glTF
// animations pack into such clips. Events call a function by name on the components of the
// animated object whenever a playing clip passes their time (docs/animation.md):
//
//     "bones": [ { "path": "Hips/Spine", "property": 1, "times": [0, 0.5],
//                  "values": [0, 0, 0, 1,  0, 0.38, 0, 0.92] } ],
//     "events": [ { "time": 0.25, "functionName": "OnStep", "intParameter": 1 } ]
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

enum class SCRIPT() BoneProperty { Position, Rotation, Scale, BlendShape };

/// Keys of one bone's local position (3 floats a key), rotation (x, y, z, w) or scale, or of a
/// blend shape's weight (one float a key, 0 to 100; shape is its index in the mesh).
struct SCRIPT() BoneCurve {
    std::string path;
    BoneProperty property = BoneProperty::Position;
    int shape = 0;
    bool step = false;
    std::vector<float> times;
    std::vector<float> values;

    /// Floats a key.
    NOSCRIPT int Width() const noexcept {
        return property == BoneProperty::Rotation ? 4 : property == BoneProperty::BlendShape ? 1 : 3;
    }
    /// The value at time t (the first and last keys hold before and after); out gets Width() floats.
    NOSCRIPT void Sample(float t, float* out) const;
};

/// A call made when a playing clip passes time: functionName on the animated object's
/// components, with the parameters that the receiving function takes (none, or one of them).
struct SCRIPT() AnimationEvent {
    float time = 0;
    std::string functionName;
    std::string stringParameter;
    float floatParameter = 0;
    int intParameter = 0;
};

class SCRIPT() AnimationClip final : public BundleAsset {
public:
    STORED() float length = 0;
    STORED() bool loop = false;
    STORED() std::vector<ClipBinding> curves;
    STORED() std::vector<BoneCurve> bones;
    STORED() std::vector<AnimationEvent> events;

    /// length, or the time of the last key when length is 0.
    PROPERTY float Duration() const;
    /// Adds an event (kept in time order).
    void AddEvent(const AnimationEvent& e);

    /// Checks the bone curves (rising times, one value group a key); throws FormatError naming
    /// the clip and the curve.
    NOSCRIPT void Validate() const;
};

namespace Internal {
/// Sets the stored fields that the clip's field curves animate below root, at time t; each
/// failure is logged once (warned keeps what was logged).
void ApplyFieldCurves(const AnimationClip& clip, SceneObject* root, float t,
                      std::vector<std::string>& warned);
/// Sends the events of clip whose times lie in (from, to], both in unwrapped clip time (a loop's
/// second round runs from its length to twice it).
void FireEvents(const AnimationClip& clip, SceneObject* target, double from, double to);
} // namespace Internal

class Animation;

/// One clip of an Animation, by name: its place while it plays. Made by Animation::GetState; it
/// reads the component, so it throws once the component is destroyed.
class SCRIPT() AnimationState final : public Object {
public:
    NOSCRIPT AnimationState(Ref<Animation> owner, Ref<AnimationClip> clip);
    PROPERTY std::string name() const;
    PROPERTY Ref<AnimationClip> clip() const noexcept { return clip_; }
    PROPERTY float length() const;
    /// Whether its clip is the one playing.
    PROPERTY bool enabled() const;
    /// Seconds into the clip while it plays, else 0; setting it while it plays moves the clip there.
    PROPERTY float time() const;
    PROPERTY void time(float t);
    PROPERTY float normalizedTime() const;
    PROPERTY void normalizedTime(float t);
    /// The component's speed while it plays this clip.
    PROPERTY float speed() const;
    PROPERTY void speed(float s);

private:
    Ref<Animation> owner_;
    Ref<AnimationClip> clip_;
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
    /// The state of the clip of that name; none when the component has no such clip. The same
    /// state comes back for the same clip.
    Ref<AnimationState> GetState(const std::string& name);
    /// Moves the playing clip to t seconds (clamped into it) and applies it.
    NOSCRIPT void Seek(float t);

protected:
    void OnEnable() override;
    void OnUpdate() override;

private:
    void Apply(float t);
    Ref<AnimationClip> playing_;
    float time_ = 0;
    float speed_ = 1;
    std::vector<std::string> warned_;
    std::vector<Ref<AnimationState>> states_;
};

/// A number for clips to drive (a splash's fade, a pulse), read by scripts or other components.
class SCRIPT() AnimatedFloat final : public Component {
public:
    STORED() float value = 0;
};

} // namespace Engine

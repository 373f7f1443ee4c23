// Timelines: data assets of ordered tracks of timed clips, the playables that a director builds
// from them, and PlayableDirector, the component that plays them.
//
// A timeline is a data asset (.asset.json):
//
//     { "$type": "Engine.TimelineAsset",
//       "tracks": [ { "$type": "Engine.AnimationTrack", "name": "Hero",
//                     "clips": [ { "$type": "Engine.TimelineClip", "start": 0, "duration": 1.5,
//                     "easeInDuration": 0.25,
//                                  "asset": { "$type": "Engine.AnimationPlayableAsset",
//                                             "clip": { "$asset": "Hero.Wave" } } } ] },
//                   { "$type": "Engine.AudioTrack", "name": "Voice", "muted": false, "clips": [...] },
//                   { "$type": "Game.TalkTrack", "clips": [ { "$type": "Engine.TimelineClip", "start": 2,
//                   "duration": 1,
//                                  "displayName": "Line 1",
//                                  "asset": { "$type": "Game.TalkClip", "line": 3 } } ] } ] }
//
// Times are double seconds. A clip covers [start, start + duration): outside that (and outside
// its extrapolated range) its weight is exactly 0. Its local time is clipIn plus the time since
// its start times timeScale. Eases blend its weight up over easeInDuration and down over
// easeOutDuration. Extrapolation fills the gap before the clip (pre) or after it (post) up to
// the neighbouring clip of its track: None leaves it empty, Hold keeps the edge, Loop and PingPong
// repeat the clip, Continue lets its local time run on.
//
// Assets are shared: every director playing one reads the same tracks, and changes made at run
// time (a muted track, a moved clip) show at the next evaluation.
#pragma once
#include "engine/animation/animation_clip.h"
#include "engine/assets/bundle/asset_types.h"
#include "engine/base/callback.h"
#include "engine/media/audio_clip.h"
#include "engine/reflect/annotations.h"
#include "engine/scene/component.h"

#include <string>
#include <vector>

namespace Engine {

class PlayableDirector;
class Playable;
class TimelineClip;
class TrackAsset;

enum class SCRIPT() ClipExtrapolation { None, Hold, Loop, PingPong, Continue };

/// What a playable is told on each step: the evaluation's time step and the input's weight.
struct SCRIPT() FrameData {
    double deltaTime = 0;
    float weight = 0;
    /// True when the step follows a seek (a jump, a loop, a stop) rather than the clock.
    bool seek = false;
};

/// A named slot for a scene object that a clip asset refers to: the director resolves the name
/// through its exposed references (a clip stored in an asset cannot hold scene objects).
struct SCRIPT() ExposedReference {
    std::string exposedName;
    /// The object the director holds under exposedName, or the default.
    Ref<Object> Resolve(const Ref<PlayableDirector>& director) const;
    Ref<Object> defaultValue;
};

/// Code that runs as a clip or a track's mixer plays. Subclasses override what they need;
/// OnBehaviourPlay and OnBehaviourPause come once as the clip's cover is entered and left.
class SCRIPT() PlayableBehaviour : public Object {
public:
    virtual void OnGraphStart(const Ref<Playable>& playable) {}
    virtual void OnGraphStop(const Ref<Playable>& playable) {}
    virtual void OnPlayableCreate(const Ref<Playable>& playable) {}
    virtual void OnPlayableDestroy(const Ref<Playable>& playable) {}
    virtual void OnBehaviourPlay(const Ref<Playable>& playable, const FrameData& info) {}
    virtual void OnBehaviourPause(const Ref<Playable>& playable, const FrameData& info) {}
    virtual void PrepareFrame(const Ref<Playable>& playable, const FrameData& info) {}
    /// playerData: the track's binding (a mixer's), none for a clip's.
    virtual void ProcessFrame(const Ref<Playable>& playable, const FrameData& info,
                              const Ref<Object>& playerData) {}
};

/// A node of a director's graph: a clip's behaviour, or a track's mixer with the track's clips
/// as inputs in track order. Made by the director; it ends with the graph.
class SCRIPT() Playable final : public Object {
public:
    NOSCRIPT Playable(PlayableDirector* director, Ref<PlayableBehaviour> behaviour, Ref<TimelineClip> clip);
    PROPERTY Ref<PlayableBehaviour> behaviour() const noexcept { return behaviour_; }
    /// The clip it plays; none for a mixer.
    PROPERTY Ref<TimelineClip> clip() const noexcept { return clip_; }
    /// The director whose graph holds it; none once the graph is destroyed.
    PROPERTY Ref<PlayableDirector> director() const;
    /// Local time (a clip's, from clipIn) and duration.
    PROPERTY double time() const noexcept { return time_; }
    PROPERTY double duration() const noexcept { return duration_; }
    PROPERTY bool isPlaying() const noexcept { return playing_; }
    PROPERTY int inputCount() const noexcept { return static_cast<int>(inputs_.size()); }
    /// Inputs in track order; throws IndexError out of range.
    Ref<Playable> GetInput(int index) const;
    float GetInputWeight(int index) const;
    /// The inputs' weights, one an input (for mixers that walk them all).
    NOSCRIPT const std::vector<float>& InputWeights() const noexcept { return weights_; }
    /// The indexes of the inputs whose clips are in play at this evaluation, ascending (every
    /// other input weighs exactly 0).
    NOSCRIPT const std::vector<std::size_t>& InputsInPlay() const noexcept { return inPlay_; }

    NOSCRIPT void Destroy();

private:
    friend class PlayableDirector;
    PlayableDirector* director_;
    Ref<PlayableBehaviour> behaviour_;
    Ref<TimelineClip> clip_;
    std::vector<Ref<Playable>> inputs_;
    std::vector<float> weights_;
    std::vector<std::size_t> inPlay_;
    double time_ = 0;
    double duration_ = 0;
    bool playing_ = false;
};

/// What a clip plays. Subclasses make its behaviour; the base one makes a plain behaviour.
class SCRIPT() PlayableAsset : public Object {
public:
    /// The behaviour of one clip playable (the director wraps it in the playable).
    virtual Ref<PlayableBehaviour> CreateBehaviour(const Ref<PlayableDirector>& director);
    /// The natural length of what it plays (0: none).
    virtual double naturalDuration() const { return 0; }
};

/// A clip asset made of a template behaviour: each playable gets a shallow copy of the template
/// (its stored fields copied, the records and objects that they refer to shared).
class SCRIPT() TemplatePlayableAsset : public PlayableAsset {
public:
    STORED() Ref<PlayableBehaviour> template_;
    Ref<PlayableBehaviour> CreateBehaviour(const Ref<PlayableDirector>& director) override;
};

class SCRIPT() TimelineClip final : public Object {
public:
    STORED() double start = 0;
    STORED() double duration = 0;
    STORED() double clipIn = 0;
    STORED() double timeScale = 1;
    STORED() double easeInDuration = 0;
    STORED() double easeOutDuration = 0;
    STORED() ClipExtrapolation preExtrapolationMode = ClipExtrapolation::None;
    STORED() ClipExtrapolation postExtrapolationMode = ClipExtrapolation::None;
    STORED() std::string displayName;
    STORED() Ref<PlayableAsset> asset;

    PROPERTY double end() const noexcept { return start + duration; }
    /// The weight at timeline time t given the cover [from, to) that extrapolation grants
    /// (ease in and out inside the clip, the edge's weight outside it); exactly 0 outside.
    NOSCRIPT float WeightAt(double t, double from, double to) const noexcept;
    /// The local time at timeline time t (extrapolated as set).
    NOSCRIPT double LocalTime(double t) const noexcept;
};

/// A track: clips in time order, child tracks, a mute flag read at every evaluation.
class SCRIPT() TrackAsset : public Object {
public:
    STORED() std::string name;
    STORED() bool muted = false;
    STORED() std::vector<Ref<TrackAsset>> childTracks;
    STORED() std::vector<Ref<TimelineClip>> clips;

    /// The track's mixer (made before its clips, so it may edit their templates).
    virtual Ref<PlayableBehaviour> CreateTrackMixer(const Ref<PlayableDirector>& director);
    /// The end of the last clip here and below.
    double End() const;
};

/// Plays AnimationClips on the bound Animator's bones, laid over its pose by weight.
class SCRIPT() AnimationTrack final : public TrackAsset {
public:
    Ref<PlayableBehaviour> CreateTrackMixer(const Ref<PlayableDirector>& director) override;
};

class SCRIPT() AnimationPlayableAsset final : public PlayableAsset {
public:
    STORED() Ref<AnimationClip> clip;
    double naturalDuration() const override;
};

/// Plays AudioClips through the bound AudioSource (none bound: the director's own).
class SCRIPT() AudioTrack final : public TrackAsset {
public:
    Ref<PlayableBehaviour> CreateTrackMixer(const Ref<PlayableDirector>& director) override;
};

class SCRIPT() AudioPlayableAsset final : public PlayableAsset {
public:
    STORED() Ref<AudioClip> clip;
    STORED() float volume = 1;
    double naturalDuration() const override;
};

/// A track of custom clips (their assets make their behaviours).
class SCRIPT() PlayableTrack : public TrackAsset {};

class SCRIPT() TimelineAsset final : public BundleAsset {
public:
    STORED() std::vector<Ref<TrackAsset>> tracks;
    /// 0: the end of the last clip.
    STORED() double fixedDuration = 0;
    PROPERTY double duration() const;
    /// Every track, depth first (children after their parent), as the director evaluates them.
    std::vector<Ref<TrackAsset>> GetOutputTracks() const;
};

enum class SCRIPT() DirectorWrapMode { Hold, Loop, None };
enum class SCRIPT() DirectorUpdateMode { GameTime, UnscaledGameTime, Manual };
enum class SCRIPT() PlayState { Paused, Playing };

} // namespace Engine

// PlayableDirector: plays a TimelineAsset on the scene objects bound to its tracks.
//
//     auto director = stage->AddComponent<PlayableDirector>();
//     director->playableAsset(timeline);
//     director->SetGenericBinding(timeline->tracks[0], hero->GetComponent<Animator>());
//     director->clipStarted.Add(onStart);     // (director, clip), once each time a clip's cover is entered
//     director->Play();                       // builds the graph now; evaluates in the frame's step
//
// Play builds the graph at once: per track its mixer, then one playable a clip, then the
// OnPlayableCreate notices; so scripts can reach the live behaviours before the first
// evaluation, which runs in the frame's director step (after the animators, before the late
// updates), on game or unscaled time. At the end the wrap mode holds the last frame (Hold, no end
// reported), starts again from 0 keeping the graph (Loop), or stops (None). Stop and a new asset
// destroy the graph; Stop reports no clip ends.
//
// Every clip start and end reaches clipStarted and clipEnded once: across a jump ends come
// first (by end time), then starts (by start time, ties in track order). A seek, Stop or Destroy
// made inside an evaluation takes effect after it, and the next evaluation is at exactly the new
// time; evaluation never re-enters. A muted track neither sounds nor reports.
//
// The director holds its asset while it has it. Bindings are per track; exposed references are
// objects under names that clip assets resolve (ExposedReference).
#pragma once
#include "engine/timeline/timeline.h"

#include <map>
#include <unordered_map>

namespace Engine {

class SCRIPT() PlayableDirector final : public Component {
public:
    PlayableDirector();
    ~PlayableDirector() override;

    STORED() PROPERTY Ref<TimelineAsset> playableAsset() const noexcept { return asset_; }
    /// A new asset destroys the graph (and stops).
    PROPERTY void playableAsset(const Ref<TimelineAsset>& asset);
    STORED() PROPERTY DirectorWrapMode extrapolationMode() const noexcept { return wrap_; }
    PROPERTY void extrapolationMode(DirectorWrapMode m) noexcept { wrap_ = m; }
    STORED() PROPERTY DirectorUpdateMode timeUpdateMode() const noexcept { return updateMode_; }
    PROPERTY void timeUpdateMode(DirectorUpdateMode m) noexcept { updateMode_ = m; }
    STORED() PROPERTY bool playOnAwake() const noexcept { return playOnAwake_; }
    PROPERTY void playOnAwake(bool on) noexcept { playOnAwake_ = on; }
    STORED() PROPERTY double initialTime() const noexcept { return initialTime_; }
    PROPERTY void initialTime(double t) noexcept { initialTime_ = t; }

    PROPERTY double time() const noexcept { return time_; }
    /// A seek: the next evaluation is at exactly t (made inside an evaluation, after it).
    PROPERTY void time(double t);
    PROPERTY double duration() const;
    PROPERTY PlayState state() const noexcept { return playing_ ? PlayState::Playing : PlayState::Paused; }
    /// Whether a graph is built.
    PROPERTY bool playableGraphValid() const noexcept { return built_; }
    /// Whether it is inside an evaluation (a seek made now takes effect after it).
    NOSCRIPT bool IsEvaluating() const noexcept { return evaluating_; }

    void Play();
    void Play(const Ref<TimelineAsset>& asset);
    void Play(const Ref<TimelineAsset>& asset, DirectorWrapMode mode);
    void Pause();
    void Resume();
    /// Destroys the graph, back to the initial time; no clip end is reported.
    void Stop();
    /// Evaluates at the present time now (building the graph if there is none).
    void Evaluate();
    /// Builds the graph without playing.
    void RebuildGraph();

    void SetGenericBinding(const Ref<TrackAsset>& track, const Ref<Object>& value);
    Ref<Object> GetGenericBinding(const Ref<TrackAsset>& track) const;
    /// Binds every track of that name (a stream name); returns how many.
    int SetBindingByName(const std::string& trackName, const Ref<Object>& value);
    void ClearGenericBinding(const Ref<TrackAsset>& track);

    void SetReferenceValue(const std::string& name, const Ref<Object>& value);
    /// none when nothing is held under name.
    Ref<Object> GetReferenceValue(const std::string& name) const;
    void ClearReferenceValue(const std::string& name);

    /// The playable of a clip in the built graph; none when none.
    Ref<Playable> GetClipPlayable(const Ref<TimelineClip>& clip) const;
    /// The mixer playable of a track in the built graph; none when none.
    Ref<Playable> GetTrackMixer(const Ref<TrackAsset>& track) const;

    Event<Ref<PlayableDirector>> played;
    Event<Ref<PlayableDirector>> paused;
    Event<Ref<PlayableDirector>> stopped;
    Event<Ref<PlayableDirector>, Ref<TimelineClip>> clipStarted;
    Event<Ref<PlayableDirector>, Ref<TimelineClip>> clipEnded;

    /// Steps every playing director, for the frame loop.
    NOSCRIPT static void UpdateAll();

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnDestroy() override;

private:
    /// An input as the evaluation walks them: what it reads every frame side by side.
    struct Slot {
        const TimelineClip* clip; ///< held by the playable
        Playable* playable;       ///< held by the mixer's inputs
        std::size_t input;
        bool playing; ///< the playable's isPlaying, kept here too
    };
    struct Track {
        Ref<TrackAsset> asset;
        Ref<Playable> mixer;
        std::vector<Slot> byStart; ///< the inputs by start, stable
    };
    Ref<TimelineAsset> asset_;
    DirectorWrapMode wrap_ = DirectorWrapMode::Hold;
    DirectorUpdateMode updateMode_ = DirectorUpdateMode::GameTime;
    bool playOnAwake_ = true;
    double initialTime_ = 0;
    double time_ = 0;
    bool playing_ = false;
    bool built_ = false;
    bool evaluating_ = false;
    bool seekPending_ = false;
    bool stopPending_ = false;
    bool destroyPending_ = false;
    bool everEvaluated_ = false;
    /// The end of the graph's last clip, as its last evaluation read it (the timeline's length
    /// without a fixed duration, found without a second walk over the clips).
    double graphEnd_ = -1;
    std::vector<Track> graph_;
    std::unordered_map<const TrackAsset*, Ref<Object>> bindings_;
    std::map<std::string, Ref<Object>> references_;
    struct Notice {
        double at;
        std::size_t seq;
        Playable* playable; ///< of the graph being evaluated, which outlives the evaluation
    };
    std::vector<Notice> ends_, starts_;
    int registryIndex_ = -1;

    void Build();
    void DestroyGraph();
    void EvaluateAt(double t, double dt, bool seek, double total);
    void Step(double dt);
    void AfterEvaluation();
    /// Runs f, logging what fails (a template, so that evaluating allocates nothing).
    template <class F>
    void Call(const char* what, F&& f);
};

} // namespace Engine

// More story tracks and two small players of timelines:
//
//   PostProcessTrack    each PostProcessClip blends its profile into the picture over its time: a
//                       global volume (weight by the clip's weightCurve over its normalized time)
//                       lives while the clip plays
//   DrawTenEventTrack   (Game.DrawCloth) the ten-draw presentation's named clip events, to the
//                       Lua actions registered with DrawTenEventManager.Instance
//   PlayTimeLine        plays the directors under its object one after another, Interval
//                       seconds apart: after Begin(), wait, play the first for its duration,
//                       wait, play the next...
//   TimeLineTest        lists a director's custom tracks and their clips in the log
//
//     Native.Game.DrawCloth.DrawTenEventManager.Instance:SetEnterClip(function(name) print(name) end)
//
// Main thread only.
#pragma once
#include "engine/graphics/post_processing.h"
#include "engine/math/curve.h"
#include "story/dialogue/tracks/clip_watch.h"

#include <map>
#include <string>
#include <vector>

// ---- post-processing ----

class SCRIPT(Lua) PostProcessBehaviour final : public Engine::PlayableBehaviour {
public:
    /// Made at the clip's start, gone at its end.
    Engine::Ref<Engine::Volume> volume;
    STORED() Engine::Ref<Engine::VolumeProfile> profile;
    /// The render layer of the volume's object (0 to 31).
    STORED() std::int32_t layer = 0;
    STORED() Engine::AnimationCurve weightCurve = Engine::AnimationCurve::Linear(0, 0, 1, 1);

    /// The volume's weight = weightCurve(time), once the volume exists.
    void ChangeWeight(float time);

    void OnBehaviourPlay(const Engine::Ref<Engine::Playable>& playable,
                         const Engine::FrameData& info) override;
    void OnBehaviourPause(const Engine::Ref<Engine::Playable>& playable,
                          const Engine::FrameData& info) override;
    void OnGraphStop(const Engine::Ref<Engine::Playable>& playable) override;

private:
    void DropVolume();
};

class SCRIPT(Lua) PostProcessClip final : public Engine::PlayableAsset {
public:
    STORED("template") Engine::Ref<PostProcessBehaviour> template_ = Engine::MakeRef<PostProcessBehaviour>();
    /// Extrapolation and blending (2 | 16).
    PROPERTY int clipCaps() const noexcept { return 18; }
    Engine::Ref<Engine::PlayableBehaviour>
    CreateBehaviour(const Engine::Ref<Engine::PlayableDirector>& d) override;
};

class SCRIPT(Lua) PostProcessMixerBehaviour final : public Engine::PlayableBehaviour {
public:
    void ProcessFrame(const Engine::Ref<Engine::Playable>& playable, const Engine::FrameData& info,
                      const Engine::Ref<Engine::Object>& playerData) override;
};

class SCRIPT(Lua) PostProcessTrack final : public Engine::TrackAsset {
public:
    Engine::Ref<Engine::PlayableBehaviour>
    CreateTrackMixer(const Engine::Ref<Engine::PlayableDirector>& d) override;
};

// ---- the ten-draw presentation's events ----

namespace Game::DrawCloth {

/// Where the draw-ten clips' events go: one instance, made on first use, attached to nothing.
class SCRIPT(Lua) DrawTenEventManager final : public Engine::Object {
public:
    using Action = Engine::Callback<void(std::string)>;
    Action enterClipFunc;
    Action exitClipFunc;

    PROPERTY static Engine::Ref<DrawTenEventManager> Instance();
    void SetEnterClip(Action action) { enterClipFunc = std::move(action); }
    void SetExitClip(Action action) { exitClipFunc = std::move(action); }
    /// The action with the clip's name; nothing while none is set.
    void OnEnterClip(const std::string& name);
    void OnExitClip(const std::string& name);
};

/// Lets a scene's scripts hand their two actions to the manager.
class SCRIPT(Lua) DrawTenEvent final : public Engine::Component {
public:
    DrawTenEventManager::Action enterClipFunc;
    DrawTenEventManager::Action exitClipFunc;
    /// Copies both actions to the manager's instance.
    void SetFunc();
};

class DrawTenEventTrackBehaviour;

class SCRIPT(Lua) DrawTenEventCtrlClipBehaviour final : public DialogueTimeline::WatchedClipBehaviour {
public:
    /// The event's name.
    STORED() std::string name;
    /// The director that plays the graph (stored only).
    Engine::Ref<Engine::PlayableDirector> player;
    Engine::Ref<DrawTenEventTrackBehaviour> track;
    bool _processing = false;
    Engine::Ref<Engine::TimelineClip> self;

    void EnterClip(const Engine::Ref<Engine::Playable>& playable, const Engine::FrameData& info) override;
    void ExitClip(const Engine::Ref<Engine::Playable>& playable, const Engine::FrameData& info) override;
    void OnPlayableCreate(const Engine::Ref<Engine::Playable>& playable) override;
};

class SCRIPT(Lua) DrawTenEventCtrlClip final : public Engine::PlayableAsset {
public:
    STORED("template")
    Engine::Ref<DrawTenEventCtrlClipBehaviour> template_ = Engine::MakeRef<DrawTenEventCtrlClipBehaviour>();
    Engine::Ref<Engine::PlayableBehaviour>
    CreateBehaviour(const Engine::Ref<Engine::PlayableDirector>& d) override;
};

class SCRIPT(Lua) DrawTenEventTrackBehaviour final : public DialogueTimeline::WatchingTrackBehaviour {
public:
    Engine::Ref<Engine::PlayableDirector> player;
    void OnGraphStart(const Engine::Ref<Engine::Playable>& playable) override;
};

class SCRIPT(Lua) DrawTenEventTrack final : public Engine::TrackAsset {
public:
    Engine::Ref<Engine::PlayableBehaviour>
    CreateTrackMixer(const Engine::Ref<Engine::PlayableDirector>& d) override;
};

} // namespace Game::DrawCloth

// ---- players of directors ----

/// Plays the directors on its object and below one after another, Interval seconds apart.
class SCRIPT(Lua) PlayTimeLine final : public Engine::Component {
public:
    std::vector<Engine::Ref<Engine::PlayableDirector>> m_Directors;
    STORED() float Interval = 2.0f;
    float m_CurTime = 0;
    std::int32_t m_CurIndex = -1;
    bool m_IsBegin = false;

    /// Starts the sequence (ignored while one runs).
    void Begin();

protected:
    void OnStart() override;
    void OnUpdate() override;
};

/// Writes the custom tracks of its director's timeline, with their clips, to the log.
class SCRIPT(Lua) TimeLineTest final : public Engine::Component {
public:
    STORED() Engine::Ref<Engine::PlayableDirector> m_director;
    /// Stream name to track.
    std::map<std::string, Engine::Ref<Engine::TrackAsset>> m_binding;

protected:
    void OnCreate() override;
};

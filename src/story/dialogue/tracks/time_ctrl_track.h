// The time-control track: named sections of a timeline that loop until a script moves on, or
// that jump to another section when they end. TimeLineDirector finds it under the name "Ctrl"
// (GoTo(name), TimeCtrlStatus()).
//
//     { "$type": "TimeCtrlTrack", "name": "Ctrl",
//       "clips": [ { "$type": "Engine.TimelineClip", "start": 0, "duration": 2,
//                    "asset": { "$type": "TimeCtrlClip",
//                               "template": { "$type": "TimeCtrlClipBehaviour", "name": "Intro",
//                                             "goTo": 2, "arg": "Battle" } } },
//                  { "$type": "Engine.TimelineClip", "start": 2, "duration": 3,
//                    "asset": { "$type": "TimeCtrlClip",
//                               "template": { "$type": "TimeCtrlClipBehaviour", "name": "Battle",
//                                             "goTo": 1 } } } ] }
//
// When the play head leaves a section its mode acts: None does nothing, Self jumps back to the
// section's start, Other jumps to the section named by arg. A jump keeps the section that is left
// from acting on its end. The director that plays the track loops the whole timeline at its end.
// Main thread only.
#pragma once
#include "story/dialogue/tracks/clip_watch.h"

#include <map>
#include <string>

class TimeCtrlTrack;
class TimeCtrlTrackBehaviour;

class SCRIPT(Lua) TimeCtrlClipBehaviour final : public DialogueTimeline::WatchedClipBehaviour {
public:
    enum class SCRIPT(Lua) goToType { None = 0, Self = 1, Other = 2 };

    /// The section's name; a new clip gets 32 random hexadecimal digits.
    STORED() std::string name = NewName();
    STORED() goToType goTo = goToType::None;
    /// The section that Other goes to.
    STORED() std::string arg;
    /// The clip's position by start time.
    std::int32_t index = -1;
    Engine::Ref<TimeCtrlTrackBehaviour> track;
    Engine::Ref<Engine::TimelineClip> self;
    /// The director that plays the graph (stored only).
    Engine::Ref<Engine::PlayableDirector> player;
    bool _processing = false;
    double _timecount = 0;

    void EnterClip(const Engine::Ref<Engine::Playable>& playable, const Engine::FrameData& info) override {}
    /// Acts on the section's mode.
    void ExitClip(const Engine::Ref<Engine::Playable>& playable, const Engine::FrameData& info) override;
    void OnPlayableCreate(const Engine::Ref<Engine::Playable>& playable) override;
    /// Lets go of the clip, the track's mixer and the director, which refer back to it.
    void OnPlayableDestroy(const Engine::Ref<Engine::Playable>& playable) override;

    /// 128 bits from the system's entropy, as 32 lowercase hexadecimal digits: a seeded game
    /// generator never repeats them.
    NOSCRIPT static std::string NewName();
};

class SCRIPT(Lua) TimeCtrlClip final : public Engine::PlayableAsset {
public:
    STORED("template")
    Engine::Ref<TimeCtrlClipBehaviour> template_ = Engine::MakeRef<TimeCtrlClipBehaviour>();
    Engine::Ref<Engine::PlayableBehaviour>
    CreateBehaviour(const Engine::Ref<Engine::PlayableDirector>& d) override;
};

class SCRIPT(Lua) TimeCtrlTrackBehaviour final : public DialogueTimeline::WatchingTrackBehaviour {
public:
    /// Section name to clip (the first clip of a name).
    std::map<std::string, Engine::Ref<Engine::TimelineClip>> clipNameDic;
    /// The clips by start time (ties in track order).
    std::vector<Engine::Ref<Engine::TimelineClip>> clipIndextList;
    Engine::Ref<TimeCtrlTrack> asset;
    /// The section under the play head this frame; empty between sections.
    std::string _currentClipName;
    Engine::Ref<Engine::PlayableDirector> player;

    /// Jumps to the start of the named section (no such section: nothing).
    void GoTo(const std::string& tagname);
    void GoToIndex(int index);
    /// The current section's template; none between sections.
    PROPERTY Engine::Ref<TimeCtrlClipBehaviour> currentClip() const;

    void OnGraphStart(const Engine::Ref<Engine::Playable>& playable) override;
    /// Undoes the links that the track's clips, their templates and the track hold to this
    /// mixer, so that a timeline whose graph is gone is freed.
    void OnPlayableDestroy(const Engine::Ref<Engine::Playable>& playable) override;

protected:
    void BeginStep() override { _currentClipName.clear(); }
    void SeeInput(const Engine::Ref<DialogueTimeline::WatchedClipBehaviour>& b, float w) override;
};

class SCRIPT(Lua) TimeCtrlTrack final : public Engine::TrackAsset {
public:
    Engine::Ref<TimeCtrlTrackBehaviour> behaviour;
    STORED() bool DebugMode = false;

    /// Nothing before the track's graph exists.
    void GoTo(const std::string& tagname);
    Engine::Ref<TimeCtrlClipBehaviour> GetCurrentClip() const;

    Engine::Ref<Engine::PlayableBehaviour>
    CreateTrackMixer(const Engine::Ref<Engine::PlayableDirector>& d) override;
};

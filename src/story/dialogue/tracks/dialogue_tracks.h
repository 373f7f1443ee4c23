// The tracks of a timeline dialogue. None of them animates anything: each watches its clips start
// and end while the timeline plays and tells the Lua scripts through DialogueManager, which show
// and play what the clips name.
//
//     track                     clip asset (its clipBehaviour)      reports
//     DialogueCtrlTrack "Ctrl"  DialogueCtrlClip                    PlayTimeline(data, isStart)
//     DialogueCGTrack           DialogueCGClip                      RefreshCGItem(show, CGName, fade)
//     DialogueMusicTrack        DialogueMusicClip                   RefreshAudio(Music, ...)
//     DialogueSFXTrack          DialogueSFXClip                     RefreshAudio(audioType, ...)
//     DialogueTalkTrack         DialogueTalkClip                    RefreshTimelineTalk(data, show)
//     AudioSubtitleTrack        Engine.AudioPlayableAsset           CVSubtitle(key, show, length)
//
// The control track's clips are the dialogue's steps: when its mixer is made, each clip gets the
// dialogue id chapter * 10000 + its position by start time (written into the clip's own data
// record, so it stays on the loaded asset), and the track is named "Ctrl", under which
// TimeLineDirector.DialogueGoTo jumps to a step by id:
//
//     { "$type": "DialogueTimeline.DialogueCtrlTrack", "DialogueChapterID": 12,
//       "clips": [ { "$type": "Engine.TimelineClip", "start": 0, "duration": 2,
//                    "asset": { "$type": "DialogueTimeline.DialogueCtrlClip",
//                               "clipBehaviour": { "$type": "DialogueTimeline.DialogueCtrlClipBehaviour",
//                                                  "data": { "$type": "DiaTimelineCtrlData" } } } } ] }
//
// A jump keeps the control track from reporting the end of the step it leaves. The subtitle
// track also sounds its voices (it may be a "$" dub track, muted unless it is the chosen dub).
// Talk and subtitle reports are made only while the game plays. Main thread only.
#pragma once
#include "engine/media/audio_clip.h"
#include "story/dialogue/dialogue_data.h"
#include "story/dialogue/dialogue_manager.h"
#include "story/dialogue/tracks/clip_watch.h"

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace DialogueTimeline {

class DialogueCtrlTrack;
class DialogueCtrlTrackBehaviour;
class DialogueTalkTrack;

// ---- control ----

class SCRIPT(Lua) DialogueCtrlClipBehaviour final : public WatchedClipBehaviour {
public:
    /// Authored; shared by every copy, so the ids set at build stay on the asset.
    STORED() Engine::Ref<DiaTimelineCtrlData> data;
    /// The clip's position by start time.
    std::int32_t index = -1;
    Engine::Ref<DialogueCtrlTrackBehaviour> track;
    Engine::Ref<Engine::TimelineClip> self;

    /// PlayTimeline(data, true), unless the step's goTo is Self.
    void EnterClip(const Engine::Ref<Engine::Playable>& playable, const Engine::FrameData& info) override;
    /// PlayTimeline(data, false).
    void ExitClip(const Engine::Ref<Engine::Playable>& playable, const Engine::FrameData& info) override;
};

class SCRIPT(Lua) DialogueCtrlClip final : public Engine::PlayableAsset {
public:
    STORED()
    Engine::Ref<DialogueCtrlClipBehaviour> clipBehaviour = Engine::MakeRef<DialogueCtrlClipBehaviour>();
    Engine::Ref<Engine::PlayableBehaviour>
    CreateBehaviour(const Engine::Ref<Engine::PlayableDirector>& d) override;
};

class SCRIPT(Lua) DialogueCtrlTrackBehaviour final : public WatchingTrackBehaviour {
public:
    /// Dialogue id to clip.
    std::map<std::int32_t, Engine::Ref<Engine::TimelineClip>> clipDic;
    /// The clips by start time (ties in track order).
    std::vector<Engine::Ref<Engine::TimelineClip>> clipIndextList;
    Engine::Ref<DialogueCtrlTrack> asset;
    /// The id of the step under the play head this frame; -1 between steps.
    std::int32_t _curDialogueId = -1;
    /// The director that plays the graph; none: jumps do nothing.
    Engine::Ref<Engine::PlayableDirector> player;

    /// Jumps to the start of the step with that id (no id: nothing).
    void GoTo(int id);
    /// Jumps to the start of the index-th step by start time (out of range: nothing).
    void GoToIndex(int index);
    /// The step under the play head (its template), none between steps.
    PROPERTY Engine::Ref<DialogueCtrlClipBehaviour> currentClip() const;

    void OnGraphStart(const Engine::Ref<Engine::Playable>& playable) override;

protected:
    void BeginStep() override { _curDialogueId = -1; }
    void SeeInput(const Engine::Ref<WatchedClipBehaviour>& b, float w) override;
};

class SCRIPT(Lua) DialogueCtrlTrack final : public Engine::TrackAsset {
public:
    Engine::Ref<DialogueCtrlTrackBehaviour> behaviour;
    STORED() bool DebugMode = false;
    /// The chapter whose dialogue ids the clips get.
    STORED() std::int32_t DialogueChapterID = 0;

    /// Jumps the director to the step with dialogue id Id; nothing before the graph exists.
    void GoTo(int Id);
    /// The step under the play head; none between steps or before the graph exists.
    Engine::Ref<DialogueCtrlClipBehaviour> GetCurrentClip() const;

    Engine::Ref<Engine::PlayableBehaviour>
    CreateTrackMixer(const Engine::Ref<Engine::PlayableDirector>& d) override;
};

// ---- CG, music, sound effects ----

class SCRIPT(Lua) DialogueCGClipBehaviour final : public WatchedClipBehaviour {
public:
    STORED() std::string CGName;
    STORED() float fadeInTime = 0.3f;
    STORED() float fadeOutTime = 0.3f;
    Engine::Ref<Engine::TimelineClip> self;
    void EnterClip(const Engine::Ref<Engine::Playable>& playable, const Engine::FrameData& info) override;
    void ExitClip(const Engine::Ref<Engine::Playable>& playable, const Engine::FrameData& info) override;
};

class SCRIPT(Lua) DialogueCGClip final : public Engine::PlayableAsset {
public:
    STORED() Engine::Ref<DialogueCGClipBehaviour> clipBehaviour = Engine::MakeRef<DialogueCGClipBehaviour>();
    Engine::Ref<Engine::PlayableBehaviour>
    CreateBehaviour(const Engine::Ref<Engine::PlayableDirector>& d) override;
};

class SCRIPT(Lua) DialogueCGTrackBehaviour final : public WatchingTrackBehaviour {};

class SCRIPT(Lua) DialogueCGTrack final : public Engine::TrackAsset {
public:
    Engine::Ref<DialogueCGTrackBehaviour> behaviour;
    Engine::Ref<Engine::PlayableBehaviour>
    CreateTrackMixer(const Engine::Ref<Engine::PlayableDirector>& d) override;
};

class SCRIPT(Lua) DialogueMusicClipBehaviour final : public WatchedClipBehaviour {
public:
    STORED() std::string MusicName;
    /// Stored only: music is always reported as not looping.
    STORED() bool isLoop = false;
    /// Whether the clip's end stops the music.
    STORED() bool needStopMusic = false;
    STORED() float fadeInTime = 2.0f;
    STORED() float fadeOutTime = 2.0f;
    Engine::Ref<Engine::TimelineClip> self;
    void EnterClip(const Engine::Ref<Engine::Playable>& playable, const Engine::FrameData& info) override;
    void ExitClip(const Engine::Ref<Engine::Playable>& playable, const Engine::FrameData& info) override;
};

class SCRIPT(Lua) DialogueMusicClip final : public Engine::PlayableAsset {
public:
    STORED()
    Engine::Ref<DialogueMusicClipBehaviour> clipBehaviour = Engine::MakeRef<DialogueMusicClipBehaviour>();
    Engine::Ref<Engine::PlayableBehaviour>
    CreateBehaviour(const Engine::Ref<Engine::PlayableDirector>& d) override;
};

class SCRIPT(Lua) DialogueMusicTrackBehaviour final : public WatchingTrackBehaviour {};

class SCRIPT(Lua) DialogueMusicTrack final : public Engine::TrackAsset {
public:
    Engine::Ref<DialogueMusicTrackBehaviour> behaviour;
    Engine::Ref<Engine::PlayableBehaviour>
    CreateTrackMixer(const Engine::Ref<Engine::PlayableDirector>& d) override;
};

class SCRIPT(Lua) DialogueSFXClipBehaviour final : public WatchedClipBehaviour {
public:
    STORED() std::string SFXName;
    STORED() bool isLoop = false;
    STORED() float fadeInTime = 0;
    STORED() float fadeOutTime = 0;
    STORED() DialogueManager::DiaAudioType audioType = DialogueManager::DiaAudioType::SFX;
    Engine::Ref<Engine::TimelineClip> self;
    void EnterClip(const Engine::Ref<Engine::Playable>& playable, const Engine::FrameData& info) override;
    void ExitClip(const Engine::Ref<Engine::Playable>& playable, const Engine::FrameData& info) override;
};

class SCRIPT(Lua) DialogueSFXClip final : public Engine::PlayableAsset {
public:
    STORED()
    Engine::Ref<DialogueSFXClipBehaviour> clipBehaviour = Engine::MakeRef<DialogueSFXClipBehaviour>();
    Engine::Ref<Engine::PlayableBehaviour>
    CreateBehaviour(const Engine::Ref<Engine::PlayableDirector>& d) override;
};

class SCRIPT(Lua) DialogueSFXTrackBehaviour final : public WatchingTrackBehaviour {};

class SCRIPT(Lua) DialogueSFXTrack final : public Engine::TrackAsset {
public:
    Engine::Ref<DialogueSFXTrackBehaviour> behaviour;
    Engine::Ref<Engine::PlayableBehaviour>
    CreateTrackMixer(const Engine::Ref<Engine::PlayableDirector>& d) override;
};

// ---- talk ----

class SCRIPT(Lua) DialogueTalkClipBehaviour final : public WatchedClipBehaviour {
public:
    STORED() Engine::Ref<DiaTimelineTalkData> data;
    Engine::Ref<Engine::TimelineClip> self;
    Engine::Ref<DialogueTalkTrack> track;
    void EnterClip(const Engine::Ref<Engine::Playable>& playable, const Engine::FrameData& info) override;
    void ExitClip(const Engine::Ref<Engine::Playable>& playable, const Engine::FrameData& info) override;
};

class SCRIPT(Lua) DialogueTalkClip final : public Engine::PlayableAsset {
public:
    STORED()
    Engine::Ref<DialogueTalkClipBehaviour> clipBehaviour = Engine::MakeRef<DialogueTalkClipBehaviour>();
    Engine::Ref<Engine::PlayableBehaviour>
    CreateBehaviour(const Engine::Ref<Engine::PlayableDirector>& d) override;
};

class SCRIPT(Lua) DialogueTalkTrackBehaviour final : public WatchingTrackBehaviour {
public:
    /// The scene object whose director plays the graph.
    Engine::Ref<Engine::SceneObject> owner;

protected:
    bool Reports() const override;
};

class SCRIPT(Lua) DialogueTalkTrack final : public Engine::TrackAsset {
public:
    Engine::Ref<DialogueTalkTrackBehaviour> behaviour;
    /// The text table of all its lines; empty: each clip keeps its own.
    STORED() std::string excelName;
    // Authoring fields, not read at run time.
    STORED() std::int32_t startDialogID = 0;
    STORED() std::int32_t endDialogID = 0;
    STORED() std::vector<Engine::Ref<DiaTimelineTalkData>> mTalkDataList;
    STORED() std::vector<std::string> mTalkstrList;

    /// Points every clip at this track and gives it the track's text table when there is one.
    void RefreshTrack();
    Engine::Ref<Engine::PlayableBehaviour>
    CreateTrackMixer(const Engine::Ref<Engine::PlayableDirector>& d) override;
};

// ---- subtitled voices ----

/// Sounds its voice clips (as an audio track does) and reports each one's start and end.
class SCRIPT(Lua) AudioTrackTrackBehaviour final : public Engine::PlayableBehaviour {
public:
    /// The weight each clip's playable had in the previous frame.
    NOSCRIPT std::unordered_map<Engine::Ref<Engine::Playable>, float> clipDic;

    /// CVSubtitle(the name without its language suffix, true, the clip's length).
    void OnClipEnter(const Engine::Ref<Engine::AudioClip>& clip);
    /// CVSubtitle(the name without its language suffix, false, 0).
    void OnClipExit(const Engine::Ref<Engine::AudioClip>& clip);

    void ProcessFrame(const Engine::Ref<Engine::Playable>& playable, const Engine::FrameData& info,
                      const Engine::Ref<Engine::Object>& playerData) override;
    void OnGraphStop(const Engine::Ref<Engine::Playable>& playable) override;
    NOSCRIPT Engine::Ref<Engine::PlayableBehaviour> sound;
};

class SCRIPT(Lua) AudioSubtitleTrack final : public Engine::TrackAsset {
public:
    struct SCRIPT(Lua) TrackProperties {
        /// Stored only.
        STORED() float volume = 1;
    };
    STORED() TrackProperties m_TrackProperties;

    /// A new clip playing clip, as long as it, named after it; none for none.
    Engine::Ref<Engine::TimelineClip> CreateClip(const Engine::Ref<Engine::AudioClip>& clip);
    Engine::Ref<Engine::PlayableBehaviour>
    CreateTrackMixer(const Engine::Ref<Engine::PlayableDirector>& d) override;
};

} // namespace DialogueTimeline

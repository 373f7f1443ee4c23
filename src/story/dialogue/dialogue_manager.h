// DialogueManager: the one way between dialogue playback and the game's Lua scripts.
//
// The dialogue tracks and the sound player report through it; each report goes to a fixed Lua
// global, looked up by name the first time it is needed and kept (a missing global is looked up
// again on the next call, and a call while it is missing does nothing):
//
//     PlayTimeline(data, isStart)            "PlayTimeline"        control clips start and end
//     RefreshTimelineTalk(data, show)        "RefreshTimelineTalk" talk clips
//     RefreshCGItem(isShow, cgName, fade)    "RefreshCGItem"
//     RefreshAudio(type, isPlay, name, easeDuration, isLoop)  "RefreshAudio"
//     AudioSubtitleFunc(key, show, length)   "CVSubtitle"          subtitled voice lines
//     OpenDialoguePanel / OpenTimelinePanel  "EditorOpenDialoguePanel" / "EditorOpenTimelinePanel",
//                                            after "require 'DialogueDataMgr'" while unset
//
// A lazily made singleton; the Lua host's reset releases it, which empties the five playback
// functions (the two panel ones are kept, and read as unset once their Lua environment is gone).
// Main thread only.
#pragma once
#include "core/singleton/single_instance.h"
#include "engine/base/callback.h"
#include "engine/math/vector.h"
#include "engine/reflect/annotations.h"
#include "engine/scene/transform.h"
#include "story/dialogue/dialogue_data.h"
#include "story/dialogue/player/timeline_director.h"

#include <string>
#include <vector>

class SCRIPT(Lua) DialogueManager final : public Util::SingleInstance::SingleInstance<DialogueManager> {
public:
    enum class SCRIPT(Lua) DiaAudioType { Music = 0, SFX = 1, Voice = 2 };

    using EditorOpenDialoguePanel = Engine::Callback<void(int, int)>;
    using EditorOpenTimelinePanel = Engine::Callback<void(std::string, int)>;
    using AudioSubtitleHandler = Engine::Callback<void(std::string, bool, float)>;
    using RefrehsDialogueTimelineTalkFunc = Engine::Callback<void(Engine::Ref<DiaTimelineTalkData>, bool)>;
    using RefreshCGItemFunc = Engine::Callback<void(bool, std::string, float)>;
    using RefreshAudioFunc = Engine::Callback<void(int, bool, std::string, float, bool)>;
    using PlayTimelineFunc = Engine::Callback<void(Engine::Ref<DiaTimelineCtrlData>, bool)>;

    /// Only kept here for the scripts' timeline auto-play.
    bool TimelineAutoPlay = false;
    void SetAutoPlay(bool autoPlay) { TimelineAutoPlay = autoPlay; }

    void RefreshTimelineTalk(const Engine::Ref<DiaTimelineTalkData>& data, bool show);
    void RefreshCGItem(bool isShow, const std::string& cgName, float fadeTime);
    void RefreshAudio(int audioType, bool isPlay, const std::string& name, float easyDur, bool isLoop);
    void PlayTimeline(const Engine::Ref<DiaTimelineCtrlData>& data, bool isStart);
    void AudioSubtitleFunc(const std::string& key, bool show, float length);
    void OpenDialoguePanel(DialogueType type, int id);
    void OpenTimelinePanel(const std::string& timelineRes, int diaId);

    /// Puts trans and its active descendants on the named layer (an unknown name: nothing).
    static void ChangeLayer(const Engine::Ref<Engine::Transform>& trans, const std::string& layerName);
    /// The section names of the director's time-control track "Ctrl", in clip order, without
    /// loop sections and empty names; empty for any other kind of "Ctrl" or none.
    static std::vector<std::string>
    GetTimeCtrlClipNames(const Engine::Ref<Util::TimelinePlayer::TimeLineDirector>& timeLineDir);
    /// The data records of the director's dialogue control track "Ctrl" (the clips' own), in
    /// clip order; empty for any other kind of "Ctrl" or none.
    static std::vector<Engine::Ref<DiaTimelineCtrlData>>
    GetTimelineDataList(const Engine::Ref<Util::TimelinePlayer::TimeLineDirector>& timeLineDir);
    static bool CheckEndsWith(const std::string& str, const std::string& endStr);
    /// The local rotation's Euler angles in degrees.
    static void GetTransEulerAngles(const Engine::Ref<Engine::Transform>& trans, float& x, float& y,
                                    float& z);
    /// The vector through the transform's local-to-world matrix as a direction (no position).
    static Engine::Vector3 LocalToWorld(const Engine::Ref<Engine::Transform>& trans, float localX,
                                        float localY, float localZ);
    /// The angle in degrees whose cosine is given.
    static float Rad2Deg(float cosValue);
    static std::string GetDiaAssetById(DialogueType type, int id) {
        return DialogueDefine::GetDiaAssetById(type, id);
    }
    /// clipIndex + trackIndex * 10000, wrapping as 32-bit integers do.
    static int CalculateIndex(int trackIndex, int clipIndex) {
        return static_cast<int>(static_cast<std::uint32_t>(clipIndex) +
                                static_cast<std::uint32_t>(trackIndex) * 10000u);
    }
    /// The level that holds the dialogue, as JSON; "" when the resource service does not know it.
    std::string GetDialogueItemJson(DialogueType type, int id);

    void OnReleaseAll() override;

private:
    friend class Util::SingleInstance::SingleInstance<DialogueManager>;
    DialogueManager();

    EditorOpenDialoguePanel editorOpenDialoguePanel;
    EditorOpenTimelinePanel editorOpenTimelinePanel;
    AudioSubtitleHandler audioSubtitleHandler;
    RefrehsDialogueTimelineTalkFunc refreshDialogueTimelineTalk;
    RefreshCGItemFunc refreshCGItem;
    RefreshAudioFunc refreshAudio;
    PlayTimelineFunc playTimeline;
};

using SingleInstance_DialogueManager SCRIPT(Lua) = Util::SingleInstance::SingleInstance<DialogueManager>;

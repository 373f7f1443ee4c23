// TimeLineDirector: how the Lua scripts play a timeline on a scene object. It wraps the
// object's Engine.PlayableDirector (added when missing), indexes the timeline's tracks by stream
// name (the track's name; the first track of a name wins) so that scripts bind scene objects to
// them by name, mutes the dub tracks of the other languages, binds the custom clips
// (custom_clips.h) and character animation tracks to run-time objects, and jumps within a
// dialogue or time-control timeline through its track named "Ctrl".
//
//     local d = Native.Util.TimelinePlayer.TimeLinePlayer.CreatePlayer(2):GetNextDirector()
//     d:ChangeTimeLineData(timeline)
//     d:SetDubAudio("_jp")                       -- "$Voice_cn" muted, "$Voice_jp" sounds
//     d:BindAnimatorTrack("Hero", heroObject)    -- the hero's own clips replace the placeholders
//     d:BindActionTrack("Events", function() print("boom") end)
//     d:Play(0)
//
// A dub track is one whose name starts with "$"; its name ends with its language's suffix.
// The director holds one count of the asset it is given while it has it (when the asset came
// through the resource service): it releases it on a change and when it is destroyed.
// Bindings that set a clip asset's fields take effect the next time the graph is built; those
// that set a live behaviour act on the graph built now. Main thread only.
#pragma once
#include "core/app/game_start.h"
#include "engine/timeline/playable_director.h"
#include "resources/asset/resource_manager.h"
#include "resources/pool/pools.h"
#include "story/dialogue/player/custom_clips.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Util::TimelinePlayer {

class SCRIPT(Lua) TimeLineDirector final : public GameObjectUnit, public Util::Pool::IPoolObjectBase {
public:
    Engine::Ref<Engine::PlayableDirector> m_director;
    /// The timeline's tracks by stream name.
    std::map<std::string, Engine::Ref<Engine::TrackAsset>> m_binding;
    std::string m_assetName;
    /// The stream names in the order they were indexed (the integer overloads' indexes).
    std::vector<std::string> m_List;
    /// The object's direct children as found when it woke.
    std::vector<Engine::Ref<Engine::Transform>> m_childList;

    PROPERTY std::string AssetName() const { return m_assetName; }
    /// Puts every remembered child back under this object, keeping its world placement.
    void ResetTransform();
    void SetPlayAwake(bool awake);
    /// At the end: 0 hold the last frame, 1 loop, 2 none.
    void SetMode(int type);
    float GetLength();
    /// Plays ass from now on (none: nothing); the dub rule is not applied again.
    void ChangeTimeLineData(const Engine::Ref<Engine::TimelineAsset>& ass);
    /// index must lie inside m_List.
    void SetBinding(int index, const Engine::Ref<Engine::Object>& o);
    void SetBinding(const std::string& name, const Engine::Ref<Engine::Object>& o);
    Engine::Ref<Engine::Object> GetBindObject(const std::string& trackName);
    void BindAnimatorTrack(int index, const Engine::Ref<Engine::Object>& o);
    /// Binds o, and points each animation clip of the track at the character's clip of the
    /// clip's display name, where it has one.
    void BindAnimatorTrack(const std::string& trackName, const Engine::Ref<Engine::Object>& o);
    void BindCallBackTrack(const std::string& trackName, const std::string& srcName,
                           Engine::Callback<void()> action);
    void BindSetPosTrack(const std::string& trackName, const Engine::Ref<Engine::Transform>& source,
                         const Engine::Ref<AnimationControl>& target,
                         const Engine::Ref<Engine::Transform>& targetTransform);
    void BindMoveTrack(const std::string& trackName, const Engine::Ref<Engine::SceneObject>& obj);
    void BindMoveTrack(const std::string& trackName, const std::string& clipName,
                       std::optional<Engine::Vector3> startPos, Engine::Vector3 endPos);
    Engine::Ref<ObjectMoveTrack> GetMoveTrack(const std::string& trackName, const std::string& clipName);
    void BindCurveMoveTrack(const std::string& trackName, const Engine::Ref<AnimationControl>& obj1,
                            const Engine::Ref<AnimationControl>& obj2);
    void BindActionTrack(const std::string& trackName, Engine::Callback<void()> action);
    bool HaveClip(const std::string& name);
    bool HaveClip(const std::string& trackName, const std::string& clipName);
    /// Jumps the dialogue control track "Ctrl" to that dialogue id.
    void DialogueGoTo(int dialogueId);
    /// Jumps the time-control track "Ctrl" to that section.
    void GoTo(const std::string& tagname);
    /// The current section of the time-control track "Ctrl"; empty between sections.
    std::string TimeCtrlStatus();
    void Play(float time);
    void Pause();
    void Stop();
    void Resume();
    /// To 0.1 s before the end (never before 0).
    void Skip();
    float GetCurrentTime();
    float GetRemainTime();
    /// Mutes every dub track whose name does not end with langSuffix (empty: none muted).
    void SetDubAudio(const std::string& langSuffix);

    /// The track of that stream name when it is a T.
    template <class T>
    NOSCRIPT Engine::Ref<T> GetTrack(const std::string& name) const {
        auto it = m_binding.find(name);
        return it == m_binding.end() ? Engine::Ref<T>() : Engine::Cast<T>(it->second);
    }

    NOSCRIPT void PoolInitObject() override;
    NOSCRIPT void PoolUnInitObject() override;

protected:
    void OnAwake() override;
    void OnDestroy() override;

private:
    void Index();
    void Binding(const std::string& name, const Engine::Ref<Engine::Object>& o);
    const std::string& At(int index) const;
    Engine::Ref<Engine::PlayableDirector> Director();
    /// The custom-clip track of that stream name.
    Engine::Ref<Engine::PlayableTrack> CustomTrack(const std::string& name) const;
    /// The count this director holds on its asset.
    Engine::Ref<Util::Resource::ResHander> held_;
};

} // namespace Util::TimelinePlayer

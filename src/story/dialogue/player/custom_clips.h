// Custom clips for the timeline's general-purpose track (Engine.PlayableTrack): they move a scene
// object along a curve, fly it between two characters' bones, pin it to a bone, or call a script
// action. TimeLineDirector binds them to run-time objects by track and clip name.
//
// A class named ...Asset is the clip asset stored in the timeline; the class of the same name
// without "Asset" is the clip's behaviour (its per-play state and steps). Each time the director
// builds its graph, the asset prepares a new behaviour from its fields and the director's exposed
// references, and keeps it as m_track, the clip's live behaviour:
//
//     { "$type": "Engine.PlayableTrack", "name": "Props",
//       "clips": [ { "$type": "Engine.TimelineClip", "start": 0, "duration": 3, "displayName": "Fly",
//                    "asset": { "$type": "Util.TimelinePlayer.ObjectMoveTrackAsset",
//                               "m_target": { "exposedName": "ball" },
//                               "m_endPos": {"x": 4, "y": 0, "z": 0}, "m_time": 2,
//                               "m_curve": { "keys": [ {"time": 0, "value": 0, "inTangent": 1, "outTangent":
//                               1},
//                                                      {"time": 1, "value": 1, "inTangent": 1, "outTangent":
//                                                      1} ] } } } ] }
//
// A behaviour whose objects are missing (no moved object, no characters, no bone) does nothing
// for that frame. Main thread only.
#pragma once
#include "engine/base/callback.h"
#include "engine/math/curve.h"
#include "engine/math/vector.h"
#include "engine/reflect/annotations.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"
#include "engine/timeline/playable_director.h"
#include "story/character/animation_control.h"

#include <string>
#include <vector>

namespace Util::TimelinePlayer {

/// Base of the custom clip behaviours.
template <class T>
class TimeLineTrack : public Engine::PlayableBehaviour {
public:
    /// o as a T; none when it is not one.
    static Engine::Ref<T> Convert(const Engine::Ref<Engine::Object>& o) { return Engine::Cast<T>(o); }
};

/// Base of the custom clip assets: T the asset, U its behaviour.
template <class T, class U>
class TimeLineAsset : public Engine::PlayableAsset {
public:
    /// The behaviour of the clip's most recently created playable (its graph's).
    Engine::Ref<U> m_track;

    /// A copy of the template t as the behaviour of a new playable of the director's graph;
    /// kept as m_track.
    Engine::Ref<U> GetTrack(const Engine::Ref<Engine::PlayableDirector>& graph, const Engine::Ref<U>& t) {
        m_track = t ? t : Engine::MakeRef<U>();
        return m_track;
    }
    /// The child tracks of track that are Ts (clip assets are no tracks: always empty).
    static std::vector<Engine::Ref<T>> GetAsset(const Engine::Ref<Engine::TrackAsset>& track) {
        std::vector<Engine::Ref<T>> out;
        if (track)
            for (const auto& c : track->childTracks)
                if (auto t = Engine::Cast<T>(Engine::Ref<Engine::Object>(c))) out.push_back(t);
        return out;
    }
};

class ObjectMoveTrack;
class ObjectCurveMoveTrack;
class ObjectSetPosTrack;
class TimeLineCallBackTrack;
class TimeLineEventTrack;
class ObjectMoveTrackAsset;
class ObjectCurveMoveTrackAsset;
class ObjectSetPosTrackAsset;
class TimeLineCallBackAsset;
class TimeLineEventTrackAsset;

using TimeLineTrack_ObjectMoveTrack SCRIPT(Lua) = TimeLineTrack<ObjectMoveTrack>;
using TimeLineTrack_ObjectCurveMoveTrack SCRIPT(Lua) = TimeLineTrack<ObjectCurveMoveTrack>;
using TimeLineTrack_TimeLineCallBackTrack SCRIPT(Lua) = TimeLineTrack<TimeLineCallBackTrack>;
using TimeLineTrack_TimeLineEventTrack SCRIPT(Lua) = TimeLineTrack<TimeLineEventTrack>;
using TimeLineAsset_ObjectMoveTrackAsset SCRIPT(Lua) = TimeLineAsset<ObjectMoveTrackAsset, ObjectMoveTrack>;
using TimeLineAsset_ObjectCurveMoveTrackAsset
    SCRIPT(Lua) = TimeLineAsset<ObjectCurveMoveTrackAsset, ObjectCurveMoveTrack>;
using TimeLineAsset_TimeLineCallBackAsset
    SCRIPT(Lua) = TimeLineAsset<TimeLineCallBackAsset, TimeLineCallBackTrack>;
// Stored in timelines, not seen by scripts.
using TimeLineTrack_ObjectSetPosTrack SCRIPT(Stored) = TimeLineTrack<ObjectSetPosTrack>;
using TimeLineAsset_ObjectSetPosTrackAsset
    SCRIPT(Stored) = TimeLineAsset<ObjectSetPosTrackAsset, ObjectSetPosTrack>;
using TimeLineAsset_TimeLineEventTrackAsset
    SCRIPT(Stored) = TimeLineAsset<TimeLineEventTrackAsset, TimeLineEventTrack>;

/// Moves an object from a start to an end position over m_time seconds by m_curve.
class SCRIPT(Lua) ObjectMoveTrack final : public TimeLineTrack<ObjectMoveTrack> {
public:
    Engine::Ref<Engine::SceneObject> m_go;
    bool m_startWithCurPos = false;
    Engine::Vector3 m_startPos;
    Engine::Vector3 m_endPos;
    Engine::Vector3 m_offestPos;
    Engine::AnimationCurve m_curve;
    bool m_isLocal = false;
    bool m_isLookAt = false;
    float m_dis = 0;
    float m_time = 0;
    /// The move's direction, set by a look-at start.
    NOSCRIPT Engine::Vector3 m_dir;
    NOSCRIPT std::uint64_t m_startFrame = 0;

    void OnBehaviourPlay(const Engine::Ref<Engine::Playable>& playable,
                         const Engine::FrameData& info) override;
    void PrepareFrame(const Engine::Ref<Engine::Playable>& playable, const Engine::FrameData& info) override;
};

class SCRIPT(Lua) ObjectMoveTrackAsset final : public TimeLineAsset<ObjectMoveTrackAsset, ObjectMoveTrack> {
public:
    STORED() Engine::ExposedReference m_target;
    /// The moved object when m_target resolves to nothing (set by BindMoveTrack).
    Engine::Ref<Engine::SceneObject> target;
    STORED() bool m_isStartWithCurPos = false;
    /// Lets BindMoveTrack with a start position replace the start.
    STORED() bool m_isNeedChange = false;
    STORED() Engine::Vector3 m_startPos;
    STORED() Engine::Vector3 m_endPos;
    STORED() Engine::Vector3 m_offestPos;
    STORED() Engine::AnimationCurve m_curve = Engine::AnimationCurve::Linear(0, 0, 1, 1);
    STORED() bool m_isLocal = false;
    STORED() bool m_isLookAt = false;
    STORED() float m_dis = 0;
    STORED() float m_time = 0;
    STORED() bool m_isLoadFormGlobal = false;
    STORED() std::string m_boneName;

    Engine::Ref<Engine::PlayableBehaviour>
    CreateBehaviour(const Engine::Ref<Engine::PlayableDirector>& d) override;
};

/// Flies an object from a bone of one character to a bone of another on a raised curve.
class SCRIPT(Lua) ObjectCurveMoveTrack final : public TimeLineTrack<ObjectCurveMoveTrack> {
public:
    Engine::Ref<Engine::SceneObject> m_go;
    Engine::Ref<AnimationControl> m_startControl;
    Engine::Ref<AnimationControl> m_endControl;
    std::string m_startBoneName;
    std::string m_endBoneName;
    Engine::AnimationCurve m_curve;
    float m_time = 0;
    bool m_isCurve = true;
    Engine::Vector3 m_startPos;
    Engine::Vector3 m_endPos;
    /// The curve's control point, chosen at the start.
    Engine::Vector3 m_curvePos;

    void OnBehaviourPlay(const Engine::Ref<Engine::Playable>& playable,
                         const Engine::FrameData& info) override;
    void PrepareFrame(const Engine::Ref<Engine::Playable>& playable, const Engine::FrameData& info) override;
};

class SCRIPT(Lua) ObjectCurveMoveTrackAsset final
    : public TimeLineAsset<ObjectCurveMoveTrackAsset, ObjectCurveMoveTrack> {
public:
    STORED() Engine::ExposedReference m_target;
    Engine::Ref<Engine::SceneObject> target;
    STORED() Engine::ExposedReference m_moveStart;
    STORED() Engine::ExposedReference m_moveEnd;
    /// Set at run time by BindCurveMoveTrack; they win over m_moveStart and m_moveEnd.
    Engine::Ref<AnimationControl> m_startTransform;
    Engine::Ref<AnimationControl> m_endTransform;
    STORED() std::string m_startBone;
    STORED() std::string m_endBone;
    STORED() Engine::AnimationCurve m_curve = Engine::AnimationCurve::Linear(0, 0, 1, 1);
    STORED() float m_time = 0;
    STORED() bool m_isCurve = true;

    Engine::Ref<Engine::PlayableBehaviour>
    CreateBehaviour(const Engine::Ref<Engine::PlayableDirector>& d) override;
};

/// Pins an object to a transform or a character's bone.
class SCRIPT(Stored) ObjectSetPosTrack final : public TimeLineTrack<ObjectSetPosTrack> {
public:
    Engine::Ref<Engine::Transform> m_go;
    Engine::Ref<Engine::Transform> m_targetTrans;
    Engine::Ref<AnimationControl> m_target;
    std::string m_name;
    bool m_isBind = false;
    bool m_isRot = false;
    bool m_isParent = false;
    Engine::Ref<Engine::Transform> m_bone;

    void OnBehaviourPlay(const Engine::Ref<Engine::Playable>& playable,
                         const Engine::FrameData& info) override;
    void PrepareFrame(const Engine::Ref<Engine::Playable>& playable, const Engine::FrameData& info) override;
};

class SCRIPT(Stored) ObjectSetPosTrackAsset final
    : public TimeLineAsset<ObjectSetPosTrackAsset, ObjectSetPosTrack> {
public:
    STORED() Engine::ExposedReference m_go;
    STORED() Engine::ExposedReference m_targetTrans;
    STORED() Engine::ExposedReference target;
    STORED() std::string m_boneName;
    STORED() bool m_isBind = false;
    STORED() bool m_isRot = false;
    STORED() bool m_isParent = false;

    Engine::Ref<Engine::PlayableBehaviour>
    CreateBehaviour(const Engine::Ref<Engine::PlayableDirector>& d) override;
};

/// Runs a script action once per built graph, at the clip's start.
class SCRIPT(Lua) TimeLineCallBackTrack final : public TimeLineTrack<TimeLineCallBackTrack> {
public:
    Engine::Callback<void()> m_action;
    bool m_isAction = false;
    void OnBehaviourPlay(const Engine::Ref<Engine::Playable>& playable,
                         const Engine::FrameData& info) override;
    void PrepareFrame(const Engine::Ref<Engine::Playable>& playable, const Engine::FrameData& info) override;

private:
    void Run();
};

class SCRIPT(Lua) TimeLineCallBackAsset final
    : public TimeLineAsset<TimeLineCallBackAsset, TimeLineCallBackTrack> {
public:
    /// Set by BindActionTrack; used when the clip's playable is next created.
    Engine::Callback<void()> m_action;
    Engine::Ref<Engine::PlayableBehaviour>
    CreateBehaviour(const Engine::Ref<Engine::PlayableDirector>& d) override;
};

/// Two texts that the scripts read; it does nothing itself.
class SCRIPT(Lua) TimeLineEventTrack final : public TimeLineTrack<TimeLineEventTrack> {
public:
    std::string m_arg1;
    std::string m_arg2;
};

class SCRIPT(Stored) TimeLineEventTrackAsset final
    : public TimeLineAsset<TimeLineEventTrackAsset, TimeLineEventTrack> {
public:
    STORED() std::string m_arg1;
    STORED() std::string m_arg2;
    Engine::Ref<Engine::PlayableBehaviour>
    CreateBehaviour(const Engine::Ref<Engine::PlayableDirector>& d) override;
};

} // namespace Util::TimelinePlayer

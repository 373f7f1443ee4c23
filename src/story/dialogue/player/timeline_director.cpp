/*
 * Drives one PlayableDirector for the scripts: it indexes the timeline's output tracks by name,
 * binds run-time objects to tracks and custom clips, and forwards playback control. Index fills
 * m_binding and m_List from the director's current asset, and the lookups by name or number go
 * through them, so they must be refilled whenever the asset changes. Some Bind methods write to a
 * clip's live behaviour, which exists only once the graph is built, and others to its asset, which
 * is read when the next behaviour is created. The director also holds a counted handle on an asset
 * given at run time.
 */
#include "story/dialogue/player/timeline_director.h"

#include "core/log/debug_helper.h"
#include "engine/animation/animator.h"
#include "engine/base/error.h"
#include "engine/base/format.h"
#include "engine/base/log.h"
#include "resources/asset/asset_info.h"
#include "scripting/util/util_helper.h"
#include "story/dialogue/tracks/dialogue_tracks.h"
#include "story/dialogue/tracks/time_ctrl_track.h"

#include <algorithm>
#include <cmath>

namespace Util::TimelinePlayer {

using namespace Engine;
using Util::DebugTools::DebugHelper;

namespace {

// Says that no TimeCtrlTrack was found. Logged when "Ctrl" is absent or of another kind than the
// caller needs.
constexpr const char* kNoCtrl = "没找到TimeCtrlTrack";

bool StartsWith(const std::string& s, const std::string& p) {
    return s.size() >= p.size() && s.compare(0, p.size(), p) == 0;
}
bool EndsWith(const std::string& s, const std::string& p) {
    return s.size() >= p.size() && s.compare(s.size() - p.size(), p.size(), p) == 0;
}

/// The clips of a track whose asset is an A, in track order.
template <class A, class F>
void EachClip(const Ref<PlayableTrack>& track, F&& f) {
    // The callback returns true to go on to the next clip and false to stop. A missing track
    // simply yields no clips.
    if (!track) return;
    const auto clips = track->clips; // a callback may change the list
    for (const Ref<TimelineClip>& c : clips) {
        if (!c) continue;
        if (auto a = Cast<A>(c->asset)) {
            if (!f(c, a)) return;
        }
    }
}

} // namespace

// The order matters: the director must be found or added before Index reads its asset, and
// SetDubAudio walks the tracks that Index has recorded. The children are remembered now so that
// ResetTransform can bring them back after a clip has parented them elsewhere.
void TimeLineDirector::OnAwake() {
    for (const Ref<Transform>& child : transform()->Children()) m_childList.push_back(child);
    m_director = GetComponent<PlayableDirector>();
    if (!m_director) m_director = Owner()->AddComponent<PlayableDirector>();
    Index();
    SetDubAudio(UtilHelper::DubLangSuffix);
}

void TimeLineDirector::OnDestroy() {
    if (held_) {
        // Its own count, taken when it was given the asset.
        Ref<Util::Resource::ResHander> h = std::move(held_);
        // The member is emptied before the release, so nothing reached from Release can find and
        // release the same handle again.
        held_ = nullptr;
        h->Release();
    }
    GameObjectUnit::OnDestroy();
}

// For the callers that cannot work without a director. Index and GetBindObject test m_director
// themselves and treat its absence as an empty result.
Ref<PlayableDirector> TimeLineDirector::Director() {
    if (!m_director) throw StateError("the timeline director has no PlayableDirector on its object");
    return m_director;
}

void TimeLineDirector::Index() {
    m_binding.clear();
    m_List.clear();
    if (!m_director || !m_director->playableAsset()) return;
    // The first track of a name wins, and a later one of the same name gets no entry and no
    // number. Tracks A, B, A give m_List A, B, so index 1 is B and index 2 is out of range.
    for (const Ref<TrackAsset>& t : m_director->playableAsset()->GetOutputTracks())
        if (m_binding.emplace(t->name, t).second) m_List.push_back(t->name);
}

// Numbers refer to m_List, not to the timeline's own track list; the two differ once a name
// repeats.
const std::string& TimeLineDirector::At(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= m_List.size())
        throw IndexError("track index " + std::to_string(index) + " of " + std::to_string(m_List.size()));
    return m_List[static_cast<std::size_t>(index)];
}

// An unknown name is ignored, so scripts may bind objects that only some timelines use. An unknown
// number, by contrast, throws in At.
void TimeLineDirector::Binding(const std::string& name, const Ref<Object>& o) {
    auto it = m_binding.find(name);
    if (it == m_binding.end()) return;
    Director()->SetGenericBinding(it->second, o);
}

Ref<PlayableTrack> TimeLineDirector::CustomTrack(const std::string& name) const {
    return GetTrack<PlayableTrack>(name);
}

void TimeLineDirector::ResetTransform() {
    // Children destroyed since OnAwake are skipped, and objects added later are not in the list.
    for (const Ref<Transform>& child : m_childList)
        if (child) child->SetParent(transform(), true);
}

void TimeLineDirector::SetPlayAwake(bool awake) {
    Director()->playOnAwake(awake);
}

void TimeLineDirector::SetMode(int type) {
    // Checked before the cast, because the number comes from the caller and the enum would take
    // any value.
    if (type < 0 || type > 2)
        throw ArgumentError("wrap mode " + std::to_string(type) + " (0 hold, 1 loop, 2 none)");
    Director()->extrapolationMode(static_cast<DirectorWrapMode>(type));
}

float TimeLineDirector::GetLength() {
    const double d = Director()->duration();
    DebugHelper::Log("m_director.duration = " + ToText(d));
    return static_cast<float>(d);
}

// Takes the new count before giving up the old one, so setting the same asset again never lets its
// count drop to zero in between. A null asset leaves the current timeline in place.
void TimeLineDirector::ChangeTimeLineData(const Ref<TimelineAsset>& ass) {
    if (!ass) return;
    m_binding.clear();
    m_assetName = ass->name();
    Ref<Util::Resource::ResHander> old = std::move(held_);
    held_ = nullptr;
    // A count of its own while it has the asset: directors that share a cached asset never
    // release one another's.
    if (!m_assetName.empty() &&
        Util::Resource::AssetInfoStorage::Instance()->FindAssetBundleInfo(m_assetName)) {
        // Only an asset that the storage knows by name gets a handle; for others held_ stays empty
        // and there is nothing to release later.
        auto h = MakeRef<Util::Resource::ResHander_<TimelineAsset>>(m_assetName);
        h->obj = ass;
        h->AddRefCount();
        held_ = h;
    }
    // Index reads the asset back from the director, so it must follow this call. The old handle is
    // released last, when the director no longer uses its asset.
    Director()->playableAsset(ass);
    Index();
    if (old) old->Release();
}

void TimeLineDirector::SetBinding(int index, const Ref<Object>& o) {
    Binding(At(index), o);
}

void TimeLineDirector::SetBinding(const std::string& name, const Ref<Object>& o) {
    Binding(name, o);
}

Ref<Object> TimeLineDirector::GetBindObject(const std::string& trackName) {
    auto it = m_binding.find(trackName);
    if (it == m_binding.end() || !m_director) return nullptr;
    return m_director->GetGenericBinding(it->second);
}

void TimeLineDirector::BindAnimatorTrack(int index, const Ref<Object>& o) {
    BindAnimatorTrack(At(index), o);
}

// Besides binding the object, replaces the animation of each clip whose display name the character
// knows. A clip named "Wave" gets the character's own "Wave", and a clip without a match keeps the
// animation it has.
void TimeLineDirector::BindAnimatorTrack(const std::string& trackName, const Ref<Object>& o) {
    Binding(trackName, o);
    auto it = m_binding.find(trackName);
    if (it == m_binding.end()) return;
    Ref<AnimationControl> control;
    if (auto so = Cast<SceneObject>(o)) {
        control = so->GetComponent<AnimationControl>();
        // An object with a bare Animator gets a control on the spot, because GetClip is a method
        // of the control.
        if (!control && so->GetComponent<Animator>()) control = so->AddComponent<AnimationControl>();
    }
    auto track = Cast<AnimationTrack>(it->second);
    if (!track || !control) return;
    for (const Ref<TimelineClip>& c : track->clips) {
        if (!c) continue;
        auto a = Cast<AnimationPlayableAsset>(c->asset);
        if (!a) continue;
        // This changes the timeline's clip asset itself, not a per-play copy.
        if (Ref<AnimationClip> clip = control->GetClip(c->displayName)) a->clip = clip;
    }
}

// Reaches only the first clip of that name, and only its live behaviour. Call it after the graph
// is built and before the clip starts, since the behaviour runs its action once.
void TimeLineDirector::BindCallBackTrack(const std::string& trackName, const std::string& srcName,
                                         Callback<void()> action) {
    EachClip<TimeLineCallBackAsset>(CustomTrack(trackName), [&](const Ref<TimelineClip>& c, const auto& a) {
        if (c->displayName != srcName) return true;
        if (a->m_track) a->m_track->m_action = action;
        return false;
    });
}

void TimeLineDirector::BindSetPosTrack(const std::string& trackName, const Ref<Transform>& source,
                                       const Ref<AnimationControl>& target,
                                       const Ref<Transform>& targetTransform) {
    EachClip<ObjectSetPosTrackAsset>(CustomTrack(trackName), [&](const Ref<TimelineClip>&, const auto& a) {
        // Null arguments leave the stored values alone. The behaviour picks its bone from these
        // targets when the clip starts, so a target set later waits for the next start, while a
        // new source is used from the next frame.
        if (auto& b = a->m_track) {
            if (source) b->m_go = source;
            if (target) b->m_target = target;
            if (targetTransform) b->m_targetTrans = targetTransform;
        }
        return true;
    });
}

void TimeLineDirector::BindMoveTrack(const std::string& trackName, const Ref<SceneObject>& obj) {
    EachClip<ObjectMoveTrackAsset>(CustomTrack(trackName), [&](const Ref<TimelineClip>&, const auto& a) {
        // With a live behaviour only that one changes, and a rebuilt graph returns to the asset's
        // references. Without one, the object goes into the asset as a fallback for when m_target
        // resolves to nothing.
        if (a->m_track)
            a->m_track->m_go = obj;
        else
            a->target = obj;
        return true;
    });
}

void TimeLineDirector::BindMoveTrack(const std::string& trackName, const std::string& clipName,
                                     std::optional<Vector3> startPos, Vector3 endPos) {
    EachClip<ObjectMoveTrackAsset>(CustomTrack(trackName), [&](const Ref<TimelineClip>& c, const auto& a) {
        if (c->displayName != clipName) return true;
        // The start is replaced only where the asset allows it, the end always. Both are written
        // to the behaviour and the asset, so the change holds now and after a rebuild. A clip that
        // starts from the current position still overwrites its start when it plays.
        if (startPos && a->m_isNeedChange) {
            if (a->m_track) a->m_track->m_startPos = *startPos;
            a->m_startPos = *startPos;
        }
        if (a->m_track) a->m_track->m_endPos = endPos;
        a->m_endPos = endPos;
        return true;
    });
}

// None until the graph has been built, even when the clip exists.
Ref<ObjectMoveTrack> TimeLineDirector::GetMoveTrack(const std::string& trackName,
                                                    const std::string& clipName) {
    Ref<ObjectMoveTrack> found;
    EachClip<ObjectMoveTrackAsset>(CustomTrack(trackName), [&](const Ref<TimelineClip>& c, const auto& a) {
        if (c->displayName != clipName) return true;
        found = a->m_track;
        return false;
    });
    return found;
}

void TimeLineDirector::BindCurveMoveTrack(const std::string& trackName, const Ref<AnimationControl>& obj1,
                                          const Ref<AnimationControl>& obj2) {
    EachClip<ObjectCurveMoveTrackAsset>(CustomTrack(trackName), [&](const Ref<TimelineClip>&, const auto& a) {
        // Written to the assets only, so it takes effect when the graph is next built. A null
        // character falls back to the clip's exposed reference.
        a->m_startTransform = obj1;
        a->m_endTransform = obj2;
        return true;
    });
}

// Gives every call-back clip of the track the action, through its asset. Unlike BindCallBackTrack
// it works before the graph is built and does not reach a behaviour that already exists.
void TimeLineDirector::BindActionTrack(const std::string& trackName, Callback<void()> action) {
    EachClip<TimeLineCallBackAsset>(CustomTrack(trackName), [&](const Ref<TimelineClip>&, const auto& a) {
        a->m_action = action;
        return true;
    });
}

// Tests for a track of this name; the form with two names looks for a clip inside a
// general-purpose track.
bool TimeLineDirector::HaveClip(const std::string& name) {
    return m_binding.count(name) != 0;
}

bool TimeLineDirector::HaveClip(const std::string& trackName, const std::string& clipName) {
    Ref<PlayableTrack> t = CustomTrack(trackName);
    if (!t) return false;
    return std::any_of(t->clips.begin(), t->clips.end(),
                       [&](const Ref<TimelineClip>& c) { return c && c->displayName == clipName; });
}

void TimeLineDirector::DialogueGoTo(int dialogueId) {
    // "Ctrl" can be a dialogue control track or a time-control track. This jump by dialogue id
    // needs the former; GoTo by tag and TimeCtrlStatus need the latter.
    auto t = GetTrack<DialogueTimeline::DialogueCtrlTrack>("Ctrl");
    if (!t) {
        DebugHelper::Log(kNoCtrl);
        return;
    }
    t->GoTo(dialogueId);
}

void TimeLineDirector::GoTo(const std::string& tagname) {
    auto t = GetTrack<TimeCtrlTrack>("Ctrl");
    if (!t) {
        DebugHelper::Log(kNoCtrl);
        return;
    }
    t->GoTo(tagname);
}

// Empty text can mean no time-control track, no current clip or a clip without a name; only the
// first is logged.
std::string TimeLineDirector::TimeCtrlStatus() {
    auto t = GetTrack<TimeCtrlTrack>("Ctrl");
    if (!t) {
        DebugHelper::Log(kNoCtrl);
        return {};
    }
    Ref<TimeCtrlClipBehaviour> c = t->GetCurrentClip();
    return c ? c->name : std::string();
}

void TimeLineDirector::Play(float time) {
    // Infinity and NaN are refused before the director is touched, so a bad time leaves playback
    // as it was.
    if (!std::isfinite(time)) throw ArgumentError("a timeline's time must be finite");
    Ref<PlayableDirector> d = Director();
    d->time(time);
    d->Play();
}

void TimeLineDirector::Pause() {
    Director()->Pause();
}

void TimeLineDirector::Stop() {
    Director()->Stop();
}

void TimeLineDirector::Resume() {
    Director()->Resume();
}

void TimeLineDirector::Skip() {
    Ref<PlayableDirector> d = Director();
    // Stops a tenth of a second short, so a playing timeline still runs through its end by itself.
    // A length of 12 gives 11.9, and one of 0.05 gives 0 instead of a negative time.
    d->time(std::max(0.0, d->duration() - 0.1));
}

float TimeLineDirector::GetCurrentTime() {
    return static_cast<float>(Director()->time());
}

float TimeLineDirector::GetRemainTime() {
    Ref<PlayableDirector> d = Director();
    // Subtracted as doubles and narrowed afterwards, which keeps small remainders exact late in a
    // long timeline.
    const float r = static_cast<float>(d->duration() - d->time());
    Log::Plain("Remain time " + ToText(r));
    return r;
}

void TimeLineDirector::SetDubAudio(const std::string& langSuffix) {
    // A leading "$" marks a track that depends on the voice language. With the suffix "_en",
    // "$Line_en" is heard and "$Line_jp" muted, while "Music" keeps its state. Only the tracks
    // indexed at the time of the call are affected.
    for (auto& [name, track] : m_binding)
        if (track && StartsWith(name, "$")) track->muted = !EndsWith(name, langSuffix);
}

// Taking the object from the pool and returning it only switches its active state; bindings, asset
// and held count stay until OnDestroy or the next asset change.
void TimeLineDirector::PoolInitObject() {
    if (Owner()) Owner()->SetActive(true);
}

void TimeLineDirector::PoolUnInitObject() {
    if (Owner()) Owner()->SetActive(false);
}

} // namespace Util::TimelinePlayer

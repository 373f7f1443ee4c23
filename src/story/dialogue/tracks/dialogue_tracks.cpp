/*
 * Turns the clip starts and ends of the dialogue tracks into DialogueManager calls, and builds the
 * mixers that find those starts and ends. Each CreateTrackMixer first checks its clips, and most
 * also write links, ids or table names into the clips' templates; CreateBehaviour then gives the
 * graph a copy of the template, which carries just the links set by that time. While the graph
 * runs, the inherited step calls EnterClip and ExitClip on the copies. The subtitle track does its
 * own weight tracking, around an inner audio mixer. Data records are shared between template and
 * copy, so what is written to them at build is seen by both.
 */
#include "story/dialogue/tracks/dialogue_tracks.h"

#include "core/app/game_start.h"
#include "engine/base/error.h"
#include "engine/scene/scene_object.h"
#include "resources/asset/resource_info.h"

namespace DialogueTimeline {

using namespace Engine;

namespace {

// The instance is dereferenced as it is, so the manager must exist before the first report.
DialogueManager& Manager() {
    return *DialogueManager::Instance();
}

/// The live behaviour of a clip asset: a copy of its template that keeps the template's links.
template <class B>
Ref<B> LiveCopy(const Ref<B>& templ) {
    if (!templ) return MakeRef<B>();
    Ref<B> b = Cast<B>(CopyTemplate(templ));
    // These links are not stored fields, so the copy does not bring them and they are set by hand.
    b->self = templ->self;
    // Music, sound effect and CG clips have neither member, and talk clips have no index; the
    // requires tests let one template serve them all.
    if constexpr (requires { b->track; }) b->track = templ->track;
    if constexpr (requires { b->index; }) b->index = templ->index;
    return b;
}

/// The clip assets of a track, which must all be of the track's own kind.
template <class Asset>
std::vector<std::pair<Ref<TimelineClip>, Ref<Asset>>> ClipsOf(const TrackAsset& track, const char* kind) {
    std::vector<std::pair<Ref<TimelineClip>, Ref<Asset>>> out;
    for (const Ref<TimelineClip>& c : track.clips) {
        if (!c) continue;
        Ref<Asset> a = Cast<Asset>(c->asset);
        // A clip with no asset fails the cast too, and is reported as having "none".
        if (!a)
            throw FormatError("track \"" + track.name + "\" (" + track.TypeName() + ") takes only " + kind +
                              " clips; clip \"" + c->displayName + "\" has " +
                              (c->asset ? c->asset->TypeName() : std::string("none")));
        // Filled in on the asset itself, so callers may use clipBehaviour without a null test.
        if (!a->clipBehaviour)
            a->clipBehaviour = MakeRef<typename decltype(a->clipBehaviour)::element_type>();
        out.emplace_back(c, a);
    }
    return out;
}

} // namespace

// ---- control ----

void DialogueCtrlClipBehaviour::EnterClip(const Ref<Playable>&, const FrameData&) {
    if (data && data->goTo == GoToType::Self) return;
    Manager().PlayTimeline(data, true);
}

// There is no Self test here: a step whose goTo is Self still reports its end.
void DialogueCtrlClipBehaviour::ExitClip(const Ref<Playable>&, const FrameData&) {
    Manager().PlayTimeline(data, false);
}

Ref<PlayableBehaviour> DialogueCtrlClip::CreateBehaviour(const Ref<PlayableDirector>&) {
    return LiveCopy(clipBehaviour);
}

// An unknown id leaves the play head where it is; find is used so that the lookup adds no empty
// entry to clipDic.
void DialogueCtrlTrackBehaviour::GoTo(int id) {
    if (!player) return;
    auto it = clipDic.find(id);
    if (it == clipDic.end() || !it->second) return;
    // Marked before the time moves, so that a step run at the new time already finds the jump set
    // and does not report the old step's end.
    Jumped(player);
    player->time(it->second->start);
}

void DialogueCtrlTrackBehaviour::GoToIndex(int index) {
    if (!player || index < 0 || static_cast<std::size_t>(index) >= clipIndextList.size()) return;
    Jumped(player);
    player->time(clipIndextList[static_cast<std::size_t>(index)]->start);
}

// Goes from the id to the asset, so the caller gets the template and not the graph's copy. Both
// hold the same data record.
Ref<DialogueCtrlClipBehaviour> DialogueCtrlTrackBehaviour::currentClip() const {
    auto it = clipDic.find(_curDialogueId);
    if (it == clipDic.end() || !it->second) return nullptr;
    auto a = Cast<DialogueCtrlClip>(it->second->asset);
    return a ? a->clipBehaviour : nullptr;
}

void DialogueCtrlTrackBehaviour::OnGraphStart(const Ref<Playable>& playable) {
    // Until this has run player is empty and both jumps do nothing. The director holds its last
    // frame instead of looping.
    player = TakeDirector(playable, false);
}

// Called for an input before that input's start is reported, so a script that hears the start
// already finds the new id. When two steps overlap, the later input overwrites the earlier one's
// id.
void DialogueCtrlTrackBehaviour::SeeInput(const Ref<WatchedClipBehaviour>& b, float w) {
    if (w <= 0) return;
    if (auto c = Cast<DialogueCtrlClipBehaviour>(b); c && c->data) _curDialogueId = c->data->dialogueId;
}

void DialogueCtrlTrack::GoTo(int Id) {
    if (behaviour) behaviour->GoTo(Id);
}

Ref<DialogueCtrlClipBehaviour> DialogueCtrlTrack::GetCurrentClip() const {
    return behaviour ? behaviour->currentClip() : nullptr;
}

// Works in two passes, because index and id depend on the order by start, which is known only once
// all clips are gathered. Clips starting at 5, 0 and 5 in track order are sorted to second, first,
// third and get positions 0, 1 and 2.
Ref<PlayableBehaviour> DialogueCtrlTrack::CreateTrackMixer(const Ref<PlayableDirector>&) {
    auto clips = ClipsOf<DialogueCtrlClip>(*this, "DialogueCtrlClip");
    auto mixer = MakeRef<DialogueCtrlTrackBehaviour>();
    // Each build replaces the mixer, so GoTo and GetCurrentClip on the track act on the latest
    // one.
    behaviour = mixer;
    mixer->asset = Ref<DialogueCtrlTrack>(this);
    mixer->clipDic.clear();
    mixer->clipIndextList.clear();
    for (auto& [clip, asset] : clips) {
        auto& b = asset->clipBehaviour;
        if (!b->data) b->data = MakeRef<DiaTimelineCtrlData>();
        b->self = clip;
        b->track = mixer;
        // Copied at build: a later change of the clip's duration does not reach the record.
        b->data->clipLength = clip->duration;
        mixer->clipIndextList.push_back(clip);
    }
    SortByStart(mixer->clipIndextList);
    for (std::size_t i = 0; i < mixer->clipIndextList.size(); ++i) {
        const Ref<TimelineClip>& clip = mixer->clipIndextList[i];
        // The cast needs no test, as ClipsOf has already refused clips of another kind.
        auto& b = Cast<DialogueCtrlClip>(clip->asset)->clipBehaviour;
        b->index = static_cast<std::int32_t>(i);
        // Written into the asset's own record, so each clip needs its own: two clips sharing one
        // would both show the later id.
        b->data->dialogueId = DialogueManager::CalculateIndex(DialogueChapterID, static_cast<int>(i));
        mixer->clipDic[b->data->dialogueId] = clip;
    }
    // Replaces the authored name.
    name = "Ctrl";
    return mixer;
}

// ---- CG, music, sound effects ----

void DialogueCGClipBehaviour::EnterClip(const Ref<Playable>&, const FrameData&) {
    Manager().RefreshCGItem(true, CGName, fadeInTime);
}

void DialogueCGClipBehaviour::ExitClip(const Ref<Playable>&, const FrameData&) {
    Manager().RefreshCGItem(false, CGName, fadeOutTime);
}

Ref<PlayableBehaviour> DialogueCGClip::CreateBehaviour(const Ref<PlayableDirector>&) {
    return LiveCopy(clipBehaviour);
}

Ref<PlayableBehaviour> DialogueCGTrack::CreateTrackMixer(const Ref<PlayableDirector>&) {
    // Called for its checks and for the missing behaviours it fills in; the pairs are dropped, so
    // no self link is set for CG clips.
    ClipsOf<DialogueCGClip>(*this, "DialogueCGClip");
    behaviour = MakeRef<DialogueCGTrackBehaviour>();
    return behaviour;
}

constexpr int kMusic = static_cast<int>(DialogueManager::DiaAudioType::Music);

void DialogueMusicClipBehaviour::EnterClip(const Ref<Playable>&, const FrameData&) {
    Manager().RefreshAudio(kMusic, true, MusicName, fadeInTime, false);
}

void DialogueMusicClipBehaviour::ExitClip(const Ref<Playable>&, const FrameData&) {
    // With needStopMusic false, the default, the music is left playing when its clip ends.
    if (needStopMusic) Manager().RefreshAudio(kMusic, false, MusicName, fadeOutTime, false);
}

Ref<PlayableBehaviour> DialogueMusicClip::CreateBehaviour(const Ref<PlayableDirector>&) {
    return LiveCopy(clipBehaviour);
}

Ref<PlayableBehaviour> DialogueMusicTrack::CreateTrackMixer(const Ref<PlayableDirector>&) {
    // The link is set on the template, from where LiveCopy hands it to the graph's copy.
    for (auto& [clip, asset] : ClipsOf<DialogueMusicClip>(*this, "DialogueMusicClip"))
        asset->clipBehaviour->self = clip;
    behaviour = MakeRef<DialogueMusicTrackBehaviour>();
    return behaviour;
}

void DialogueSFXClipBehaviour::EnterClip(const Ref<Playable>&, const FrameData&) {
    // The type is authored per clip, so this track is not bound to the SFX type.
    Manager().RefreshAudio(static_cast<int>(audioType), true, SFXName, fadeInTime, isLoop);
}

void DialogueSFXClipBehaviour::ExitClip(const Ref<Playable>&, const FrameData&) {
    Manager().RefreshAudio(static_cast<int>(audioType), false, SFXName, fadeOutTime, isLoop);
}

Ref<PlayableBehaviour> DialogueSFXClip::CreateBehaviour(const Ref<PlayableDirector>&) {
    return LiveCopy(clipBehaviour);
}

Ref<PlayableBehaviour> DialogueSFXTrack::CreateTrackMixer(const Ref<PlayableDirector>&) {
    for (auto& [clip, asset] : ClipsOf<DialogueSFXClip>(*this, "DialogueSFXClip"))
        asset->clipBehaviour->self = clip;
    behaviour = MakeRef<DialogueSFXTrackBehaviour>();
    return behaviour;
}

// ---- talk ----

void DialogueTalkClipBehaviour::EnterClip(const Ref<Playable>&, const FrameData&) {
    Manager().RefreshTimelineTalk(data, true);
}

void DialogueTalkClipBehaviour::ExitClip(const Ref<Playable>&, const FrameData&) {
    Manager().RefreshTimelineTalk(data, false);
}

Ref<PlayableBehaviour> DialogueTalkClip::CreateBehaviour(const Ref<PlayableDirector>&) {
    return LiveCopy(clipBehaviour);
}

// While this is false the whole step is skipped and no weights are recorded. A clip already in
// play when it turns true is therefore reported as started in the next step.
bool DialogueTalkTrackBehaviour::Reports() const {
    return GameStart::_IsApplicationPlaying;
}

void DialogueTalkTrack::RefreshTrack() {
    for (auto& [clip, asset] : ClipsOf<DialogueTalkClip>(*this, "DialogueTalkClip")) {
        auto& b = asset->clipBehaviour;
        b->track = Ref<DialogueTalkTrack>(this);
        // A table name on the track overrides those of its clips. Without one, a clip's data is
        // left as it is, even when there is none.
        if (!excelName.empty()) {
            if (!b->data) b->data = MakeRef<DiaTimelineTalkData>();
            b->data->excelName = excelName;
        }
    }
}

Ref<PlayableBehaviour> DialogueTalkTrack::CreateTrackMixer(const Ref<PlayableDirector>& d) {
    auto mixer = MakeRef<DialogueTalkTrackBehaviour>();
    // With no director, or one without an owner, owner stays empty.
    if (d && d->Owner()) mixer->owner = Ref<SceneObject>(d->Owner());
    behaviour = mixer;
    RefreshTrack();
    return mixer;
}

// ---- subtitled voices ----

void AudioTrackTrackBehaviour::OnClipEnter(const Ref<AudioClip>& clip) {
    if (!clip) return;
    // The length is the sound's own, not that of the timeline clip, which may differ.
    Manager().AudioSubtitleFunc(Util::Resource::ResourceInfo::GetLangSourceName(clip->name()), true,
                                clip->length());
}

void AudioTrackTrackBehaviour::OnClipExit(const Ref<AudioClip>& clip) {
    if (!clip) return;
    Manager().AudioSubtitleFunc(Util::Resource::ResourceInfo::GetLangSourceName(clip->name()), false, 0);
}

// Unlike the watching mixers, this one knows no jumps: leaving a voice by a jump reports its end
// like any other.
void AudioTrackTrackBehaviour::ProcessFrame(const Ref<Playable>& playable, const FrameData& info,
                                            const Ref<Object>& playerData) {
    // A report may release the graph and with it this mixer; the handle keeps it alive to the end
    // of the loop.
    const Ref<AudioTrackTrackBehaviour> self(this);
    // Runs ahead of the test below, so voices are mixed even while subtitles are not reported.
    if (sound) sound->ProcessFrame(playable, info, playerData);
    if (!GameStart::_IsApplicationPlaying) return;
    // IsAlive is asked again each round, as the previous report may have ended the graph.
    for (int i = 0; i < playable->inputCount() && playable->IsAlive(); ++i) {
        Ref<Playable> in = playable->GetInput(i);
        if (!in || !in->clip()) continue;
        auto a = Cast<AudioPlayableAsset>(in->clip()->asset);
        if (!a) continue;
        const float w = playable->GetInputWeight(i);
        // A playable seen for the first time gets 0 here. Weights 0, 0.4, 1, 0 over four frames
        // thus give a start in the second, nothing in the third and an end in the fourth.
        float& last = clipDic[in];
        const float was = last;
        // Stored before the report, so the map entry is not touched once outside code has run.
        last = w;
        if (w == 0 && was > 0)
            OnClipExit(a->clip);
        else if (w > 0 && was == 0)
            OnClipEnter(a->clip);
    }
}

// Just the inner mixer is told; no subtitle end is reported from here.
void AudioTrackTrackBehaviour::OnGraphStop(const Ref<Playable>& playable) {
    if (sound) sound->OnGraphStop(playable);
}

// The clip's start is left at its default, so the caller has to place it.
Ref<TimelineClip> AudioSubtitleTrack::CreateClip(const Ref<AudioClip>& clip) {
    if (!clip) return nullptr;
    auto c = MakeRef<TimelineClip>();
    auto a = MakeRef<AudioPlayableAsset>();
    a->clip = clip;
    c->asset = a;
    c->duration = clip->length();
    c->displayName = clip->name();
    clips.push_back(c);
    return c;
}

Ref<PlayableBehaviour> AudioSubtitleTrack::CreateTrackMixer(const Ref<PlayableDirector>& d) {
    for (const Ref<TimelineClip>& c : clips)
        if (c && !Cast<AudioPlayableAsset>(c->asset))
            throw FormatError("track \"" + name + "\" (AudioSubtitleTrack) takes only audio clips; clip \"" +
                              c->displayName + "\" has " +
                              (c->asset ? c->asset->TypeName() : std::string("none")));
    auto mixer = MakeRef<AudioTrackTrackBehaviour>();
    // The inner track has no clips of its own; its mixer is kept and is handed this track's
    // playable each frame.
    mixer->sound = MakeRef<AudioTrack>()->CreateTrackMixer(d);
    return mixer;
}

} // namespace DialogueTimeline

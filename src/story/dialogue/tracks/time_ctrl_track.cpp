/*
 * Turns the clips of a track into named sections and moves the director's time between them.
 * CreateTrackMixer links the mixer, the clips and their templates; CreateBehaviour then hands
 * those links to the playing copy, so the mixer has to exist before the copies for their exits to
 * act. On exit a copy calls the mixer's GoTo, which looks the name up and seeks the director taken
 * in OnGraphStart. The links form reference cycles, which the two OnPlayableDestroy methods break.
 */
#include "story/dialogue/tracks/time_ctrl_track.h"

#include "engine/base/error.h"

#include <random>

using namespace Engine;

std::string TimeCtrlClipBehaviour::NewName() {
    static std::random_device device;
    static const char* digits = "0123456789abcdef";
    std::string s;
    s.reserve(32);
    for (int i = 0; i < 4; ++i) {
        std::uint32_t v = device();
        // Takes the lowest four bits first, so a draw of 0x1234abcd adds "dcba4321"; four draws of
        // eight digits fill the 32.
        for (int k = 0; k < 8; ++k, v >>= 4) s.push_back(digits[v & 15]);
    }
    return s;
}

void TimeCtrlClipBehaviour::ExitClip(const Ref<Playable>&, const FrameData&) {
    if (!track) return;
    if (goTo == goToType::Other)
        track->GoTo(arg);
    else if (goTo == goToType::Self)
        track->GoTo(name);
}

void TimeCtrlClipBehaviour::OnPlayableCreate(const Ref<Playable>& playable) {
    player = playable->director();
}

void TimeCtrlClipBehaviour::OnPlayableDestroy(const Ref<Playable>&) {
    player = nullptr;
    track = nullptr;
    self = nullptr;
}

Ref<PlayableBehaviour> TimeCtrlClip::CreateBehaviour(const Ref<PlayableDirector>&) {
    // A clip without a template plays a fresh default behaviour: its mode is None and it has no
    // track, so its exit does nothing.
    if (!template_) return MakeRef<TimeCtrlClipBehaviour>();
    auto b = Cast<TimeCtrlClipBehaviour>(DialogueTimeline::CopyTemplate(template_));
    b->self = template_->self;
    b->track = template_->track;
    b->index = template_->index;
    return b;
}

void TimeCtrlTrackBehaviour::GoTo(const std::string& tagname) {
    if (!player) return;
    auto it = clipNameDic.find(tagname);
    if (it == clipNameDic.end() || !it->second) return;
    // Comes before the seek, so that the section being left does not act on its end when the time
    // moves away.
    Jumped(player);
    player->time(it->second->start);
}

void TimeCtrlTrackBehaviour::GoToIndex(int index) {
    if (!player || index < 0 || static_cast<std::size_t>(index) >= clipIndextList.size()) return;
    Jumped(player);
    player->time(clipIndextList[static_cast<std::size_t>(index)]->start);
}

Ref<TimeCtrlClipBehaviour> TimeCtrlTrackBehaviour::currentClip() const {
    // The lookup is by name, so when two clips share one, the first clip's template is returned
    // even while the second plays.
    auto it = clipNameDic.find(_currentClipName);
    if (_currentClipName.empty() || it == clipNameDic.end() || !it->second) return nullptr;
    auto a = Cast<TimeCtrlClip>(it->second->asset);
    return a ? a->template_ : nullptr;
}

void TimeCtrlTrackBehaviour::OnGraphStart(const Ref<Playable>& playable) {
    player = DialogueTimeline::TakeDirector(playable, true);
}

void TimeCtrlTrackBehaviour::OnPlayableDestroy(const Ref<Playable>&) {
    const Ref<TimeCtrlTrackBehaviour> keep(this); // the track may hold the last handle
    for (const Ref<TimelineClip>& clip : clipIndextList) {
        auto a = clip ? Cast<TimeCtrlClip>(clip->asset) : nullptr;
        // Links are cut only where they still point here; a template that another mixer has taken
        // over keeps its own.
        if (!a || !a->template_ || a->template_->track.Get() != this) continue;
        a->template_->track = nullptr;
        a->template_->self = nullptr;
    }
    if (asset && asset->behaviour.Get() == this) asset->behaviour = nullptr;
    asset = nullptr;
    player = nullptr;
    clipNameDic.clear();
    clipIndextList.clear();
}

void TimeCtrlTrackBehaviour::SeeInput(const Ref<DialogueTimeline::WatchedClipBehaviour>& b, float w) {
    // A clip of zero weight does not count; when several have weight, the one seen last gives the
    // name.
    if (w <= 0) return;
    if (auto c = Cast<TimeCtrlClipBehaviour>(b)) _currentClipName = c->name;
}

void TimeCtrlTrack::GoTo(const std::string& tagname) {
    if (behaviour) behaviour->GoTo(tagname);
}

Ref<TimeCtrlClipBehaviour> TimeCtrlTrack::GetCurrentClip() const {
    return behaviour ? behaviour->currentClip() : nullptr;
}

Ref<PlayableBehaviour> TimeCtrlTrack::CreateTrackMixer(const Ref<PlayableDirector>&) {
    auto mixer = MakeRef<TimeCtrlTrackBehaviour>();
    behaviour = mixer;
    mixer->asset = Ref<TimeCtrlTrack>(this);
    for (const Ref<TimelineClip>& clip : clips) {
        if (!clip) continue;
        auto a = Cast<TimeCtrlClip>(clip->asset);
        if (!a)
            throw FormatError("track \"" + name +
                              "\" (TimeCtrlTrack) takes only TimeCtrlClip clips; clip \"" +
                              clip->displayName + "\" has " +
                              (clip->asset ? clip->asset->TypeName() : std::string("none")));
        if (!a->template_) a->template_ = MakeRef<TimeCtrlClipBehaviour>();
        auto& t = a->template_;
        using G = TimeCtrlClipBehaviour::goToType;
        clip->displayName = t->name + ":" +
                            (t->goTo == G::Self    ? std::string("Loop")
                             : t->goTo == G::Other ? "Goto -> " + t->arg
                                                   : std::string("Do nothing"));
        mixer->clipNameDic.emplace(t->name, clip); // the first clip of a name keeps it
        t->self = clip;
        t->track = mixer;
        mixer->clipIndextList.push_back(clip);
    }
    DialogueTimeline::SortByStart(mixer->clipIndextList);
    // Indexes follow the sorted order: clips starting at 2 and 0 get 1 and 0. The cast needs no
    // check, because the loop above admits only TimeCtrlClip assets and gives each a template.
    for (std::size_t i = 0; i < mixer->clipIndextList.size(); ++i)
        Cast<TimeCtrlClip>(mixer->clipIndextList[i]->asset)->template_->index = static_cast<std::int32_t>(i);
    return mixer;
}

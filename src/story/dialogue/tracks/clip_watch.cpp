#include "story/dialogue/tracks/clip_watch.h"

#include "engine/base/error.h"
#include "engine/reflect/value_call.h"

#include <algorithm>

namespace DialogueTimeline {

using namespace Engine;

void WatchingTrackBehaviour::ProcessFrame(const Ref<Playable>& playable, const FrameData& info,
                                          const Ref<Object>&) {
    if (!Reports()) return;
    const Ref<WatchingTrackBehaviour> self(this); // a report may drop the graph's last handle
    stepping_ = true;
    carry_ = false;
    BeginStep();
    clipCount = playable->inputCount();
    for (int i = 0; i < clipCount && playable->IsAlive(); ++i) {
        input = playable->GetInput(i);
        weight = playable->GetInputWeight(i);
        clip = Cast<WatchedClipBehaviour>(input->behaviour());
        if (!clip) continue;
        const Ref<WatchedClipBehaviour> b = clip;
        const float w = weight;
        SeeInput(b, w);
        if (w == 0 && b->weightLastFrame > 0) {
            if (!_jumped) b->ExitClip(input, info);
            b->weightLastFrame = 0;
        } else if (w > 0 && b->weightLastFrame == 0) {
            b->EnterClip(input, info);
            b->weightLastFrame = w;
        } else {
            b->weightLastFrame = w;
        }
    }
    input = nullptr;
    clip = nullptr;
    // The step at the sought time is a seek's; until it has run, the jump holds.
    _jumped = carry_ || (awaitSeek_ && !info.seek);
    if (!_jumped) awaitSeek_ = false;
    carry_ = false;
    stepping_ = false;
}

void WatchingTrackBehaviour::Jumped(const Ref<PlayableDirector>& by) {
    _jumped = true;
    if (stepping_) carry_ = true;
    if (by && by->IsEvaluating()) awaitSeek_ = true;
}

Ref<PlayableBehaviour> CopyTemplate(const Ref<PlayableBehaviour>& t) {
    if (!t) return MakeRef<PlayableBehaviour>();
    Ref<PlayableBehaviour> copy = Cast<PlayableBehaviour>(Reflect::Clone(Ref<Object>(t)));
    if (!copy) throw StateError("a clip's template " + t->TypeName() + " cannot be copied");
    return copy;
}

void SortByStart(std::vector<Ref<TimelineClip>>& clips) {
    // Ties keep their track order: a comparison that never answers "equal" leaves them in any.
    std::vector<std::pair<std::size_t, Ref<TimelineClip>>> keyed;
    keyed.reserve(clips.size());
    for (std::size_t i = 0; i < clips.size(); ++i) keyed.emplace_back(i, clips[i]);
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        return a.second->start < b.second->start || (a.second->start == b.second->start && a.first < b.first);
    });
    for (std::size_t i = 0; i < clips.size(); ++i) clips[i] = std::move(keyed[i].second);
}

Ref<PlayableDirector> TakeDirector(const Ref<Playable>& mixer, bool loop) {
    Ref<PlayableDirector> d = mixer ? mixer->director() : nullptr;
    if (!d) return nullptr;
    d->timeUpdateMode(DirectorUpdateMode::GameTime);
    d->playOnAwake(true);
    d->extrapolationMode(loop ? DirectorWrapMode::Loop : DirectorWrapMode::Hold);
    return d;
}

} // namespace DialogueTimeline

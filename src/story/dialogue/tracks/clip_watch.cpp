#include "story/dialogue/tracks/clip_watch.h"

#include "engine/base/error.h"
#include "engine/reflect/value_call.h"

#include <algorithm>
#include <iterator>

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
    if (watchedOf_ != playable.Get() || watched_.size() != static_cast<std::size_t>(clipCount)) {
        watchedOf_ = playable.Get();
        watched_.clear();
        hot_.clear();
        for (int i = 0; i < clipCount; ++i)
            watched_.push_back(Cast<WatchedClipBehaviour>(playable->GetInput(i)->behaviour()));
        hot_.reserve(watched_.size());
        visit_.reserve(watched_.size() * 2);
    }
    // Only clips in play now or left above 0 by the last step can start or end: every other
    // input weighs 0 and was left at 0. Both lists ascend, so the reports go in input order.
    const std::vector<std::size_t>& inPlay = playable->InputsInPlay();
    visit_.clear();
    std::merge(inPlay.begin(), inPlay.end(), hot_.begin(), hot_.end(), std::back_inserter(visit_));
    visit_.erase(std::unique(visit_.begin(), visit_.end()), visit_.end());
    hot_.clear();
    const std::vector<float>& weights = playable->InputWeights();
    for (const std::size_t i : visit_) {
        if (!playable->IsAlive() || i >= watched_.size()) break;
        const Ref<WatchedClipBehaviour>& b = watched_[i];
        if (!b) continue;
        const float w = weights[i];
        if (w > 0) {
            weight = w;
            SeeInput(b, w);
        }
        const float last = b->weightLastFrame;
        if (w == 0 && last > 0) {
            if (!_jumped) Report(playable, static_cast<int>(i), b, false, info);
        } else if (w > 0 && last == 0) {
            Report(playable, static_cast<int>(i), b, true, info);
        }
        b->weightLastFrame = w; // after the report, as the clip saw it
        if (w > 0) hot_.push_back(i);
    }
    input = nullptr;
    clip = nullptr;
    // The step at the sought time is a seek's; until it has run, the jump holds.
    _jumped = carry_ || (awaitSeek_ && !info.seek);
    if (!_jumped) awaitSeek_ = false;
    carry_ = false;
    stepping_ = false;
}

void WatchingTrackBehaviour::Report(const Ref<Playable>& playable, int i, const Ref<WatchedClipBehaviour>& b,
                                    bool start, const FrameData& info) {
    input = playable->GetInput(i);
    clip = b;
    const Ref<WatchedClipBehaviour> keep = b; // the report may end the graph
    if (start)
        keep->EnterClip(input, info);
    else
        keep->ExitClip(input, info);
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

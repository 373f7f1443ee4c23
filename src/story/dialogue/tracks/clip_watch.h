// What the story's timeline tracks share: a clip behaviour that hears when its clip starts and
// ends, and the mixer step that tells it, once each, from the weights the director gives.
//
// A clip has started in the first evaluated frame in which its weight is above 0, and has ended
// in the first in which it is back to 0. A jump (set through Jumped) keeps the ends of the frame
// step at the new time from being reported, so that leaving a clip by a jump does not count as
// playing past its end. A jump made while the director evaluates (inside a step, or from another
// track's report) takes effect after that evaluation, so it covers the next step too: that is
// the one in which the old clip's weight falls to 0.
#pragma once
#include "engine/reflect/annotations.h"
#include "engine/timeline/playable_director.h"

namespace DialogueTimeline {

/// A clip behaviour told of its clip's start and end by its track's mixer.
class SCRIPT(Lua) WatchedClipBehaviour : public Engine::PlayableBehaviour {
public:
    /// The weight seen in the last evaluated frame (0 before the first): the mixer's record.
    float weightLastFrame = 0;

    virtual void EnterClip(const Engine::Ref<Engine::Playable>& playable, const Engine::FrameData& info) {}
    virtual void ExitClip(const Engine::Ref<Engine::Playable>& playable, const Engine::FrameData& info) {}
};

/// A track mixer that runs the start and end step over its inputs every evaluated frame.
class SCRIPT(Lua) WatchingTrackBehaviour : public Engine::PlayableBehaviour {
public:
    /// A jump is being made: ends are not reported in the step that follows it.
    bool _jumped = false;
    /// The input and clip behaviour last reported, and the weight of the last input in play.
    Engine::Ref<Engine::Playable> input;
    Engine::Ref<WatchedClipBehaviour> clip;
    float weight = 0;
    std::int32_t clipCount = 0;

    void ProcessFrame(const Engine::Ref<Engine::Playable>& playable, const Engine::FrameData& info,
                      const Engine::Ref<Engine::Object>& playerData) override;

protected:
    /// Marks a jump: this step (when inside one) and the next do not report ends.
    void Jumped(const Engine::Ref<Engine::PlayableDirector>& by);
    /// Whether ends are reported at all (the talk and subtitle tracks only while the game plays).
    virtual bool Reports() const { return true; }
    /// Before the inputs are walked.
    virtual void BeginStep() {}
    /// Each input of a weight above 0, before its start is looked at.
    virtual void SeeInput(const Engine::Ref<WatchedClipBehaviour>& b, float w) {}

private:
    void Report(const Engine::Ref<Engine::Playable>& playable, int i,
                const Engine::Ref<WatchedClipBehaviour>& b, bool start, const Engine::FrameData& info);

private:
    /// The inputs' behaviours as watched ones (none for others), found once a graph: a graph's
    /// inputs never change.
    std::vector<Engine::Ref<WatchedClipBehaviour>> watched_;
    const Engine::Playable* watchedOf_ = nullptr;
    /// The inputs left above 0 by the last step, ascending; the inputs this step looks at.
    std::vector<std::size_t> hot_, visit_;
    bool stepping_ = false;
    bool carry_ = false;     ///< jumped inside this step
    bool awaitSeek_ = false; ///< jumped inside an evaluation: holds until the seek's step
};

/// A shallow copy of a clip's template (its stored fields; what it refers to stays shared).
NOSCRIPT Engine::Ref<Engine::PlayableBehaviour> CopyTemplate(const Engine::Ref<Engine::PlayableBehaviour>& t);

/// Sorts clips by start time; clips of one start keep their track order.
NOSCRIPT void SortByStart(std::vector<Engine::Ref<Engine::TimelineClip>>& clips);

/// Sets up the director that plays a graph for a track that jumps within it: game time, plays
/// on wake, and at the end loops (loop) or holds the last frame.
NOSCRIPT Engine::Ref<Engine::PlayableDirector> TakeDirector(const Engine::Ref<Engine::Playable>& mixer,
                                                            bool loop);

} // namespace DialogueTimeline

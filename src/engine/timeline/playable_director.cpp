/*
 * Plays a timeline asset by building a graph of playables, one mixer per output track with one
 * input per clip, and evaluating it at a moving time. UpdateAll, hooked after the update phase,
 * calls Step on the playing directors; Step picks the time under the wrap mode, and EvaluateAt
 * sets clip times and weights, then calls the behaviours. While evaluating_ is set the graph must
 * stay in place: Stop and OnDestroy only leave a flag for AfterEvaluation, and a change of asset
 * or a rebuild throws. A time set from outside waits in seekPending_ for the next Step or
 * Evaluate.
 */
#include "engine/timeline/playable_director.h"

#include "engine/animation/animator.h"
#include "engine/base/error.h"
#include "engine/base/log.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Engine {

namespace {

// Raw pointers, since the list must not keep directors alive; the constructor adds them and the
// destructor takes them out.
std::vector<PlayableDirector*>& Live() {
    static std::vector<PlayableDirector*> v;
    return v;
}

// Directors evaluate after the animators (which hook in first), before the late updates.
void Hook() {
    static bool hooked = false;
    if (hooked) return;
    hooked = true;
    Animator::InstallHook();
    FrameLoop::AfterUpdate().Add([] { PlayableDirector::UpdateAll(); });
}

constexpr double kInf = std::numeric_limits<double>::infinity();

} // namespace

PlayableDirector::PlayableDirector() {
    Hook();
    registryIndex_ = static_cast<int>(Live().size());
    Live().push_back(this);
}

PlayableDirector::~PlayableDirector() {
    if (registryIndex_ >= 0) {
        auto& v = Live();
        // The last entry fills the gap, so removal takes constant time but changes the order of
        // Live(). The moved director must learn its new index; when this one is itself the last,
        // it just writes to itself before the pop.
        v[static_cast<std::size_t>(registryIndex_)] = v.back();
        v.back()->registryIndex_ = registryIndex_;
        v.pop_back();
    }
}

void PlayableDirector::OnCreate() {
    time_ = initialTime_;
}

void PlayableDirector::OnStart() {
    // A graph that already exists, as after an earlier Play or Evaluate, is left as it is, even
    // when paused.
    if (playOnAwake_ && asset_ && !built_) Play();
}

void PlayableDirector::OnDestroy() {
    if (evaluating_) {
        destroyPending_ = true;
        playing_ = false;
        return;
    }
    playing_ = false;
    DestroyGraph();
    asset_ = nullptr;
}

void PlayableDirector::playableAsset(const Ref<TimelineAsset>& asset) {
    if (asset == asset_) return;
    if (evaluating_) throw StateError("a director's asset cannot change while it evaluates");
    playing_ = false;
    DestroyGraph();
    asset_ = asset; // the director's own reference, dropped on change or destruction
}

void PlayableDirector::time(double t) {
    if (!std::isfinite(t)) throw ArgumentError("a director's time must be finite");
    time_ = std::max(0.0, t);
    seekPending_ = true;
}

double PlayableDirector::duration() const {
    return asset_ ? asset_->duration() : 0.0;
}

void PlayableDirector::Play() {
    if (!asset_) throw StateError("the director has no timeline to play");
    // Build comes before playing_ is set, so a timeline that fails to build never raises played.
    // time_ is not reset, so Play after Pause goes on from the same place.
    if (!built_) Build();
    if (!playing_) {
        playing_ = true;
        played.Invoke(Ref<PlayableDirector>(this));
    }
}

void PlayableDirector::Play(const Ref<TimelineAsset>& asset) {
    playableAsset(asset);
    Play();
}

void PlayableDirector::Play(const Ref<TimelineAsset>& asset, DirectorWrapMode mode) {
    wrap_ = mode;
    Play(asset);
}

void PlayableDirector::Pause() {
    if (!playing_) return;
    playing_ = false;
    paused.Invoke(Ref<PlayableDirector>(this));
}

void PlayableDirector::Resume() {
    if (built_ && !playing_) {
        playing_ = true;
        played.Invoke(Ref<PlayableDirector>(this));
    }
}

void PlayableDirector::Stop() {
    if (evaluating_) {
        stopPending_ = true;
        return;
    }
    // Taken before the teardown: a director that had neither graph nor playback resets its time
    // without raising stopped.
    const bool was = built_ || playing_;
    playing_ = false;
    DestroyGraph();
    time_ = initialTime_;
    if (was) stopped.Invoke(Ref<PlayableDirector>(this));
}

void PlayableDirector::Evaluate() {
    if (evaluating_) {
        seekPending_ = true;
        return;
    }
    if (!asset_) return;
    if (!built_) Build();
    seekPending_ = false;
    // A dt of 0 and the seek flag make this a jump; playing_ is untouched, so a stopped or paused
    // director can show one moment.
    EvaluateAt(time_, 0, true, duration());
}

void PlayableDirector::RebuildGraph() {
    if (evaluating_) throw StateError("a director's graph cannot be rebuilt while it evaluates");
    DestroyGraph();
    if (asset_) Build();
}

// ---- bindings and references ----

void PlayableDirector::SetGenericBinding(const Ref<TrackAsset>& track, const Ref<Object>& value) {
    if (!track) throw ArgumentNullError("a binding needs a track");
    bindings_[track.Get()] = value;
}

Ref<Object> PlayableDirector::GetGenericBinding(const Ref<TrackAsset>& track) const {
    auto it = bindings_.find(track.Get());
    return it == bindings_.end() ? Ref<Object>() : it->second;
}

int PlayableDirector::SetBindingByName(const std::string& trackName, const Ref<Object>& value) {
    if (!asset_) return 0;
    int n = 0;
    for (const auto& t : asset_->GetOutputTracks())
        if (t->name == trackName) {
            bindings_[t.Get()] = value;
            ++n;
        }
    return n;
}

void PlayableDirector::ClearGenericBinding(const Ref<TrackAsset>& track) {
    bindings_.erase(track.Get());
}

void PlayableDirector::SetReferenceValue(const std::string& name, const Ref<Object>& value) {
    if (name.empty()) throw ArgumentError("an exposed reference needs a name");
    references_[name] = value;
}

Ref<Object> PlayableDirector::GetReferenceValue(const std::string& name) const {
    auto it = references_.find(name);
    return it == references_.end() ? Ref<Object>() : it->second;
}

void PlayableDirector::ClearReferenceValue(const std::string& name) {
    references_.erase(name);
}

Ref<Playable> PlayableDirector::GetClipPlayable(const Ref<TimelineClip>& clip) const {
    for (const Track& t : graph_)
        for (const auto& in : t.mixer->inputs_)
            if (in->clip_ == clip) return in;
    return nullptr;
}

Ref<Playable> PlayableDirector::GetTrackMixer(const Ref<TrackAsset>& track) const {
    for (const Track& t : graph_)
        if (t.asset == track) return t.mixer;
    return nullptr;
}

// ---- the graph ----

template <class F>
void PlayableDirector::Call(const char* what, F&& f) {
    // A behaviour that throws is logged and skipped, so it cannot keep the others from being
    // called or leave evaluating_ set.
    try {
        f();
    } catch (...) {
        Log::Warning(std::string("timeline ") + (asset_ ? asset_->name() : std::string()) + ": " + what);
        Log::CurrentException();
    }
}

void PlayableDirector::Build() {
    const Ref<PlayableDirector> self(this);
    // Filled aside and moved into graph_ only once complete, so bad clip data throws with graph_
    // and built_ unchanged.
    std::vector<Track> graph;
    for (const Ref<TrackAsset>& track : asset_->GetOutputTracks()) {
        Track t;
        t.asset = track;
        // The mixer first: it may edit the templates its clips copy.
        Ref<PlayableBehaviour> mix = track->CreateTrackMixer(self);
        if (!mix) mix = MakeRef<PlayableBehaviour>();
        t.mixer = MakeRef<Playable>(this, mix, nullptr);
        t.mixer->duration_ = track->End();
        for (const Ref<TimelineClip>& clip : track->clips) {
            if (!clip)
                throw FormatError("timeline " + asset_->name() + ", track " + track->name +
                                  ": a clip is none");
            if (!std::isfinite(clip->start) || !std::isfinite(clip->duration) || clip->duration < 0)
                throw FormatError("timeline " + asset_->name() + ", track " + track->name + ": clip \"" +
                                  clip->displayName + "\" has no valid start and duration");
            Ref<PlayableBehaviour> b =
                clip->asset ? clip->asset->CreateBehaviour(self) : MakeRef<PlayableBehaviour>();
            if (!b) b = MakeRef<PlayableBehaviour>();
            auto p = MakeRef<Playable>(this, b, clip);
            p->duration_ = clip->duration;
            t.mixer->inputs_.push_back(p);
            t.mixer->weights_.push_back(0);
        }
        // Clips by start time; equal starts keep their track order.
        for (std::size_t i = 0; i < t.mixer->inputs_.size(); ++i)
            t.byStart.push_back({t.mixer->inputs_[i]->clip_.Get(), t.mixer->inputs_[i].Get(), i, false});
        // Each slot keeps its index into inputs_ and weights_, because evaluation needs neighbours
        // in time while the mixer sees its clips in track order.
        std::sort(t.byStart.begin(), t.byStart.end(), [](const Slot& a, const Slot& b) {
            const double sa = a.clip->start, sb = b.clip->start;
            return sa < sb || (sa == sb && a.input < b.input);
        });
        t.mixer->inPlay_.reserve(t.byStart.size());
        graph.push_back(std::move(t));
    }
    graph_ = std::move(graph);
    built_ = true;
    everEvaluated_ = false;
    graphEnd_ = -1;
    // Callbacks start only after the whole graph exists, and the create calls all come before the
    // first graph start, so a behaviour can already look up other tracks and clips.
    for (const Track& t : graph_) {
        Call("mixer created", [&] { t.mixer->behaviour_->OnPlayableCreate(t.mixer); });
        for (const auto& in : t.mixer->inputs_)
            Call("clip created", [&] { in->behaviour_->OnPlayableCreate(in); });
    }
    for (const Track& t : graph_) {
        Call("graph start", [&] { t.mixer->behaviour_->OnGraphStart(t.mixer); });
        for (const auto& in : t.mixer->inputs_)
            Call("graph start", [&] { in->behaviour_->OnGraphStart(in); });
    }
}

void PlayableDirector::DestroyGraph() {
    if (!built_) return;
    // Taken out of the director first, so that a callback that calls Stop or asks for a playable
    // finds no graph instead of one half torn down.
    std::vector<Track> graph = std::move(graph_);
    graph_.clear();
    built_ = false;
    for (const Track& t : graph) {
        for (const auto& in : t.mixer->inputs_) Call("graph stop", [&] { in->behaviour_->OnGraphStop(in); });
        Call("graph stop", [&] { t.mixer->behaviour_->OnGraphStop(t.mixer); });
    }
    for (const Track& t : graph) {
        for (const auto& in : t.mixer->inputs_) {
            Call("clip destroyed", [&] { in->behaviour_->OnPlayableDestroy(in); });
            in->Destroy();
        }
        Call("mixer destroyed", [&] { t.mixer->behaviour_->OnPlayableDestroy(t.mixer); });
        t.mixer->Destroy();
    }
}

void PlayableDirector::EvaluateAt(double t, double dt, bool seek, double total) {
    const Ref<PlayableDirector> self(this); // a callback may destroy the director
    evaluating_ = true;
    const bool holdEnd = wrap_ == DirectorWrapMode::Hold && total > 0 && t >= total;
    ends_.clear();
    starts_.clear();
    // Numbers the slots across tracks, giving std::sort, which is not stable, a fixed order for
    // equal times.
    std::size_t seq = 0;
    double graphEnd = 0;
    for (Track& tr : graph_) {
        Playable& mixer = *tr.mixer;
        const bool muted = tr.asset->muted;
        const std::size_t n = tr.byStart.size();
        float* weights = mixer.weights_.data();
        std::vector<std::size_t>& inPlay = mixer.inPlay_;
        inPlay.clear();
        for (std::size_t k = 0; k < n; ++k) {
            Slot& slot = tr.byStart[k];
            const std::size_t i = slot.input;
            const TimelineClip& c = *slot.clip;
            graphEnd = std::max(graphEnd, c.end());
            // The cover: the clip, widened by extrapolation up to its neighbours.
            double from = c.start, to = c.end();
            // With clips at 2-4 and 6-8, extrapolation after the first makes it cover 2 to 6, and
            // extrapolation before the second makes that one cover 4 to 8. The first clip of a
            // track can reach back to 0, and the last one can go on without end.
            if (c.preExtrapolationMode != ClipExtrapolation::None)
                from = k == 0 ? 0.0 : tr.byStart[k - 1].clip->end();
            if (c.postExtrapolationMode != ClipExtrapolation::None)
                to = k + 1 == n ? kInf : tr.byStart[k + 1].clip->start;
            // Overlapping neighbours would otherwise shrink the cover: with clips at 2-4 and 3-6,
            // the first would end at 3 instead of 4.
            from = std::min(from, c.start);
            to = std::max(to, c.end());
            // Hold at the end keeps the clips that reach it, at their last moment.
            const bool held = holdEnd && c.end() >= total && c.start < total;
            // Covers are half open, so a clip at 3-5 is out of play at 5. When a timeline of 5 s
            // holds its end, the clip is sampled at the largest double below 5 instead.
            const double at = held ? std::nextafter(std::min(t, c.end()), -kInf) : t;
            const bool active = !muted && at >= from && at < to;
            weights[i] = active ? c.WeightAt(at, from, to) : 0.0f;
            if (active) inPlay.push_back(i);
            // A clip that stays out of play keeps the time it was left at (a seek sets it anew).
            if (active || active != slot.playing || seek) {
                Playable& p = *slot.playable;
                // Out of play, the time is clamped to the clip: one that ends at 4 and is found
                // over at 4.3 rests at its end.
                p.time_ = c.LocalTime(active ? at : std::clamp(at, c.start, c.end()));
                if (active != slot.playing) {
                    slot.playing = p.playing_ = active;
                    // A muted track's clips fall silent without a report.
                    if (!muted) (active ? starts_ : ends_).push_back({active ? c.start : c.end(), seq, &p});
                }
            }
            ++seq;
        }
    }
    graphEnd_ = graphEnd;
    // The clips in play in input order (few: sorting them costs little).
    for (Track& tr : graph_) std::sort(tr.mixer->inPlay_.begin(), tr.mixer->inPlay_.end());
    // Ends first (by end time), then starts (by start time); ties in track order.
    auto byTime = [](const Notice& a, const Notice& b) {
        return a.at < b.at || (a.at == b.at && a.seq < b.seq);
    };
    std::sort(ends_.begin(), ends_.end(), byTime);
    std::sort(starts_.begin(), starts_.end(), byTime);
    // The first evaluation of a graph is flagged like a seek, as no earlier frame leads up to it.
    const FrameData base{dt, 0, seek || !everEvaluated_};
    everEvaluated_ = true;
    // Behaviours hear their own play and pause before the director's listeners.
    auto tell = [&](const std::vector<Notice>& list, bool start) {
        for (const Notice& no : list) {
            const Ref<Playable> p(no.playable);
            if (!p) continue;
            FrameData f = base;
            if (start)
                Call("clip play", [&] { p->behaviour_->OnBehaviourPlay(p, f); });
            else
                Call("clip pause", [&] { p->behaviour_->OnBehaviourPause(p, f); });
            // After a stop or destroy request the behaviours still get their remaining play and
            // pause calls, but the director's clip listeners hear no more.
            if (destroyPending_ || stopPending_) continue;
            (start ? clipStarted : clipEnded).Invoke(self, p->clip_);
        }
    };
    tell(ends_, false);
    tell(starts_, true);
    for (Track& tr : graph_) {
        if (destroyPending_ || stopPending_) break;
        Playable& mixer = *tr.mixer;
        FrameData f = base;
        f.weight = 1;
        // Within a track the order is mixer prepare, clip prepares, clip processing, mixer
        // processing, so the mixer works on inputs that are already up to date.
        Call("prepare frame", [&] { mixer.behaviour_->PrepareFrame(tr.mixer, f); });
        for (const std::size_t i : mixer.inPlay_) {
            Ref<Playable>& p = mixer.inputs_[i];
            if (!p->playing_) continue;
            FrameData fi = base;
            fi.weight = mixer.weights_[i];
            Call("prepare frame", [&] { p->behaviour_->PrepareFrame(p, fi); });
        }
        for (const std::size_t i : mixer.inPlay_) {
            Ref<Playable>& p = mixer.inputs_[i];
            if (!p->playing_) continue;
            FrameData fi = base;
            fi.weight = mixer.weights_[i];
            Call("process frame", [&] { p->behaviour_->ProcessFrame(p, fi, nullptr); });
        }
        // The mixer of a muted track still gets PrepareFrame above, but its ProcessFrame is left
        // out.
        if (tr.asset->muted) continue;
        Ref<Object> binding = GetGenericBinding(tr.asset);
        // Set but no longer alive: such a binding skips the mixer, whereas a track with no binding
        // still runs it with a null reference.
        if (!binding.IsNull() && !binding) {
            Log::Warning("timeline " + asset_->name() + ": track \"" + tr.asset->name +
                         "\" is bound to a destroyed object");
            continue;
        }
        Call("mix frame", [&] { mixer.behaviour_->ProcessFrame(tr.mixer, f, binding); });
    }
    // Must be cleared first, or Stop in AfterEvaluation would only set its flag again.
    evaluating_ = false;
    AfterEvaluation();
}

void PlayableDirector::AfterEvaluation() {
    if (destroyPending_) {
        destroyPending_ = false;
        stopPending_ = false;
        DestroyGraph();
        asset_ = nullptr;
        return;
    }
    if (stopPending_) {
        stopPending_ = false;
        Stop();
    }
}

void PlayableDirector::Step(double dt) {
    if (!built_) Build();
    // graphEnd_ is the latest clip end seen by the last evaluation; duration() is asked instead
    // when the asset fixes its length or the graph has not been evaluated yet.
    const double total = asset_->fixedDuration > 0 || graphEnd_ < 0 ? duration() : graphEnd_;
    if (seekPending_) {
        seekPending_ = false;
        EvaluateAt(time_, 0, true, total); // exactly the time sought
        return;
    }
    double t = time_ + dt;
    bool wrapped = false;
    if (t >= total) {
        switch (wrap_) {
        case DirectorWrapMode::Hold:
            t = total;
            break;
        case DirectorWrapMode::Loop:
            // With a total of 5, time 4.9 and dt 0.3 wrap to 0.2. fmod also handles a step of
            // several lengths, and an empty timeline stays at 0, since fmod by 0 gives NaN. The
            // jump is evaluated as a seek.
            t = total > 0 ? std::fmod(t, total) : 0;
            wrapped = true;
            break;
        case DirectorWrapMode::None:
            time_ = total;
            EvaluateAt(total, dt, false, total);
            // The last moment is evaluated before stopping. If a callback asked for a stop or
            // destruction, AfterEvaluation has already torn the graph down, and built_ keeps
            // stopped from being raised twice.
            if (built_) Stop();
            return;
        }
    }
    time_ = t;
    EvaluateAt(t, dt, wrapped, total);
}

void PlayableDirector::UpdateAll() {
    static std::vector<Ref<PlayableDirector>> list;
    // A copy that holds references, because callbacks may create or destroy directors and so
    // change Live() during the loop. One made meanwhile waits for the next update.
    for (PlayableDirector* d : Live()) list.emplace_back(d);
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Ref<PlayableDirector> d = list[i];
        if (!d || !d->playing_ || !d->isActiveAndEnabled() || !d->asset_) continue;
        const double dt = d->updateMode_ == DirectorUpdateMode::UnscaledGameTime ? Time::unscaledDeltaTime()
                          : d->updateMode_ == DirectorUpdateMode::Manual         ? 0.0
                                                                                 : Time::deltaTime();
        if (d->updateMode_ == DirectorUpdateMode::Manual) continue;
        try {
            d->Step(dt);
        } catch (...) {
            // An exception that leaves EvaluateAt skips its own reset, and the director would then
            // refuse changes and put off each Stop.
            d->evaluating_ = false;
            Log::CurrentException();
        }
    }
    list.clear();
}

} // namespace Engine

/*
 * Turns a timeline time into clip weights and local times, measures how long tracks and timelines
 * run, and mixes clips onto animators and audio sources. A clip's cover and local time are pure
 * arithmetic on its own fields, so edits to a shared asset show the next time they are asked for.
 * The stock mixers run through ProcessFrame: they read each input's weight and local time from the
 * mixer playable and write the result to the bound object. Playables point back to their director
 * with a plain pointer, which Destroy clears.
 */
#include "engine/timeline/timeline.h"

#include "engine/animation/animation_clip.h"
#include "engine/animation/animator.h"
#include "engine/base/error.h"
#include "engine/media/audio_clip.h"
#include "engine/media/audio_source.h"
#include "engine/reflect/value_call.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"
#include "engine/timeline/playable_director.h"

#include <algorithm>
#include <cmath>

namespace Engine {

// A name that is empty, not held, or held with a null object falls through to defaultValue, so the
// result may itself be null.
Ref<Object> ExposedReference::Resolve(const Ref<PlayableDirector>& director) const {
    if (director && !exposedName.empty()) {
        Ref<Object> o = director->GetReferenceValue(exposedName);
        if (!o.IsNull()) return o;
    }
    return defaultValue;
}

// ---- playables ----

Playable::Playable(PlayableDirector* director, Ref<PlayableBehaviour> behaviour, Ref<TimelineClip> clip)
    : director_(director)
    , behaviour_(std::move(behaviour))
    , clip_(std::move(clip)) {}

Ref<PlayableDirector> Playable::director() const {
    // Once Destroy has run this gives none, so a behaviour that kept its playable past the graph
    // must test the result.
    return Ref<PlayableDirector>(IsAlive() ? director_ : nullptr);
}

Ref<Playable> Playable::GetInput(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= inputs_.size())
        throw IndexError("playable input " + std::to_string(index) + " of " + std::to_string(inputs_.size()));
    return inputs_[static_cast<std::size_t>(index)];
}

float Playable::GetInputWeight(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= weights_.size())
        throw IndexError("playable input " + std::to_string(index) + " of " +
                         std::to_string(weights_.size()));
    return weights_[static_cast<std::size_t>(index)];
}

void Playable::Destroy() {
    director_ = nullptr;
    MarkDestroyed();
}

// ---- clip assets ----

Ref<PlayableBehaviour> PlayableAsset::CreateBehaviour(const Ref<PlayableDirector>&) {
    return MakeRef<PlayableBehaviour>();
}

// Each call clones the template, so the fields a running behaviour changes do not land in the
// shared asset. No template gives a plain behaviour; a clone that is not a PlayableBehaviour
// throws instead of returning null.
Ref<PlayableBehaviour> TemplatePlayableAsset::CreateBehaviour(const Ref<PlayableDirector>&) {
    if (!template_) return MakeRef<PlayableBehaviour>();
    Ref<PlayableBehaviour> copy = Cast<PlayableBehaviour>(Reflect::Clone(Ref<Object>(template_)));
    if (!copy) throw StateError("a clip's template " + template_->TypeName() + " cannot be copied");
    return copy;
}

double AnimationPlayableAsset::naturalDuration() const {
    return clip ? clip->Duration() : 0.0;
}

double AudioPlayableAsset::naturalDuration() const {
    return clip ? clip->length() : 0.0;
}

// ---- clips ----

namespace {
double Wrap(double x, double len) {
    if (len <= 0) return 0;
    // fmod keeps the sign of x, so a negative remainder is shifted up: -1 in a length of 4 gives
    // 3. The length test above keeps fmod from dividing by 0 for an empty clip.
    double r = std::fmod(x, len);
    return r < 0 ? r + len : r;
}
} // namespace

float TimelineClip::WeightAt(double t, double from, double to) const noexcept {
    // Written as a negated test so that a NaN time also weighs 0. The cover is half open: at t ==
    // to the clip is already out.
    if (!(t >= from && t < to) || duration <= 0) return 0;
    const double s = start, e = end();
    // Distances from both edges, with t clamped into the clip so that neither is negative. With
    // start 2, duration 4 and easeInDuration 1, t = 2.25 gives in = 0.25 and a weight of 0.25.
    // Where the two eases overlap, the smaller weight wins.
    const double in = std::clamp(t, s, e) - s, out = e - std::clamp(t, s, e);
    double w = 1;
    if (easeInDuration > 0 && in < easeInDuration) w = std::min(w, in / easeInDuration);
    if (easeOutDuration > 0 && out < easeOutDuration) w = std::min(w, out / easeOutDuration);
    // The edge weight holds over the extrapolated range; a clip that eases to 0 at an edge keeps
    // what it had just inside, so an extrapolated clip never drops to 0 at its own edge.
    if (t < s && easeInDuration > 0) w = 0;
    if (t >= e && easeOutDuration > 0) w = 0;
    return static_cast<float>(std::clamp(w, 0.0, 1.0));
}

// Extrapolation works on unscaled seconds since the start; timeScale and clipIn come last. With
// start 2, duration 4, clipIn 1, timeScale 2 and PingPong after the clip, t = 7 is 5 seconds in,
// folds back to 3, and gives 1 + 3 * 2 = 7.
double TimelineClip::LocalTime(double t) const noexcept {
    const double len = duration;
    double since = t - start;
    auto extrapolate = [&](ClipExtrapolation m, double x) {
        switch (m) {
        case ClipExtrapolation::None:
        case ClipExtrapolation::Hold:
            return std::clamp(x, 0.0, len);
        case ClipExtrapolation::Loop:
            return Wrap(x, len);
        case ClipExtrapolation::PingPong: {
            // One period is there and back, 2 * len; its second half is mirrored.
            const double p = Wrap(x, 2 * len);
            return p <= len ? p : 2 * len - p;
        }
        case ClipExtrapolation::Continue:
            // Not clamped, so the local time can fall below clipIn before the clip or run past its
            // end after it.
            return x;
        }
        return x;
    };
    // The end itself counts as after the clip: at since == len Hold gives len, while Loop is
    // already back at 0.
    if (since < 0)
        since = extrapolate(preExtrapolationMode, since);
    else if (since >= len)
        since = extrapolate(postExtrapolationMode, since);
    return clipIn + since * timeScale;
}

// ---- tracks ----

Ref<PlayableBehaviour> TrackAsset::CreateTrackMixer(const Ref<PlayableDirector>&) {
    return MakeRef<PlayableBehaviour>();
}

// Null entries are skipped, and the result is never below 0, even when a clip ends at a negative
// time.
double TrackAsset::End() const {
    double e = 0;
    for (const auto& c : clips)
        if (c) e = std::max(e, c->end());
    for (const auto& t : childTracks)
        if (t) e = std::max(e, t->End());
    return e;
}

double TimelineAsset::duration() const {
    // A fixed duration wins even when clips run past it; 0 or less means measure the tracks.
    if (fixedDuration > 0) return fixedDuration;
    double e = 0;
    for (const auto& t : tracks)
        if (t) e = std::max(e, t->End());
    return e;
}

std::vector<Ref<TrackAsset>> TimelineAsset::GetOutputTracks() const {
    std::vector<Ref<TrackAsset>> out;
    auto walk = [&](auto& self, const std::vector<Ref<TrackAsset>>& list, int depth) -> void {
        // Tested on entry, before the list is looked at, so 64 levels of tracks pass and a track
        // on the 65th throws even if it has no children. This also ends the walk when a track
        // contains itself.
        if (depth > 64) throw FormatError("timeline " + name() + ": tracks nest too deep");
        for (const auto& t : list) {
            if (!t) continue;
            out.push_back(t);
            self(self, t->childTracks, depth + 1);
        }
    };
    walk(walk, tracks, 0);
    return out;
}

// ---- the stock mixers ----

namespace {

/// Lays each active AnimationClip over the animator's pose by its weight, in track order.
class AnimationTrackMixer final : public PlayableBehaviour {
public:
    // Each clip is blended onto the pose the previous one left, so input order matters. From a
    // position of 0, a clip at 10 and then one at 20, both at weight 0.5, give 5 and then 12.5; a
    // last clip at weight 1 hides those before it on the bones it moves.
    void ProcessFrame(const Ref<Playable>& mixer, const FrameData&, const Ref<Object>& playerData) override {
        Ref<Animator> animator = Cast<Animator>(playerData);
        if (!animator) {
            if (Ref<SceneObject> o = Cast<SceneObject>(playerData)) animator = o->GetComponent<Animator>();
        }
        if (!animator || !animator->Owner()) return;
        SceneObject* root = animator->Owner();
        for (int i = 0; i < mixer->inputCount(); ++i) {
            const float w = mixer->GetInputWeight(i);
            if (w <= 0) continue;
            Ref<Playable> in = mixer->GetInput(i);
            auto a = Cast<AnimationPlayableAsset>(in->clip()->asset);
            if (!a || !a->clip) continue;
            const AnimationClip& clip = *a->clip;
            const float t = static_cast<float>(in->time());
            for (const BoneCurve& c : clip.bones) {
                // Must be skipped here, because the last branch below treats whatever is not
                // position or scale as a rotation.
                if (c.property == BoneProperty::BlendShape) continue;
                Ref<Transform> bone = c.path.empty() ? root->transform() : root->transform()->Find(c.path);
                if (!bone) continue;
                float v[4] = {0, 0, 0, 1};
                c.Sample(t, v);
                if (c.property == BoneProperty::Position)
                    bone->localPosition(Vector3::LerpUnclamped(bone->localPosition(), {v[0], v[1], v[2]}, w));
                else if (c.property == BoneProperty::Scale)
                    bone->localScale(Vector3::LerpUnclamped(bone->localScale(), {v[0], v[1], v[2]}, w));
                else
                    bone->localRotation(
                        Quaternion::Slerp(bone->localRotation(), {v[0], v[1], v[2], v[3]}, w));
            }
            // Field curves are not blended but switched on at half weight. When two clips both
            // weigh exactly 0.5, both are applied and the later input writes last.
            if (w >= 0.5f) Internal::ApplyFieldCurves(clip, root, t, warned_);
        }
    }

private:
    std::vector<std::string> warned_;
};

/// Sounds the active clip of the greatest weight through the bound source at the clip's time.
class AudioTrackMixer final : public PlayableBehaviour {
public:
    void ProcessFrame(const Ref<Playable>& mixer, const FrameData& info,
                      const Ref<Object>& playerData) override {
        Ref<AudioSource> source = Cast<AudioSource>(playerData);
        if (!source) {
            if (Ref<SceneObject> o = Cast<SceneObject>(playerData)) source = o->GetComponent<AudioSource>();
        }
        if (!source) {
            Ref<PlayableDirector> d = mixer->director();
            if (d && d->Owner()) source = d->Owner()->GetComponent<AudioSource>();
        }
        int best = -1;
        float bestW = 0;
        // The strict comparison leaves out inputs of weight 0 and gives a tie to the earlier
        // input.
        for (int i = 0; i < mixer->inputCount(); ++i)
            if (mixer->GetInputWeight(i) > bestW) best = i, bestW = mixer->GetInputWeight(i);
        if (!source) return;
        if (best < 0) {
            // Stops the source only if this mixer had a clip on it, so a sound that something else
            // started there is left alone while the track is idle.
            if (!playing_.IsNull()) source->Stop();
            playing_ = nullptr;
            return;
        }
        Ref<Playable> in = mixer->GetInput(best);
        auto a = Cast<AudioPlayableAsset>(in->clip()->asset);
        if (!a || !a->clip) return;
        source->volume(std::clamp(bestW * a->volume, 0.0f, 1.0f));
        const float at = static_cast<float>(in->time());
        // The source runs on its own clock between these events; its time is set only on a new
        // input, a seek, or when it is not playing.
        if (playing_ != in || info.seek || !source->isPlaying()) {
            if (source->clip() != a->clip) source->clip(a->clip);
            // A timeline clip may outlast its sound. With 3 seconds of sound in a 5 second clip,
            // the source is found stopped on each later frame, and this test keeps it from
            // starting again.
            if (at < a->clip->length()) {
                if (!source->isPlaying()) source->Play();
                source->time(at);
            }
            playing_ = in;
        }
    }
    void OnGraphStop(const Ref<Playable>&) override { playing_ = nullptr; }

private:
    Ref<Playable> playing_;
};

} // namespace

// A new mixer on each call, since it carries state of its own that two graphs must not share.
Ref<PlayableBehaviour> AnimationTrack::CreateTrackMixer(const Ref<PlayableDirector>&) {
    return MakeRef<AnimationTrackMixer>();
}

Ref<PlayableBehaviour> AudioTrack::CreateTrackMixer(const Ref<PlayableDirector>&) {
    return MakeRef<AudioTrackMixer>();
}

} // namespace Engine

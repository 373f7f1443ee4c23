/*
 * Evaluates keyframe data and writes it into scene objects. Field curves go through
 * ApplyFieldCurves, which looks up the component and stores the number by reflection; bone curves
 * are sampled into plain floats, and FireEvents turns a span of clip time into messages. The
 * Animation component keeps one playing clip and its time: Play and Seek change them and show the
 * result at once, OnUpdate advances them, and the writing is done by Apply, which reads playing_.
 * AnimationState keeps no time of its own and forwards to its owner while its clip is the one
 * playing.
 */
#include "engine/animation/animation_clip.h"

#include "engine/base/error.h"
#include "engine/base/log.h"
#include "engine/scene/transform.h"

#include "engine/reflect/value_call.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace Engine {

float ClipBinding::Evaluate(float t) const {
    AnimationCurve curve;
    curve.keys = keys;
    return curve.Evaluate(t);
}

// times and values run in parallel: key k owns the w floats from values[k * w], so key 2 of a
// rotation starts at index 8.
void BoneCurve::Sample(float t, float* out) const {
    const std::size_t w = static_cast<std::size_t>(Width());
    const std::size_t keys = times.size();
    if (keys == 0 || values.size() < keys * w) {
        // Without usable keys the neutral value is written: 1 on each scale axis, (0, 0, 0, 1) for
        // a rotation, 0 for a position or weight.
        for (std::size_t i = 0; i < w; ++i)
            out[i] = (property == BoneProperty::Scale || (w == 4 && i == 3)) ? 1.0f : 0.0f;
        return;
    }
    if (t <= times.front() || keys == 1) {
        std::copy_n(values.begin(), w, out);
        return;
    }
    if (t >= times.back()) {
        std::copy_n(values.begin() + static_cast<std::ptrdiff_t>((keys - 1) * w), w, out);
        return;
    }
    // upper_bound finds the first key after t, so k is the last key at or before it: times 0, 1, 2
    // and t = 1 give k = 1. The returns above leave t strictly between the first and last time,
    // which is why key k + 1 exists.
    const auto k =
        static_cast<std::size_t>(std::upper_bound(times.begin(), times.end(), t) - times.begin()) - 1;
    const float* a = &values[k * w];
    const float* b = &values[(k + 1) * w];
    if (step) {
        std::copy_n(a, w, out);
        return;
    }
    const float span = times[k + 1] - times[k];
    const float u = span > 0 ? (t - times[k]) / span : 0;
    if (property == BoneProperty::Rotation) {
        const Quaternion q = Quaternion::Slerp({a[0], a[1], a[2], a[3]}, {b[0], b[1], b[2], b[3]}, u);
        out[0] = q.x, out[1] = q.y, out[2] = q.z, out[3] = q.w;
        return;
    }
    for (std::size_t i = 0; i < w; ++i) out[i] = a[i] + (b[i] - a[i]) * u;
}

// A positive length wins even when keys run past it. Otherwise the latest last key counts: field
// curves ending at 0.5 and bones at 0.8 give 0.8. Events do not extend the clip.
float AnimationClip::Duration() const {
    if (length > 0) return length;
    float end = 0;
    for (auto& c : curves)
        if (!c.keys.empty()) end = std::max(end, c.keys.back().time);
    for (auto& b : bones)
        if (!b.times.empty()) end = std::max(end, b.times.back());
    return end;
}

void AnimationClip::AddEvent(const AnimationEvent& e) {
    // upper_bound places an event behind those of equal time, so they keep the order in which they
    // were added. The search needs the list to be sorted already.
    auto at = std::upper_bound(events.begin(), events.end(), e.time,
                               [](float t, const AnimationEvent& x) { return t < x.time; });
    events.insert(at, e);
}

void AnimationClip::Validate() const {
    for (std::size_t i = 0; i < bones.size(); ++i) {
        const BoneCurve& b = bones[i];
        // fail throws, so the first problem ends the check and the later tests can rely on the
        // earlier ones.
        auto fail = [&](const char* why) {
            throw FormatError(fmt::format("clip '{}': bone curve {} ('{}'): {}", name(), i, b.path, why));
        };
        if (b.times.empty()) fail("it has no keys");
        if (b.values.size() != b.times.size() * static_cast<std::size_t>(b.Width()))
            fail("its values do not pair with its keys");
        // Equal neighbouring times pass; only a step back in time is refused.
        for (std::size_t k = 0; k < b.times.size(); ++k)
            if (!std::isfinite(b.times[k]) || b.times[k] < 0 || (k && b.times[k] < b.times[k - 1]))
                fail("its key times must rise from 0");
        for (float v : b.values)
            if (!std::isfinite(v)) fail("a value is not a finite number");
        if (b.property == BoneProperty::BlendShape && b.shape < 0) fail("a negative blend shape index");
    }
}

namespace Internal {

void FireEvents(const AnimationClip& clip, SceneObject* target, double from, double to) {
    if (clip.events.empty() || !target || to <= from) return;
    const double len = clip.Duration();
    auto send = [&](const AnimationEvent& e) {
        // An earlier event of the same span may have destroyed the target.
        if (!target->IsAlive()) return;
        try {
            // The receiver takes what it declares: a send with an argument reaches functions of
            // one parameter, one without reaches those of none.
            int called = 0;
            // One argument at most is sent, in the order string, int, float; an empty string or a
            // zero counts as not given.
            if (!e.stringParameter.empty())
                called = target->SendMessage(e.functionName, {Value(e.stringParameter)});
            else if (e.intParameter != 0)
                called = target->SendMessage(e.functionName, {Value(e.intParameter)});
            else if (e.floatParameter != 0)
                called = target->SendMessage(e.functionName, {Value(e.floatParameter)});
            // When no function took the argument, the call is tried again without one.
            if (!called) called = target->SendMessage(e.functionName, {});
            if (!called)
                Log::Warning(fmt::format("clip '{}': no component of '{}' has the event function '{}'",
                                         clip.name(), target->name(), e.functionName));
        } catch (...) {
            Log::CurrentException();
        }
    };
    if (!clip.loop || len <= 0) {
        // The span excludes from and includes to, so an event exactly on the border of two updates
        // is sent by the first of them only.
        for (const AnimationEvent& e : clip.events)
            if (e.time > from && e.time <= to) send(e);
        return;
    }
    // Each round of a loop passes every event once.
    for (double round = std::floor(std::max(from, 0.0) / len) * len; round <= to; round += len)
        for (const AnimationEvent& e : clip.events) {
            // With a length of 2, an event at 0.5 and a span from 1.8 to 2.6, round 0 gives 0.5,
            // which is skipped, and round 2 gives 2.5, which is sent.
            const double at = round + e.time;
            if (at > from && at <= to) send(e);
        }
}

void ApplyFieldCurves(const AnimationClip& c, SceneObject* root, float t, std::vector<std::string>& warned) {
    for (auto& curve : c.curves) {
        SceneObject* target = root;
        if (!curve.path.empty()) {
            auto found = root->RawTransform()->Find(curve.path);
            target = found ? found->Owner() : nullptr;
        }
        const Reflect::TypeInfo* type = Reflect::Registry::Find(curve.type);
        Component* comp = nullptr;
        if (target && type)
            for (auto& k : target->Components())
                if (k && type->isInstance(k.Get())) {
                    comp = k.Get();
                    break;
                }
        const std::string key = curve.path + "|" + curve.type + "|" + curve.field;
        try {
            // Thrown inside the try so that a missing object, type or component takes the same
            // once-only log path as a failed store.
            if (!comp) throw KeyError("no component " + curve.type + " at '" + curve.path + "'");
            Reflect::SetStored(type, static_cast<Object*>(comp), curve.field, Value(curve.Evaluate(t)));
        } catch (const std::exception& e) {
            if (std::find(warned.begin(), warned.end(), key) == warned.end()) {
                warned.push_back(key);
                Log::Warning("Animation '" + c.name() + "': " + DescribeException(e));
            }
        }
    }
}

} // namespace Internal

Ref<AnimationClip> Animation::GetClip(const std::string& name) const {
    for (auto& c : clips)
        if (c && c->name() == name) return c;
    return nullptr;
}

bool Animation::Play(const std::string& name) {
    Ref<AnimationClip> c = GetClip(name);
    if (!c) return false;
    // An unknown name has returned by now and leaves the present clip playing. playing_ has to be
    // set before Apply, which samples whatever it refers to.
    playing_ = c;
    time_ = 0;
    Apply(0);
    return true;
}

bool Animation::Play(const std::string& name, float normalizedTime) {
    Ref<AnimationClip> c = GetClip(name);
    if (!c) return false;
    if (!std::isfinite(normalizedTime)) normalizedTime = 0;
    const float d = c->Duration();
    // A looping clip keeps the fraction, so 1.25 becomes 0.25 and -0.25 becomes 0.75; another clip
    // is clamped, so 1.25 becomes 1.
    float u = c->loop ? normalizedTime - std::floor(normalizedTime) : std::clamp(normalizedTime, 0.0f, 1.0f);
    playing_ = c;
    time_ = u * d;
    Apply(time_);
    return true;
}

Ref<AnimationState> Animation::GetState(const std::string& name) {
    Ref<AnimationClip> c = GetClip(name);
    if (!c) return nullptr;
    for (const auto& s : states_)
        if (s->clip() == c) return s;
    states_.push_back(MakeRef<AnimationState>(Ref<Animation>(this), c));
    return states_.back();
}

void Animation::Seek(float t) {
    if (!isPlaying() || !std::isfinite(t)) return;
    time_ = std::clamp(t, 0.0f, playing_->Duration());
    Apply(time_);
}

AnimationState::AnimationState(Ref<Animation> owner, Ref<AnimationClip> clip)
    : owner_(std::move(owner))
    , clip_(std::move(clip)) {}

std::string AnimationState::name() const {
    return clip_ ? clip_->name() : std::string();
}
float AnimationState::length() const {
    return clip_ ? clip_->Duration() : 0.0f;
}
bool AnimationState::enabled() const {
    return clip_ && owner_->IsPlaying(clip_->name());
}
float AnimationState::time() const {
    return enabled() ? owner_->time() : 0.0f;
}
void AnimationState::time(float t) {
    if (enabled()) owner_->Seek(t);
}
float AnimationState::normalizedTime() const {
    const float l = length();
    return l > 0 ? time() / l : 0.0f;
}
void AnimationState::normalizedTime(float t) {
    // Ignored like any time set while another clip plays; 0.5 on a clip of 2 seconds seeks to 1.
    time(t * length());
}
float AnimationState::speed() const {
    return owner_->speed();
}
void AnimationState::speed(float s) {
    if (enabled()) owner_->speed(s);
}

void Animation::Stop() {
    playing_ = nullptr;
    time_ = 0;
}

bool Animation::IsPlaying(const std::string& name) const {
    return isPlaying() && playing_->name() == name;
}

void Animation::OnEnable() {
    // A clip still playing from before is continued, not restarted.
    if (playAutomatically && !clip.empty() && !isPlaying()) Play(clip);
}

void Animation::OnUpdate() {
    if (!isPlaying()) return;
    time_ += Time::deltaTime() * speed_;
    // With a negative speed the clip runs back to its start and stays there, looping or not.
    if (time_ < 0) time_ = 0;
    const float d = playing_->Duration();
    // Subtracting whole lengths keeps the overshoot: at length 1, a time of 1.25 goes on from
    // 0.25.
    if (playing_->loop && d > 0) {
        while (time_ >= d) time_ -= d;
        Apply(time_);
        return;
    }
    if (time_ >= d) {
        // The end values are applied before playing_ is cleared; the other way round Apply would
        // return without writing them.
        Apply(d);
        playing_ = nullptr;
        return;
    }
    Apply(time_);
}

void Animation::Apply(float t) {
    Ref<AnimationClip> c = playing_;
    if (!c || !Owner()) return;
    Internal::ApplyFieldCurves(*c, Owner(), t, warned_);
}

} // namespace Engine

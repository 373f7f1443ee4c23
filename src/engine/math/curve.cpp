/*
 * Evaluates keyframe curves and colour gradients, and builds and edits their key lists. A curve
 * lookup first settles the empty, single-key and NaN cases, then folds a time outside the keys
 * back into their span, finds the pair of keys around it and blends them with a cubic. A gradient
 * lookup runs one shared search twice, over the colour keys and over the alpha keys, and joins the
 * results. Searches and insertion rely on keys in time order.
 */
#include "engine/math/curve.h"

#include "engine/base/error.h"
#include "engine/base/format.h"

#include <algorithm>
#include <cmath>

namespace Engine {

std::string Color::ToString() const {
    return Format("RGBA({0:F3}, {1:F3}, {2:F3}, {3:F3})", r, g, b, a);
}

namespace {

/// t folded into [first, first + length] by the wrap mode (length > 0).
float Wrap(float t, float first, float length, CurveWrapMode mode) {
    // fmod keeps the sign of its first argument, so times before first come out negative and need
    // one more length: with first 0 and length 2, t = -0.5 gives -0.5, then 1.5.
    float rel = std::fmod(t - first, length);
    if (rel < 0) rel += length;
    if (mode == CurveWrapMode::PingPong) {
        // Odd cycles run backwards. With first 0 and length 2, t = 2.5 is in cycle 1, so rel 0.5
        // becomes 1.5. floor puts t = -0.5 in cycle -1, also odd, which mirrors the curve around
        // its first key.
        const float cycles = std::floor((t - first) / length);
        if (static_cast<long long>(cycles) % 2 != 0) rel = length - rel;
    }
    return first + rel;
}

float Segment(const Keyframe& a, const Keyframe& b, float t) {
    const float dt = b.time - a.time;
    if (!(dt > 0)) return b.value;
    // Must come before the cubic, where an infinite tangent would turn the result into infinity or
    // NaN.
    if (!std::isfinite(a.outTangent) || !std::isfinite(b.inTangent)) return a.value;
    // s runs from 0 at a to 1 at b. Tangents are slopes per unit of time, so the cubic scales them
    // by dt. From value 1 at time 0 to 0 at time 2 with flat tangents, t = 0.5 gives s = 0.25 and
    // 0.84375.
    const float s = (t - a.time) / dt, s2 = s * s, s3 = s2 * s;
    return (2 * s3 - 3 * s2 + 1) * a.value + (s3 - 2 * s2 + s) * dt * a.outTangent +
           (-2 * s3 + 3 * s2) * b.value + (s3 - s2) * dt * b.inTangent;
}

} // namespace

float AnimationCurve::Evaluate(float t) const {
    if (keys.empty()) return 0;
    const Keyframe& front = keys.front();
    const Keyframe& back = keys.back();
    // NaN has to leave here, because it would fail each range comparison below.
    if (keys.size() == 1 || std::isnan(t)) return front.value;
    const float length = back.time - front.time;
    if (t < front.time) {
        // Keys that share one time leave no length to wrap over; fmod by 0 would give NaN.
        if (preWrapMode == CurveWrapMode::Clamp || !(length > 0)) return front.value;
        t = Wrap(t, front.time, length, preWrapMode);
    } else if (t > back.time) {
        if (postWrapMode == CurveWrapMode::Clamp || !(length > 0)) return back.value;
        t = Wrap(t, front.time, length, postWrapMode);
    }
    // The last key at or before t starts the segment.
    std::size_t i = 0;
    while (i + 2 < keys.size() && keys[i + 1].time <= t) ++i;
    // A time exactly on an inner key has already moved i to that key, so a step changes at the key
    // itself. Among inner keys with equal times the last one wins.
    if (t <= keys[i].time) return keys[i].value;
    // Without this, a step in the last segment would still return the earlier key's value at the
    // final key's time.
    if (t >= keys[i + 1].time && i + 2 >= keys.size()) return keys[i + 1].value;
    return Segment(keys[i], keys[i + 1], t);
}

int AnimationCurve::AddKey(float time, float value) {
    auto at = std::lower_bound(keys.begin(), keys.end(), time,
                               [](const Keyframe& k, float t) { return k.time < t; });
    if (at != keys.end() && at->time == time) return -1;
    // Keys after the new one move up by one, so indices obtained earlier may no longer fit.
    return static_cast<int>(keys.insert(at, Keyframe(time, value)) - keys.begin());
}

void AnimationCurve::RemoveKey(int index) {
    if (index < 0 || index >= length())
        throw OutOfRangeError("a curve of " + std::to_string(keys.size()) + " keys has no key " +
                              std::to_string(index));
    keys.erase(keys.begin() + index);
}

AnimationCurve AnimationCurve::Constant(float timeStart, float timeEnd, float value) {
    AnimationCurve c;
    c.keys = {Keyframe(timeStart, value), Keyframe(timeEnd, value)};
    return c;
}

AnimationCurve AnimationCurve::Linear(float timeStart, float valueStart, float timeEnd, float valueEnd) {
    AnimationCurve c;
    const float dt = timeEnd - timeStart;
    // Giving both inner tangents the slope of the line reduces the cubic to that line: Linear(0,
    // 0, 2, 4) has slope 2 and reads 2 at t = 1.
    const float slope = dt != 0 ? (valueEnd - valueStart) / dt : 0;
    c.keys = {Keyframe(timeStart, valueStart, 0, slope), Keyframe(timeEnd, valueEnd, slope, 0)};
    return c;
}

AnimationCurve AnimationCurve::EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd) {
    AnimationCurve c;
    c.keys = {Keyframe(timeStart, valueStart), Keyframe(timeEnd, valueEnd)};
    return c;
}

namespace {
// Needs at least one key, which Gradient::Evaluate checks first. Times before the first key or
// after the last hold that key's value.
template <class Key, class Get>
auto Sample(const std::vector<Key>& keys, float t, GradientMode mode, Get get) -> decltype(get(keys[0])) {
    if (keys.size() == 1 || t <= keys.front().time) return get(keys.front());
    for (std::size_t i = 1; i < keys.size(); ++i) {
        const Key& b = keys[i];
        if (t > b.time) continue;
        if (mode == GradientMode::Fixed) return get(b);
        const Key& a = keys[i - 1];
        const float span = b.time - a.time;
        // t is past a and not past b, so s is above 0 and at most 1: alpha 1 at 0 and 0 at 0.8
        // give s = 0.25 and alpha 0.75 at t = 0.2.
        const float s = span > 0 ? (t - a.time) / span : 1;
        return get(a) + (get(b) - get(a)) * s;
    }
    return get(keys.back());
}
} // namespace

Color Gradient::Evaluate(float t) const {
    // NaN is replaced first because std::clamp would hand it back.
    t = std::isnan(t) ? 0 : std::clamp(t, 0.0f, 1.0f);
    Color out = Color::white();
    if (!colorKeys.empty()) {
        out = Sample(colorKeys, t, mode, [](const GradientColorKey& k) { return k.color; });
    }
    // Overwrites whatever alpha the colour keys carried; only the alpha keys count.
    out.a =
        alphaKeys.empty() ? 1 : Sample(alphaKeys, t, mode, [](const GradientAlphaKey& k) { return k.alpha; });
    return out;
}

void Gradient::SetKeys(std::vector<GradientColorKey> colors, std::vector<GradientAlphaKey> alphas) {
    // Keys are few; an insertion sort keeps equal times in their given order.
    auto sortByTime = [](auto& keys) {
        for (std::size_t i = 1; i < keys.size(); ++i)
            for (std::size_t j = i; j > 0 && keys[j].time < keys[j - 1].time; --j)
                std::swap(keys[j], keys[j - 1]);
    };
    // Keeping the order of equal times allows hard edges: red then blue at 0.5 gives red at 0.5
    // and starts from blue just after it.
    sortByTime(colors);
    sortByTime(alphas);
    colorKeys = std::move(colors);
    alphaKeys = std::move(alphas);
}

} // namespace Engine

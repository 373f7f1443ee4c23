/*
 * Draws a smooth curve through a list of points as a flat strip of triangles, of which only a
 * leading share may show. Evaluate gives points on the curve; OnPopulateMesh samples it, cuts the
 * samples at endRatio_ of their total length and puts two vertices beside each one left. The
 * setters clean their input and mark the vertices dirty, which is how the tween in CreateAnimLine
 * makes the line grow.
 */
#include "effects/scene/zw_ui_line.h"

#include "engine/scene/scene_object.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/vertex_helper.h"

#include <algorithm>
#include <cmath>

namespace Yarlo {

using Engine::Ref;
using Engine::Vector2;

namespace {

// Infinity gives 0, not 1. NaN has to be caught first because std::clamp would pass it on.
float Finite01(float v) {
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}

} // namespace

// A uniform Catmull-Rom spline: it passes through every point, and each span takes an equal share
// of t whatever its length. With the four default points, t = 0.5 gives at = 1.5, so i = 1, u =
// 0.5 and the result is (0, 0).
Vector2 ZWUILineSpline::Evaluate(float t) const {
    const int n = static_cast<int>(points.size());
    if (n == 0) return {0, 0};
    if (n == 1) return points[0];
    const float at = Finite01(t) * static_cast<float>(n - 1);
    // The cap lets t = 1 end the last span instead of starting one past it: with 4 points, at = 3
    // gives i = 2 and u = 1. At either end the missing neighbour is replaced by the end point
    // itself.
    const int i = std::min(static_cast<int>(at), n - 2);
    const float u = at - static_cast<float>(i);
    const Vector2 p0 = points[std::max(i - 1, 0)], p1 = points[i], p2 = points[i + 1],
                  p3 = points[std::min(i + 2, n - 1)];
    const float u2 = u * u, u3 = u2 * u;
    return (p1 * 2 + (p2 - p0) * u + (p0 * 2 - p1 * 5 + p2 * 4 - p3) * u2 +
            (p1 * 3 - p0 - p2 * 3 + p3) * u3) *
           0.5f;
}

Ref<ZWUILineSpline> ZWUILineSpline::Default() {
    auto s = Engine::MakeRef<ZWUILineSpline>();
    s->points = {{-100, 0}, {-50, 40}, {50, -40}, {100, 0}};
    return s;
}

void ZWUILine::endRatio(float r) {
    endRatio_ = Finite01(r);
    SetVerticesDirty();
}

void ZWUILine::thickness(float t) {
    // A non-finite value keeps the old thickness; a negative one becomes 0, which draws nothing.
    thickness_ = std::isfinite(t) ? std::max(t, 0.0f) : thickness_;
    SetVerticesDirty();
}

void ZWUILine::OnPopulateMesh(Engine::VertexHelper& vh) {
    // Cleared before the early return, so a line with nothing to show leaves an empty mesh.
    vh.Clear();
    if (!line || line->points.size() < 2 || endRatio_ <= 0 || thickness_ <= 0) return;
    const int spans = static_cast<int>(line->points.size()) - 1;
    const int pieces = std::clamp(segmentsPerSpan, 1, 256) * spans;
    samples_.clear();
    for (int i = 0; i <= pieces; ++i)
        samples_.push_back(line->Evaluate(static_cast<float>(i) / static_cast<float>(pieces)));
    float total = 0;
    for (std::size_t i = 1; i < samples_.size(); ++i) total += (samples_[i] - samples_[i - 1]).magnitude();
    // Cut the polyline where the drawn share of its length ends.
    float left = total * endRatio_;
    // Counts the samples that stay; the first one always does. With pieces of 10, 10 and 20 and a
    // ratio of 0.6, left runs 24, 14, 4, so the last sample moves to a fifth of the third piece.
    // If rounding leaves a remainder after the last piece, all samples stay.
    std::size_t kept = 1;
    for (; kept < samples_.size(); ++kept) {
        const float piece = (samples_[kept] - samples_[kept - 1]).magnitude();
        if (piece >= left) {
            // When all samples coincide, piece and left are both 0 and the division would give
            // NaN.
            if (piece > 0)
                samples_[kept] = samples_[kept - 1] + (samples_[kept] - samples_[kept - 1]) * (left / piece);
            ++kept;
            break;
        }
        left -= piece;
    }
    samples_.resize(std::min(kept, samples_.size()));
    const auto c = color32();
    const float half = thickness_ / 2;
    for (std::size_t i = 0; i < samples_.size(); ++i) {
        // The direction runs from the previous sample to the next, which evens out the bends; the
        // two ends use their single neighbour.
        const Vector2 a = samples_[i > 0 ? i - 1 : i], b = samples_[i + 1 < samples_.size() ? i + 1 : i];
        Vector2 dir = b - a;
        const float len = dir.magnitude();
        dir = len > 0 ? dir * (1 / len) : Vector2{1, 0};
        const Vector2 side{-dir.y * half, dir.x * half};
        // Runs from 0 to 1 over the drawn part by sample number, so a texture is squeezed into a
        // partly drawn line.
        const float u =
            static_cast<float>(i) / static_cast<float>(std::max<std::size_t>(samples_.size() - 1, 1));
        vh.AddVert({samples_[i].x - side.x, samples_[i].y - side.y, 0}, c, {u, 0});
        vh.AddVert({samples_[i].x + side.x, samples_[i].y + side.y, 0}, c, {u, 1});
        if (i > 0) {
            // Sample i owns vertices 2i and 2i + 1. For i = 1, k is 2 and the triangles are 0, 1,
            // 3 and 3, 2, 0.
            const int k = static_cast<int>(i) * 2;
            vh.AddTriangle(k - 2, k - 1, k + 1);
            vh.AddTriangle(k + 1, k, k - 2);
        }
    }
}

Ref<ZWUILine> ZWUILine::Make(const Ref<Engine::Transform>& parent, float startRatio) {
    auto rect = Engine::UI::CreateObject("UILine", parent);
    rect->localPosition({0, 0, 0});
    rect->localScale({1, 1, 1});
    auto l = rect->sceneObject()->AddComponent<ZWUILine>();
    l->line = ZWUILineSpline::Default();
    l->endRatio(startRatio);
    return l;
}

Ref<ZWUILine> ZWUILine::CreateLine(Ref<Engine::Transform> parent) {
    return Make(parent, 1);
}

Ref<ZWUILine> ZWUILine::CreateAnimLine(Ref<Engine::Transform> parent, CallBack callback, float animTime) {
    Ref<ZWUILine> l = Make(parent, 0);
    // The lambdas test l because the tween may outlast the line; a line that is gone reads as 1,
    // the end value.
    Engine::DOTween::To([l] { return l ? l->endRatio() : 1.0f; },
                        [l](float v) {
                            if (l) l->endRatio(v);
                        },
                        1, std::isfinite(animTime) ? std::max(animTime, 0.0f) : 0.0f)
        ->SetTarget(l)
        ->OnComplete([l, callback] {
            // A line destroyed before it was whole calls nobody.
            if (l && callback) callback();
        });
    return l;
}

} // namespace Yarlo

// ZWUILine: a line in the UI drawn along a spline, from its start up to a drawn fraction
// (endRatio, 0 to 1 of its length), so that a line can draw itself over time. The spline
// (ZWUILineSpline) passes through its points, in the line's own UI units; a new line gets our
// default spline, a gentle S 200 units wide.
//
//     const line = Native.Yarlo.ZWUILine.CreateAnimLine(panel.transform, () => console.log("drawn"), 0.5);
//     line.line.points = [new E.Vector2(-100, 0), new E.Vector2(0, 80), new E.Vector2(100, 0)];
//     line.SetVerticesDirty();   // after changing the spline's points
//
// Main thread only.
#pragma once
#include "engine/base/callback.h"
#include "engine/math/vector.h"
#include "engine/reflect/annotations.h"
#include "engine/scene/transform.h"
#include "engine/ui/graphic.h"

#include <vector>

namespace Yarlo {

/// A curve through its points (a Catmull-Rom spline; the ends are held).
class SCRIPT(JS) ZWUILineSpline final : public Engine::Object {
public:
    STORED() std::vector<Engine::Vector2> points;
    /// The point at t, 0 (first point) to 1 (last point), evenly over the spans.
    Engine::Vector2 Evaluate(float t) const;
    /// Our default: from (-100, 0) up through (-50, 40), down through (50, -40), to (100, 0).
    static Engine::Ref<ZWUILineSpline> Default();
};

class SCRIPT(JS) ZWUILine final : public Engine::MaskableGraphic {
public:
    using CallBack = Engine::Callback<void()>;

    /// Its spline; none draws nothing.
    STORED() Engine::Ref<ZWUILineSpline> line;
    /// The share of the line's length that is drawn, from its start.
    STORED() PROPERTY float endRatio() const noexcept { return endRatio_; }
    PROPERTY void endRatio(float r);
    /// The line's width in UI units.
    STORED() PROPERTY float thickness() const noexcept { return thickness_; }
    PROPERTY void thickness(float t);
    /// Pieces each span between two points is drawn with.
    STORED() int segmentsPerSpan = 16;

    /// A new object "UILine" under parent (or at the root), with a line along the default spline.
    static Engine::Ref<ZWUILine> CreateLine(Engine::Ref<Engine::Transform> parent);
    /// As CreateLine, with the drawn fraction going from 0 to 1 over animTime seconds; callback,
    /// when given, is called once it is whole. The line is returned at once.
    static Engine::Ref<ZWUILine> CreateAnimLine(Engine::Ref<Engine::Transform> parent, CallBack callback,
                                                float animTime);

    NOSCRIPT void OnPopulateMesh(Engine::VertexHelper& vh) override;

private:
    static Engine::Ref<ZWUILine> Make(const Engine::Ref<Engine::Transform>& parent, float startRatio);
    float endRatio_ = 1;
    float thickness_ = 4;
    std::vector<Engine::Vector2> samples_;
};

} // namespace Yarlo

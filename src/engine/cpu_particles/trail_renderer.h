// TrailRenderer: a ribbon behind a moving object. While emitting, the object's world position
// is added whenever it has moved minVertexDistance from the last point; each point lives time
// seconds. The ribbon faces the camera in the vertex shader; its width runs from widthCurve at
// the head (0) to the tail (1), times widthMultiplier, and its colour along colorGradient the
// same way. Clear() drops every point, as when a pooled object comes back.
//
//     auto trail = bullet->AddComponent<TrailRenderer>();
//     trail->time = 0.5f;  trail->widthMultiplier = 0.2f;
//     pool.Recycle(bullet);  trail->Clear();
#pragma once
#include "engine/graphics/renderer.h"
#include "engine/math/curve.h"

#include <vector>

namespace Engine {

class SCRIPT() TrailRenderer final : public Renderer {
public:
    TrailRenderer();
    /// Seconds that a point lives.
    STORED() float time = 5;
    STORED() float widthMultiplier = 1;
    /// Over 0 (head) to 1 (tail); without keys the width is widthMultiplier throughout.
    STORED() AnimationCurve widthCurve;
    /// Over 0 (head) to 1 (tail); without keys white.
    STORED() Gradient colorGradient;
    STORED() float minVertexDistance = 0.1f;
    STORED() bool emitting = true;

    /// Drops every point.
    void Clear();
    PROPERTY int positionCount() const noexcept { return static_cast<int>(points_.size()); }
    /// A point's world position, oldest first.
    Vector3 GetPosition(int index) const;

    NOSCRIPT Mesh* DrawnMesh() override;

protected:
    void OnEnable() override;
    void OnLateUpdate() override;

private:
    struct Point {
        Vector3 position;
        float born = 0;
    };
    void Rebuild();
    std::vector<Point> points_;
    std::vector<Vector3> positions_, directions_;
    std::vector<Color> colors_;
    std::vector<Vector2> uv_, corners_, modes_;
    std::vector<int> indices_;
    float clock_ = 0;
    bool changed_ = false;
    Ref<Mesh> drawn_;
};

} // namespace Engine

// RectTransform: the placement of a UI element as a rectangle inside its parent's rectangle.
//
// It takes the place of the object's plain transform when added (AddComponent<RectTransform>,
// or UI::CreateObject) and keeps its position, parent and children. The rectangle is
// placed by anchors (fractions of the parent's rectangle, anchorMin to anchorMax), a pivot (the
// point, as a fraction of its own size, that it turns and scales about and that anchoredPosition
// places), anchoredPosition (pivot relative to the anchor point) and sizeDelta (its size minus the
// size that the anchors span). With equal anchors sizeDelta is simply the size.
//
//     auto rt = UI::CreateObject("Panel", canvas->transform());
//     rt->anchorMin({0, 0});  rt->anchorMax({1, 1});   // stretch over the parent
//     rt->sizeDelta({-40, -40});                        // with 20 units of margin on each side
//
// The rectangle follows its parent's: when the parent's size changes, children keep their
// anchored positions and size deltas. Setting localPosition moves anchoredPosition along.
// Components on the object hear OnRectTransformDimensionsChange when the size or pivot changes,
// and scripts can listen to dimensionsChanged. Like any transform it belongs to its object.
#pragma once
#include "engine/math/bounds.h"
#include "engine/math/rect.h"
#include "engine/reflect/annotations.h"
#include "engine/scene/transform.h"

#include <vector>

namespace Engine {

class Camera;

class SCRIPT() RectTransform final : public Transform {
public:
    enum class SCRIPT() Axis { Horizontal = 0, Vertical = 1 };
    enum class SCRIPT() Edge { Left = 0, Right = 1, Top = 2, Bottom = 3 };

    RectTransform();
    ~RectTransform() override;

    STORED() PROPERTY Vector2 anchorMin() const noexcept { return anchorMin_; }
    PROPERTY void anchorMin(Vector2 v);
    STORED() PROPERTY Vector2 anchorMax() const noexcept { return anchorMax_; }
    PROPERTY void anchorMax(Vector2 v);
    STORED() PROPERTY Vector2 pivot() const noexcept { return pivot_; }
    PROPERTY void pivot(Vector2 v);
    STORED() PROPERTY Vector2 anchoredPosition() const;
    PROPERTY void anchoredPosition(Vector2 v);
    PROPERTY Vector3 anchoredPosition3D() const;
    PROPERTY void anchoredPosition3D(Vector3 v);
    STORED() PROPERTY Vector2 sizeDelta() const noexcept { return sizeDelta_; }
    PROPERTY void sizeDelta(Vector2 v);
    /// The lower-left corner relative to the lower-left anchor; setting it keeps the other corner.
    PROPERTY Vector2 offsetMin() const;
    PROPERTY void offsetMin(Vector2 v);
    /// The upper-right corner relative to the upper-right anchor.
    PROPERTY Vector2 offsetMax() const;
    PROPERTY void offsetMax(Vector2 v);

    /// The rectangle in its own space: x, y the lower-left corner relative to the pivot.
    PROPERTY Rect rect() const;
    /// The four corners in world space: lower-left, upper-left, upper-right, lower-right.
    std::vector<Vector3> GetWorldCorners() const;
    std::vector<Vector3> GetLocalCorners() const;
    NOSCRIPT void GetWorldCorners(Vector3 out[4]) const;
    NOSCRIPT void GetLocalCorners(Vector3 out[4]) const;

    /// Makes the size along axis `size`, keeping the anchors.
    void SetSizeWithCurrentAnchors(Axis axis, float size);
    /// Anchors to one edge of the parent, inset from it, with the given size along that axis.
    void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);
    /// Brings the placement up to date with the parent's rectangle now.
    void ForceUpdateRectTransforms();

    /// Raised after the size or pivot changed.
    Event<Ref<RectTransform>> dimensionsChanged;

    // For the UI system.
    /// The parent's rectangle (zero without a RectTransform parent).
    NOSCRIPT Rect ParentRect() const;
    /// Bumped whenever this rectangle's world placement or size may have changed.
    NOSCRIPT std::uint64_t placementVersion() const noexcept { return placementVersion_; }
    /// Called by a layout group or fitter that sets this rectangle (their changes do not dirty
    /// the layout again).
    NOSCRIPT bool drivenByLayout = false;

protected:
    void OnPlacementChanged() override;
    void OnParentChanged(bool worldPositionStays) override;
    void OnChildrenChanged() override;

private:
    Vector2 AnchorReference() const;
    void Reposition(bool keepLocal);
    void SizeChanged();

    Vector2 anchorMin_{0.5f, 0.5f}, anchorMax_{0.5f, 0.5f}, pivot_{0.5f, 0.5f}, sizeDelta_{100, 100};
    Vector2 reference_{}; // the anchor point that localPosition was last placed from
    Vector2 lastSize_{100, 100};
    std::uint64_t placementVersion_ = 1;
    bool inReposition_ = false;
};

/// Screen and rectangle geometry for pointer handling.
class SCRIPT() RectTransformUtility {
public:
    /// Whether a screen point lies inside the rectangle, seen through cam (none: screen space).
    NOSCRIPT static bool RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint,
                                                      const Camera* cam);
    /// The same with the camera of the rectangle's canvas.
    static bool RectangleContainsScreenPoint(Ref<RectTransform> rect, Vector2 screenPoint);
    /// The screen point in the rectangle's own space (on its plane); false when the ray misses it.
    NOSCRIPT static bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint,
                                                            const Camera* cam, Vector2& localPoint);
    static bool ScreenPointToLocalPointInRectangle(Ref<RectTransform> rect, Vector2 screenPoint,
                                                   Vector2& localPoint);
    NOSCRIPT static bool ScreenPointToWorldPointInRectangle(const RectTransform& rect, Vector2 screenPoint,
                                                            const Camera* cam, Vector3& worldPoint);
    static bool ScreenPointToWorldPointInRectangle(Ref<RectTransform> rect, Vector2 screenPoint,
                                                   Vector3& worldPoint);
    /// A world point as a screen point through cam (none: the world is the screen).
    NOSCRIPT static Vector2 WorldToScreenPoint(const Camera* cam, Vector3 worldPoint);
    /// The camera through which the rectangle's canvas is seen (none for screen overlays).
    NOSCRIPT static Camera* CameraOf(const Transform& t);
    /// The box around child's rectangle and every active rectangle below it, in root's space
    /// (z included). Objects without a rectangle add nothing themselves, but their children
    /// count; with no rectangle at all the box is empty at the origin.
    static Bounds CalculateRelativeRectTransformBounds(Ref<Transform> root, Ref<Transform> child);
    /// The same in trans's own space.
    static Bounds CalculateRelativeRectTransformBounds(Ref<Transform> trans);
};

} // namespace Engine

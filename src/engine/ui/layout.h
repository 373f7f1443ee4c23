// Layout: elements say how big they want to be, controllers place and size rectangles.
//
// An element (ILayoutElement: texts, images, LayoutElement, layout groups) reports minimum,
// preferred and flexible sizes; a controller (ILayoutController: layout groups, size fitters)
// sets rectangles. A rebuild runs four passes that subclasses can override: the horizontal
// sizes are computed children first (CalculateLayoutInputHorizontal), the controllers set
// widths parents first (SetLayoutHorizontal), then the same for heights, so that a height may
// depend on a width (wrapped text).
//
// Changes mark their layout root (the topmost rectangle above that a layout group controls)
// and the rebuild runs once, before the canvases draw. ForceRebuildLayoutImmediate runs it now.
//
//     auto list = UI::CreateObject("List", panel->transform());
//     auto group = list->sceneObject()->AddComponent<VerticalLayoutGroup>();
//     group->spacing(12);
//     group->padding({20, 20, 20, 20});
//     list->sceneObject()->AddComponent<ContentSizeFitter>()->verticalFit(ContentSizeFitter::FitMode::PreferredSize);
#pragma once
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_behaviour.h"
#include "engine/ui/ui_types.h"

#include <vector>

namespace Engine {

class NOSCRIPT ILayoutElement {
public:
    virtual ~ILayoutElement() = default;
    virtual void CalculateLayoutInputHorizontal() = 0;
    virtual void CalculateLayoutInputVertical() = 0;
    virtual float minWidth() const = 0;
    virtual float preferredWidth() const = 0;
    virtual float flexibleWidth() const = 0;
    virtual float minHeight() const = 0;
    virtual float preferredHeight() const = 0;
    virtual float flexibleHeight() const = 0;
    /// Of several elements on one object, the one with the highest priority that sets a value wins.
    virtual int layoutPriority() const = 0;
};

class NOSCRIPT ILayoutController {
public:
    virtual ~ILayoutController() = default;
    virtual void SetLayoutHorizontal() = 0;
    virtual void SetLayoutVertical() = 0;
};
/// A controller of its children (runs after the controllers of its own rectangle).
class NOSCRIPT ILayoutGroup : public ILayoutController {};
/// A controller of its own rectangle.
class NOSCRIPT ILayoutSelfController : public ILayoutController {};
/// An element that layout groups leave out.
class NOSCRIPT ILayoutIgnorer {
public:
    virtual ~ILayoutIgnorer() = default;
    virtual bool ignoreLayout() const = 0;
};

/// Overrides the sizes that an object reports; -1 leaves a value to the other elements.
class SCRIPT() LayoutElement final : public UIBehaviour, public ILayoutElement, public ILayoutIgnorer {
public:
    using Requires = std::tuple<RectTransform>;
    STORED() PROPERTY bool ignoreLayout() const noexcept override { return ignore_; }
    PROPERTY void ignoreLayout(bool on);
    STORED() PROPERTY float minWidth() const noexcept override { return v_[0]; }
    PROPERTY void minWidth(float v) { Set(0, v); }
    STORED() PROPERTY float minHeight() const noexcept override { return v_[1]; }
    PROPERTY void minHeight(float v) { Set(1, v); }
    STORED() PROPERTY float preferredWidth() const noexcept override { return v_[2]; }
    PROPERTY void preferredWidth(float v) { Set(2, v); }
    STORED() PROPERTY float preferredHeight() const noexcept override { return v_[3]; }
    PROPERTY void preferredHeight(float v) { Set(3, v); }
    STORED() PROPERTY float flexibleWidth() const noexcept override { return v_[4]; }
    PROPERTY void flexibleWidth(float v) { Set(4, v); }
    STORED() PROPERTY float flexibleHeight() const noexcept override { return v_[5]; }
    PROPERTY void flexibleHeight(float v) { Set(5, v); }
    STORED() PROPERTY int layoutPriority() const noexcept override { return priority_; }
    PROPERTY void layoutPriority(int p);
    NOSCRIPT void CalculateLayoutInputHorizontal() override {}
    NOSCRIPT void CalculateLayoutInputVertical() override {}

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void Set(int i, float v);
    bool ignore_ = false;
    float v_[6] = {-1, -1, -1, -1, -1, -1};
    int priority_ = 1;
};

/// The base of layout groups: places the children that take part (active, not ignoring layout).
/// Subclasses override the four passes; the helpers below do the arithmetic.
class SCRIPT() LayoutGroup : public UIBehaviour, public ILayoutElement, public ILayoutGroup {
public:
    using Requires = std::tuple<RectTransform>;
    STORED() PROPERTY RectOffset padding() const noexcept { return padding_; }
    PROPERTY void padding(RectOffset p);
    STORED() PROPERTY TextAnchor childAlignment() const noexcept { return alignment_; }
    PROPERTY void childAlignment(TextAnchor a);

    NOSCRIPT void CalculateLayoutInputHorizontal() override;
    NOSCRIPT void CalculateLayoutInputVertical() override = 0;
    PROPERTY float minWidth() const noexcept override { return total_[0][0]; }
    PROPERTY float preferredWidth() const noexcept override { return total_[0][1]; }
    PROPERTY float flexibleWidth() const noexcept override { return total_[0][2]; }
    PROPERTY float minHeight() const noexcept override { return total_[1][0]; }
    PROPERTY float preferredHeight() const noexcept override { return total_[1][1]; }
    PROPERTY float flexibleHeight() const noexcept override { return total_[1][2]; }
    PROPERTY int layoutPriority() const noexcept override { return 0; }
    NOSCRIPT void SetLayoutHorizontal() override = 0;
    NOSCRIPT void SetLayoutVertical() override = 0;

    /// The children that take part, as the last horizontal pass found them.
    NOSCRIPT const std::vector<RectTransform*>& rectChildren() const noexcept { return children_; }
    /// Marks this group for a rebuild.
    void SetDirty();
    /// The children changed since the last rebuild (count, order or activity).
    NOSCRIPT bool ChildrenChanged() const;
    NOSCRIPT void OnRectTransformDimensionsChange() override;
    NOSCRIPT void OnDidApplyAnimationProperties() override;

protected:
    LayoutGroup() = default;
    void OnEnable() override;
    void OnDisable() override;

    float GetTotalMinSize(int axis) const { return total_[axis][0]; }
    float GetTotalPreferredSize(int axis) const { return total_[axis][1]; }
    float GetTotalFlexibleSize(int axis) const { return total_[axis][2]; }
    /// Where content of size requiredSpaceWithoutPadding starts along axis, by the alignment.
    float GetStartOffset(int axis, float requiredSpaceWithoutPadding) const;
    /// 0, 0.5 or 1 along axis, from the alignment.
    float GetAlignmentOnAxis(int axis) const;
    void SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int axis);
    /// Places a child along axis at pos (from the left or top edge), keeping or setting its size.
    void SetChildAlongAxis(RectTransform* rect, int axis, float pos);
    void SetChildAlongAxis(RectTransform* rect, int axis, float pos, float size);
    void SetChildAlongAxisWithScale(RectTransform* rect, int axis, float pos, float size, float scaleFactor);
    RectTransform* Self() const { return RawRect(); }

private:
    RectOffset padding_;
    TextAnchor alignment_ = TextAnchor::UpperLeft;
    float total_[2][3] = {};
    std::vector<RectTransform*> children_;
    std::vector<SceneObject*> seen_; // children and their activity when last laid out
    std::vector<bool> seenActive_;
};

/// Children in a row or a column.
class SCRIPT() HorizontalOrVerticalLayoutGroup : public LayoutGroup {
public:
    STORED() PROPERTY float spacing() const noexcept { return spacing_; }
    PROPERTY void spacing(float s);
    STORED() PROPERTY bool childForceExpandWidth() const noexcept { return expand_[0]; }
    PROPERTY void childForceExpandWidth(bool on) { SetFlag(expand_[0], on); }
    STORED() PROPERTY bool childForceExpandHeight() const noexcept { return expand_[1]; }
    PROPERTY void childForceExpandHeight(bool on) { SetFlag(expand_[1], on); }
    STORED() PROPERTY bool childControlWidth() const noexcept { return control_[0]; }
    PROPERTY void childControlWidth(bool on) { SetFlag(control_[0], on); }
    STORED() PROPERTY bool childControlHeight() const noexcept { return control_[1]; }
    PROPERTY void childControlHeight(bool on) { SetFlag(control_[1], on); }
    STORED() PROPERTY bool childScaleWidth() const noexcept { return scale_[0]; }
    PROPERTY void childScaleWidth(bool on) { SetFlag(scale_[0], on); }
    STORED() PROPERTY bool childScaleHeight() const noexcept { return scale_[1]; }
    PROPERTY void childScaleHeight(bool on) { SetFlag(scale_[1], on); }
    STORED() PROPERTY bool reverseArrangement() const noexcept { return reverse_; }
    PROPERTY void reverseArrangement(bool on) { SetFlag(reverse_, on); }

protected:
    HorizontalOrVerticalLayoutGroup() = default;
    void CalcAlongAxis(int axis, bool isVertical);
    void SetChildrenAlongAxis(int axis, bool isVertical);

private:
    void SetFlag(bool& f, bool on);
    void GetChildSizes(RectTransform* child, int axis, bool controlSize, bool forceExpand, float& min,
                       float& preferred, float& flexible) const;
    float spacing_ = 0;
    bool expand_[2] = {true, true};
    bool control_[2] = {true, true};
    bool scale_[2] = {false, false};
    bool reverse_ = false;
};

class SCRIPT() HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    NOSCRIPT void CalculateLayoutInputHorizontal() override;
    NOSCRIPT void CalculateLayoutInputVertical() override;
    NOSCRIPT void SetLayoutHorizontal() override;
    NOSCRIPT void SetLayoutVertical() override;
};

class SCRIPT() VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    NOSCRIPT void CalculateLayoutInputHorizontal() override;
    NOSCRIPT void CalculateLayoutInputVertical() override;
    NOSCRIPT void SetLayoutHorizontal() override;
    NOSCRIPT void SetLayoutVertical() override;
};

/// Children in cells of one size, row by row or column by column.
class SCRIPT() GridLayoutGroup : public LayoutGroup {
public:
    enum class SCRIPT() Corner { UpperLeft = 0, UpperRight = 1, LowerLeft = 2, LowerRight = 3 };
    enum class SCRIPT() Axis { Horizontal = 0, Vertical = 1 };
    enum class SCRIPT() Constraint { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };

    STORED() PROPERTY Corner startCorner() const noexcept { return corner_; }
    PROPERTY void startCorner(Corner c);
    STORED() PROPERTY Axis startAxis() const noexcept { return axis_; }
    PROPERTY void startAxis(Axis a);
    STORED() PROPERTY Vector2 cellSize() const noexcept { return cell_; }
    PROPERTY void cellSize(Vector2 s);
    STORED() PROPERTY Vector2 spacing() const noexcept { return spacing_; }
    PROPERTY void spacing(Vector2 s);
    STORED() PROPERTY Constraint constraint() const noexcept { return constraint_; }
    PROPERTY void constraint(Constraint c);
    /// Columns (FixedColumnCount) or rows (FixedRowCount); at least 1.
    STORED() PROPERTY int constraintCount() const noexcept { return count_; }
    PROPERTY void constraintCount(int n);

    NOSCRIPT void CalculateLayoutInputHorizontal() override;
    NOSCRIPT void CalculateLayoutInputVertical() override;
    NOSCRIPT void SetLayoutHorizontal() override;
    NOSCRIPT void SetLayoutVertical() override;

private:
    void SetCellsAlongAxis(int axis);
    Corner corner_ = Corner::UpperLeft;
    Axis axis_ = Axis::Horizontal;
    Vector2 cell_{100, 100};
    Vector2 spacing_{};
    Constraint constraint_ = Constraint::Flexible;
    int count_ = 2;
};

/// Sizes its own rectangle to the minimum or preferred size of what is on it.
class SCRIPT() ContentSizeFitter : public UIBehaviour, public ILayoutSelfController {
public:
    enum class SCRIPT() FitMode { Unconstrained = 0, MinSize = 1, PreferredSize = 2 };
    using Requires = std::tuple<RectTransform>;
    STORED() PROPERTY FitMode horizontalFit() const noexcept { return fit_[0]; }
    PROPERTY void horizontalFit(FitMode m);
    STORED() PROPERTY FitMode verticalFit() const noexcept { return fit_[1]; }
    PROPERTY void verticalFit(FitMode m);
    NOSCRIPT void SetLayoutHorizontal() override;
    NOSCRIPT void SetLayoutVertical() override;
    void SetDirty();
    NOSCRIPT void OnRectTransformDimensionsChange() override;

protected:
    void OnEnable() override;
    void OnDisable() override;
    /// Sets the size along axis as the fit mode says.
    void HandleSelfFittingAlongAxis(int axis);

private:
    FitMode fit_[2] = {FitMode::Unconstrained, FitMode::Unconstrained};
};

/// Reads the sizes that the elements on an object report.
class SCRIPT() LayoutUtility {
public:
    static float GetMinSize(Ref<RectTransform> rect, int axis);
    static float GetPreferredSize(Ref<RectTransform> rect, int axis);
    static float GetFlexibleSize(Ref<RectTransform> rect, int axis);
    static float GetMinWidth(Ref<RectTransform> rect) { return GetMinSize(rect, 0); }
    static float GetPreferredWidth(Ref<RectTransform> rect) { return GetPreferredSize(rect, 0); }
    static float GetFlexibleWidth(Ref<RectTransform> rect) { return GetFlexibleSize(rect, 0); }
    static float GetMinHeight(Ref<RectTransform> rect) { return GetMinSize(rect, 1); }
    static float GetPreferredHeight(Ref<RectTransform> rect) { return GetPreferredSize(rect, 1); }
    static float GetFlexibleHeight(Ref<RectTransform> rect) { return GetFlexibleSize(rect, 1); }
    NOSCRIPT static float GetMinSize(const RectTransform* rect, int axis);
    NOSCRIPT static float GetPreferredSize(const RectTransform* rect, int axis);
    NOSCRIPT static float GetFlexibleSize(const RectTransform* rect, int axis);
};

/// Runs the layout passes.
class SCRIPT() LayoutRebuilder {
public:
    /// Queues the layout root above rect for the next rebuild.
    static void MarkLayoutForRebuild(Ref<RectTransform> rect);
    /// Runs the four passes on rect's tree now.
    static void ForceRebuildLayoutImmediate(Ref<RectTransform> rect);
    /// Runs every queued rebuild (the canvases call it before drawing).
    NOSCRIPT static void RunPending();
    NOSCRIPT static void Rebuild(RectTransform* root);
};

} // namespace Engine

// CellScrollView and ScrollCell: a row of many items shown by a few cells. The view clones its
// cell template as often as the row needs at once and places every cell by the row's position:
// the cell of item i gets t = 0.5 + (i - position) * cellInterval and shows while t lies in
// [0, 1] (t = 0.5 is the focused place). With loop, item indexes go round, so the row never
// ends. A cell hears UpdateContent(item) when it comes to show another item, then
// UpdatePosition(t) at each change of the position; subclasses override the two.
//
// The view does not move by itself: a subclass feeds it positions (from a CellScroller, say).
//
//     class Card : public ScrollCell { void UpdateContent(int item) override; ... };
//     view->cellPrefab(cardTemplate);       // carries a Card; clones go into cellContainer
//     view->UpdateContents(20);             // 20 items; every shown cell hears its content
//     view->UpdatePosition(3.5f);           // items 3 and 4 either side of the centre
//
// Cells are the view's: it makes, shows, hides and reuses them (a cell that a script destroys is
// replaced). A clone of the view keeps the copied cells as its own. Main thread only.
#pragma once
#include "engine/scene/scene_object.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_behaviour.h"

#include <vector>

namespace Engine {

class CellScrollView;

class SCRIPT() ScrollCell : public Component {
public:
    /// The item shown (−1 before the first).
    PROPERTY int Index() const noexcept { return index_; }
    /// The view whose cell this is (none for a template).
    PROPERTY Ref<CellScrollView> View() const noexcept { return view_; }
    /// The view's shared context (see CellScrollView::Context).
    NOSCRIPT Ref<Object> Context() const;
    PROPERTY bool IsVisible() const;

    /// The cell now shows item index (the index is already set).
    virtual void UpdateContent(int index) { (void)index; }
    /// The row moved: t is the cell's place, 0 to 1.
    virtual void UpdatePosition(float t) { (void)t; }

protected:
    /// Once, when the view has made the cell its own.
    virtual void Initialize() {}

private:
    friend class CellScrollView;
    Ref<CellScrollView> view_;
    int index_ = -1;
    long long slot_ = 0; // the row place shown, counted without going round
    bool placed_ = false;
};

class SCRIPT() CellScrollView : public UIBehaviour {
public:
    using Requires = std::tuple<RectTransform>;

    /// The distance in t between neighbouring items: 0.2 shows five and a bit.
    STORED() PROPERTY float cellInterval() const noexcept { return interval_; }
    PROPERTY void cellInterval(float interval);
    /// Item indexes go round.
    STORED() PROPERTY bool loop() const noexcept { return loop_; }
    PROPERTY void loop(bool on);
    /// The object cloned for each cell; it must carry a ScrollCell.
    STORED() PROPERTY Ref<SceneObject> cellPrefab() const noexcept { return prefab_; }
    PROPERTY void cellPrefab(const Ref<SceneObject>& o) { prefab_ = o; }
    /// The area the row shows in (this object's rectangle when unset).
    STORED() PROPERTY Ref<RectTransform> viewport() const;
    PROPERTY void viewport(const Ref<RectTransform>& r) { viewport_ = r; }
    /// Where the cells go (the viewport when unset).
    STORED() PROPERTY Ref<Transform> cellContainer() const noexcept { return container_; }
    PROPERTY void cellContainer(const Ref<Transform>& t) { container_ = t; }

    PROPERTY int itemCount() const noexcept { return count_; }
    /// The position last laid out.
    PROPERTY float currentPosition() const noexcept { return position_; }
    /// The cells made so far, shown or not.
    PROPERTY std::vector<Ref<ScrollCell>> cells() const;

    /// Sets the number of items and lays out again, every shown cell hearing its content.
    void UpdateContents(int count);
    /// Every shown cell hears its content again.
    void Refresh();
    /// Places the cells for this position.
    void UpdatePosition(float position);

    /// What the subclass shares with its cells.
    NOSCRIPT Ref<Object> Context() const noexcept { return context_; }

protected:
    void OnCreate() override;
    /// Once, before the first layout (or at creation); subclasses call the base first.
    virtual void Initialize();
    /// The loop flag changed.
    virtual void LoopChanged() {}
    void SetContext(Ref<Object> context) { context_ = std::move(context); }
    void EnsureInitialized();

private:
    Transform* Container() const;
    Ref<ScrollCell> MakeCell();
    void Layout(bool refresh);

    float interval_ = 0.2f;
    bool loop_ = false;
    Ref<SceneObject> prefab_;
    Ref<RectTransform> viewport_;
    Ref<Transform> container_;
    Ref<Object> context_;

    int count_ = 0;
    float position_ = 0;
    double unwrapped_ = 0; // position_ without going round, so that cells keep their items across the seam
    bool initialized_ = false;
    bool laying_ = false, again_ = false, againRefresh_ = false;
    bool warned_ = false;
    std::vector<Ref<ScrollCell>> pool_;
};

} // namespace Engine

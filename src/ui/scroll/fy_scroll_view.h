// The focus carousel: FYScrollView, a cell view over a CellScroller with one focused item and an
// animated change of focus; FYCell, its cell, which hands its item and its place to two script
// callbacks and can scrub a clip by its place; and FancyScrollViewHelper, through which scripts
// set a carousel up and which gives ready-made placing and drawing-order callbacks.
//
//     local H = Native.FancyScrollViewHelper
//     H.InitFancySrollView(view, cardTemplate, 20, 0,
//         function(card, item) ... end,                 -- a card shows another item
//         function(item) ... end,                       -- the focus moved
//         function(card, t) H.OnCellPostionUpdate_Normal(card.transform, view, t, 300) end)
//     H.FocusSrollView(view, 5, true)                   -- glide to item 5
//
// Components belong to their objects; main thread only.
#pragma once
#include "engine/animation/animation_clip.h"
#include "engine/ui/canvas.h"
#include "engine/ui/cells/cell_scroll_view.h"
#include "engine/ui/cells/cell_scroller.h"

#include <string>

class SCRIPT(Lua) FYScrollView : public Engine::CellScrollView {
public:
    using Requires = std::tuple<Engine::RectTransform, Engine::CellScroller>;
    using ContentCallback = Engine::Callback<void(Engine::Ref<Engine::SceneObject>, int)>;
    using PositionCallback = Engine::Callback<void(Engine::Ref<Engine::SceneObject>, float)>;

    /// The callbacks that every cell of one view calls.
    class NOSCRIPT Context final : public Engine::Object {
    public:
        /// A cell (its object) shows another item.
        ContentCallback OnCellContentUpdate;
        /// A cell (its object) moved to its place t.
        PositionCallback OnCellPostionUpdate;
    };
    /// An item: items are known by their index alone, the view holds only their number.
    struct NOSCRIPT ItemData{};

    FYScrollView();

    /// The scroller on this object, taken when the view starts.
    PROPERTY Engine::Ref<Engine::CellScroller> Scroller() const noexcept { return scroller; }
    PROPERTY ContentCallback OnCellContentUpdate() const { return context_->OnCellContentUpdate; }
    PROPERTY void OnCellContentUpdate(ContentCallback f) { context_->OnCellContentUpdate = std::move(f); }
    PROPERTY PositionCallback OnCellPostionUpdate() const { return context_->OnCellPostionUpdate; }
    PROPERTY void OnCellPostionUpdate(PositionCallback f) { context_->OnCellPostionUpdate = std::move(f); }

    /// Seconds an animated change of focus takes.
    STORED() float FocusScrollTime = 0.35f;
    /// Its ease.
    STORED() Engine::Ease FocusScrollEase = Engine::Ease::OutCubic;
    /// Called with the new focused item.
    Engine::Callback<void(int)> onFocusChanged;
    /// The focused item (−1 before the first).
    int FocusIndex = -1;

    /// count items: the cells hear their contents, and the scroller knows the number.
    void UpdateData(int count);
    /// Focuses item index, gliding there (bPlayAnim) or at once. Without loop an index outside
    /// the items, or the focused one, does nothing; with loop any index goes round. Nothing
    /// happens without items.
    void FocusCell(int index, bool bPlayAnim);

protected:
    void Initialize() override;
    void LoopChanged() override;

private:
    void UpdateSelection(int index);
    Engine::Ref<Engine::CellScroller> scroller;
    Engine::Ref<Context> context_;
};

class SCRIPT(Lua) FYCell : public Engine::ScrollCell {
public:
    /// The clip player on the cell, taken when the cell is made.
    Engine::Ref<Engine::Animation> animator;
    /// The clip that the cell's place scrubs.
    STORED() std::string animationName = "scroll";
    /// The last place, 0 to 1.
    float currentPosition = 0;

    /// Calls the view's content callback with the cell's object and the item.
    void UpdateContent(int index) override;
    /// Keeps t, holds the clip at t, then calls the view's position callback.
    void UpdatePosition(float t) override;

protected:
    void OnCreate() override;
    void Initialize() override;
    void OnEnable() override;
};

class SCRIPT(Lua) FancyScrollViewHelper {
public:
    /// Sets the view up: the template (given an FYCell when it has none), the three callbacks,
    /// maxCount items, and the focus on startIndex at once.
    static void InitFancySrollView(Engine::Ref<FYScrollView> view,
                                   Engine::Ref<Engine::SceneObject> cellTemplate, int maxCount,
                                   int startIndex, FYScrollView::ContentCallback onContent,
                                   Engine::Callback<void(int)> onFocus,
                                   FYScrollView::PositionCallback onPosition);
    /// maxCount items, the focus on startIndex at once.
    static void RefreshSrollView(Engine::Ref<FYScrollView> view, int maxCount, int startIndex);
    static void FocusSrollView(Engine::Ref<FYScrollView> view, int index, bool bPlayAnim);
    /// The item nearest the scroller's position.
    static int GetPreviewFocus(Engine::Ref<FYScrollView> view);
    static bool IsFocusIndex(Engine::Ref<FYScrollView> view, int index);

    /// A straight row: the cell at t = 0.5 in the centre, interval units from its neighbours.
    static void OnCellPostionUpdate_Normal(Engine::Ref<Engine::Transform> cell,
                                           Engine::Ref<FYScrollView> view, float t, float interval);
    /// A page of a book: tilted up to −15° before t = 0.25; below it, it swings to 25°, slides 500
    /// units left and fades by the ease (group may be none).
    static void OnCellPostionUpdate_PageTurn(Engine::Ref<Engine::Transform> cell, float t,
                                             Engine::Ref<Engine::CanvasGroup> group, Engine::Ease ease);
    /// The cell with the lowest shown item goes first (bAgainst) or last, the highest the other way.
    static void OnCellContentUpdate_SortSibing(Engine::Ref<Engine::Transform> cell, bool bAgainst);
    /// When the cell shows the lowest or highest item, orders the shown cells so that the one
    /// nearest the focus (plus offset) is drawn last, on top.
    static void OnCellContentUpdate_CenterSibing(Engine::Ref<Engine::Transform> cell,
                                                 Engine::Ref<FYScrollView> view, int offset);
};

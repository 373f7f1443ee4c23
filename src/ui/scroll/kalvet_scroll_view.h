// KalvetScrollView: a long list or grid of cells in the scroll view on its object, made of only
// as many cell objects as can be seen at once. Cells are cloned from one template, pooled and
// re-used as the content scrolls; what a cell shows is up to a Lua class table whose three
// functions the view calls by name, with the table itself first:
//
//     local Cells = {}
//     function Cells:AfterInitCallback() end                 -- once, at the end of Init
//     function Cells:ActiveCellCallback(go, index) ... end   -- a clone now shows cell index (from 0)
//     function Cells:FirstNotice() end                       -- the first screenful is complete
//
//     local view = obj:GetComponent(Native.KalvetScrollView)
//     view.cellWidth, view.cellHeight, view.perLineMaxCount = 160, 80, 3
//     view:Init(Cells, template, 0, 1)      -- start index counts cells from 1
//     view:SetCellCount(10000)
//     view:ScrollTo(500, true)
//
// Until the first screenful is complete, cells are activated a few a frame
// (asyncActiveAndUnactiveCellCount, 0 for all at once); afterwards at once. The view is kept
// for old screens (it logs that the loop grid layout replaces it each time it is made).
//
// KalvetScrollViewItem marks each clone with the cell it shows; KalvetScrollRect is a scroll view
// that also calls two script callbacks on begin and end drag. Components belong to their
// objects; main thread only.
#pragma once
#include "engine/base/callback.h"
#include "engine/reflect/annotations.h"
#include "engine/scene/component.h"
#include "engine/scene/sequence.h"
#include "engine/tween/tween.h"
#include "engine/ui/scroll_rect.h"

#include <optional>
#include <set>
#include <vector>

class KalvetScrollView;

class SCRIPT(Lua) KalvetScrollRect : public Engine::ScrollRect {
public:
    using DragCallback = Engine::Callback<void(Engine::Ref<Engine::PointerEventData>)>;
    /// Called after the scroll view's own handling.
    DragCallback m_OnBeginDrag;
    DragCallback m_OnEndDrag;

    NOSCRIPT void OnBeginDrag(const Engine::Ref<Engine::PointerEventData>& e) override;
    NOSCRIPT void OnEndDrag(const Engine::Ref<Engine::PointerEventData>& e) override;
};

class SCRIPT(Lua) KalvetScrollViewItem : public Engine::Component {
public:
    /// The cell the clone shows.
    STORED() int index = 0;
    /// Not used; kept for scripts.
    STORED() bool active = false;
    /// The view whose pool holds this clone (write only).
    PROPERTY void Handler(Engine::Ref<KalvetScrollView> view) { owner_ = std::move(view); }

protected:
    void OnDestroy() override;

private:
    Engine::Ref<KalvetScrollView> owner_;
};

class SCRIPT(Lua) KalvetScrollView : public Engine::Component {
public:
    using Requires = std::tuple<Engine::RectTransform>;

    STORED() float cellWidth = 100, cellHeight = 100;
    STORED() float cellWidthSpace = 0, cellHeightSpace = 0;
    /// Inset of the content: the first cell's left and top offset.
    STORED() float maskAdjustX = 0, maskAdjustY = 0;
    /// Cells a line (a row when vertical, a column when horizontal); at least 1.
    STORED() int perLineMaxCount = 1;
    /// Deferred activations a frame until the first screenful is complete; 0 or less: none.
    STORED() int asyncActiveAndUnactiveCellCount = 1;

    KalvetScrollView();

    /// The class table; logs "None lua class" and gives none when none is set.
    PROPERTY Engine::Ref<Engine::Object> LuaClass() const;
    /// One-time set-up: the class table, the cell template, clones made up front, and the cell
    /// (from 1) whose line shows first. Later calls do nothing.
    void Init(Engine::Ref<Engine::Object> luaClass, Engine::Ref<Engine::SceneObject> itemObj, int capacity,
              int startIndex);
    /// The number of cells; refreshes every shown cell.
    void SetCellCount(int count);
    /// Brings the line of a cell to the start of the view, gliding for 0.3 s with anim.
    void ScrollTo(int cellIdx, bool anim);
    /// The clone showing a cell, or none.
    Engine::Ref<Engine::SceneObject> GetItemByIndex(int index) const;
    /// Takes a clone out of the pool (its item does so when it is destroyed).
    void RemoveItem(Engine::Ref<KalvetScrollViewItem> item);

    /// Cells that can show at once, worked out by Init.
    PROPERTY int maxShowdCellCount() const noexcept { return maxShowdCellCount_; }
    PROPERTY int CellCount() const noexcept { return m_curCellCount; }
    /// Clones made so far (the pool).
    PROPERTY int PoolSize() const noexcept { return static_cast<int>(m_privatePool.size()); }
    PROPERTY bool noticedFirst() const noexcept { return noticedFirst_; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    bool Horizontal() const; // for the cell geometry, the view length and ScrollTo
    int SizeAxis() const;    // for the content size and the first line: 1 vertical, 0 horizontal, -1 none
    float ViewLength() const;
    Engine::Vector2 CellPosition(int i) const;
    void UpdateContentSize();
    int FirstVisibleLine() const;
    void Refresh(bool force);
    void RequestActivation(int i);
    void Activate(int i);
    Engine::Ref<KalvetScrollViewItem> MakeClone();
    Engine::Ref<KalvetScrollViewItem> TakeClone();
    void Notice();
    void CallLua(const char* name, std::vector<Engine::Value> args);
    static Engine::Sequence ActivationSteps(Engine::Ref<KalvetScrollView> self);
    bool Live(int i) const;

    int maxShowdCellCount_ = 0;
    int m_curCellCount = 0;
    int curPerLineIndex = -1;
    Engine::Ref<Engine::Transform> m_privatePoolParent;
    std::vector<Engine::Ref<KalvetScrollViewItem>> m_privatePool;
    std::vector<Engine::Ref<KalvetScrollViewItem>> m_itemStatus;
    std::vector<bool> waitForActive;
    // The entries of m_itemStatus and waitForActive that are set, so that a refresh looks only at
    // them and the window instead of at every cell.
    std::set<int> held_, waiting_;
    Engine::Ref<Engine::ScrollRect> scrollRect;
    Engine::Ref<Engine::RectTransform> content, mask;
    bool noticedFirst_ = false, isFirstTime = false, inited = false, miniContent = false;
    int starIndex = 0;
    Engine::Ref<Engine::Object> m_luaClass;
    int m_clonePoolCapacity = 0;
    Engine::Ref<Engine::SceneObject> m_itemObj;
    std::optional<int> firstNoticeIdx;
    Engine::Ref<Engine::SequenceRun> activation_;
    Engine::Ref<Engine::Tween> scrollTween_;
    Engine::Callback<void(Engine::Vector2)> onScroll_;
};

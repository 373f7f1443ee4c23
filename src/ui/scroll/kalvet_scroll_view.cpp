/*
 * Turns the scroll offset into a window of cell indexes and keeps those cells backed by pooled
 * clones. Init must run first: it finds the scroll rect, content and mask, sizes the window and
 * hooks the scroll listener. SetCellCount then sizes the content and forces a Refresh, which
 * releases clones outside the window and passes the cells inside to RequestActivation. That either
 * calls Activate at once or queues the index for the per-frame sequence started by OnEnable.
 * m_itemStatus maps a cell to its clone. Calls into Lua can destroy the view, hence the IsAlive
 * checks after them.
 */
#include "ui/scroll/kalvet_scroll_view.h"

#include "engine/assets/template.h"
#include "engine/base/log.h"
#include "engine/lua/lua_env.h"
#include "engine/scene/scene_object.h"
#include "engine/tween/shortcuts.h"
#include "engine/ui/mask.h"

#include <algorithm>
#include <cmath>
#include <string>

using namespace Engine;

// --- KalvetScrollRect -----------------------------------------------------------------------------

void KalvetScrollRect::OnBeginDrag(const Ref<PointerEventData>& e) {
    ScrollRect::OnBeginDrag(e);
    if (m_OnBeginDrag) m_OnBeginDrag(e);
}

void KalvetScrollRect::OnEndDrag(const Ref<PointerEventData>& e) {
    ScrollRect::OnEndDrag(e);
    if (m_OnEndDrag) m_OnEndDrag(e);
}

// --- KalvetScrollViewItem -------------------------------------------------------------------------

void KalvetScrollViewItem::OnDestroy() {
    // Leaving the pool here keeps TakeClone from meeting a clone that was destroyed from outside
    // the view.
    if (owner_) owner_->RemoveItem(Ref<KalvetScrollViewItem>(this));
    owner_ = nullptr;
}

// --- KalvetScrollView -----------------------------------------------------------------------------

KalvetScrollView::KalvetScrollView() {
    Log::Error("KalvetScrollView已废弃，请使用LoopGridLayout");
}

Ref<Object> KalvetScrollView::LuaClass() const {
    if (!m_luaClass) Log::Error("None lua class");
    return m_luaClass;
}

bool KalvetScrollView::Horizontal() const {
    // With both axes on, the view is vertical throughout.
    return scrollRect && scrollRect->horizontal() && !scrollRect->vertical();
}

// Agrees with Horizontal() whenever an axis is enabled. With none enabled, or no scroll rect, this
// gives -1, so the content is not resized and the first line stays 0, while Horizontal() gives
// false and the cell geometry is vertical.
int KalvetScrollView::SizeAxis() const {
    if (!scrollRect) return -1;
    if (scrollRect->vertical()) return 1;
    return scrollRect->horizontal() ? 0 : -1;
}

// Measured on the mask if Init found one, else on the view's own rect. A result of 0 makes Init
// plan for a single line.
float KalvetScrollView::ViewLength() const {
    RectTransform* view = mask ? mask.Get() : dynamic_cast<RectTransform*>(transform().Get());
    if (!view) return 0;
    return Horizontal() ? view->rect().width : view->rect().height;
}

Vector2 KalvetScrollView::CellPosition(int i) const {
    const int per = std::max(1, perLineMaxCount);
    const float line = static_cast<float>(i / per), column = static_cast<float>(i % per);
    if (Horizontal())
        return {maskAdjustX + (cellWidth + cellWidthSpace) * line,
                -maskAdjustY - (cellHeight + cellHeightSpace) * column};
    return {maskAdjustX + (cellWidth + cellWidthSpace) * column,
            -maskAdjustY - (cellHeight + cellHeightSpace) * line};
}

void KalvetScrollView::OnEnable() {
    if (asyncActiveAndUnactiveCellCount < 1) return;
    // An earlier run is stopped first, or two sequences would drain waiting_ and double the quota
    // a frame.
    if (activation_) StopSequence(activation_);
    activation_ = StartSequence(ActivationSteps(Ref<KalvetScrollView>(this)));
}

void KalvetScrollView::OnDisable() {
    // Queued indexes stay in waiting_, so the sequence started by the next OnEnable carries on
    // with them.
    if (activation_) StopSequence(activation_);
    activation_ = nullptr;
}

// Runs until StopSequence ends it, activating up to the quota each frame. The set is ordered, so
// the lowest index goes first and the last cell of the first screen comes after those before it,
// which the test for Notice in Activate relies on.
Sequence KalvetScrollView::ActivationSteps(Ref<KalvetScrollView> self) {
    for (;;) {
        int done = 0;
        while (self->IsAlive() && !self->waiting_.empty() && done < self->asyncActiveAndUnactiveCellCount) {
            const int i = *self->waiting_.begin();
            // Removed before Activate, since the Lua callback may refresh the view and queue the
            // same index again; removing it afterwards would lose that request.
            self->waiting_.erase(self->waiting_.begin());
            if (i < static_cast<int>(self->waitForActive.size())) self->waitForActive[i] = false;
            self->Activate(i);
            ++done;
        }
        co_await NextFrame();
    }
}

void KalvetScrollView::Init(Ref<Object> luaClass, Ref<SceneObject> itemObj, int capacity, int startIndex) {
    if (inited) return;
    m_luaClass = std::move(luaClass);
    // The scroll rect and mask must be known before the window is worked out below, because
    // Horizontal() and ViewLength() read them.
    scrollRect = GetComponent<ScrollRect>();
    content = scrollRect ? scrollRect->content() : nullptr;
    mask = nullptr;
    if (auto m = sceneObject()->GetComponentInChildren<Mask>(true))
        mask = m->GetComponent<RectTransform>();
    else if (auto r = sceneObject()->GetComponentInChildren<RectMask2D>(true))
        mask = r->GetComponent<RectTransform>();
    if (scrollRect) scrollRect->onValueChanged.Clear();

    const int per = std::max(1, perLineMaxCount);
    if (startIndex > 0) {
        // Turns a cell counted from 1 into a line counted from 0: with 3 a line, cell 7 gives
        // ceil(7 / 3) - 1 = 2. The offset itself is applied by the first UpdateContentSize, once
        // the content has a size.
        starIndex = std::max(static_cast<int>(std::ceil(static_cast<double>(startIndex) / per)), 1) - 1;
        isFirstTime = true;
    }
    if (content) {
        // With anchors and pivot at the top left, the anchored position equals the distance
        // scrolled and sizeDelta equals the real size. FirstVisibleLine and ScrollTo depend on
        // both; the template gets the same anchors so that CellPosition can name its corner.
        content->anchoredPosition({0, 0});
        content->anchorMin({0, 1});
        content->anchorMax({0, 1});
        content->sizeDelta({0, 0});
        content->pivot({0, 1});
    }
    if (itemObj) {
        if (auto rt = Cast<RectTransform>(itemObj->transform())) {
            rt->anchorMin({0, 1});
            rt->anchorMax({0, 1});
            rt->pivot({0, 1});
        }
        if (itemObj->activeSelf()) itemObj->SetActive(false);
    }
    const float step = Horizontal() ? cellWidth + cellWidthSpace : cellHeight + cellHeightSpace;
    // The extra line covers a view that starts part way through one: a length of 400 with a step
    // of 80 gives 6 lines, or 18 cells at 3 a line. The cap below keeps a tiny step from producing
    // a value too large for int.
    const float lines = step > 0 ? std::ceil(ViewLength() / step + 1) : 1;
    maxShowdCellCount_ = static_cast<int>(std::min(lines, 1e6f)) * per;

    m_itemObj = std::move(itemObj);
    m_clonePoolCapacity = capacity;
    // Stops at the first failure, so a null template logs one error here instead of one for each
    // requested clone.
    for (int k = 0; k < capacity; ++k)
        if (!MakeClone()) break;
    if (scrollRect) {
        Ref<KalvetScrollView> self(this);
        onScroll_ = [self](Vector2) {
            if (self) self->Refresh(false);
        };
        scrollRect->onValueChanged.Add(onScroll_);
    }
    CallLua("AfterInitCallback", {});
    inited = true;
}

Ref<KalvetScrollViewItem> KalvetScrollView::MakeClone() {
    if (!m_itemObj) {
        Log::Error("没有正确的传入itemObj");
        return nullptr;
    }
    // The holder is created on first use and kept inactive, so clones parked under it are not
    // shown before Activate moves them to the content.
    if (!m_privatePoolParent) {
        auto holder = SceneObject::CreateChild("ParentNode", transform());
        holder->SetActive(false);
        m_privatePoolParent = holder->transform();
    }
    Ref<SceneObject> clone = Template::Clone(m_itemObj, m_privatePoolParent);
    auto item = clone->GetComponent<KalvetScrollViewItem>();
    if (!item) item = clone->AddComponent<KalvetScrollViewItem>();
    item->Handler(Ref<KalvetScrollView>(this)); // also when the template brought its own item
    m_privatePool.push_back(item);
    return item;
}

// The pool lists used and free clones alike; a clone is free when its own active flag is off.
// Refresh frees one just by deactivating it, and the pool grows only when no free one is left.
Ref<KalvetScrollViewItem> KalvetScrollView::TakeClone() {
    Ref<KalvetScrollViewItem> item;
    for (auto& c : m_privatePool) // a destroyed clone is never taken
        if (c && !c->sceneObject()->activeSelf()) {
            item = c;
            break;
        }
    if (!item) item = MakeClone();
    if (item) item->sceneObject()->SetActive(true);
    return item;
}

void KalvetScrollView::RemoveItem(Ref<KalvetScrollViewItem> item) {
    // The parameter is a copy on purpose worth keeping: std::erase compares against it while
    // shifting elements, so a reference into m_privatePool could change during the pass.
    std::erase(m_privatePool, item);
}

void KalvetScrollView::SetCellCount(int count) {
    count = std::max(0, count);
    m_curCellCount = count;
    if (!scrollRect || !content) {
        Log::Error("[KalvetScrollView] 初始化不正确:");
        return;
    }
    // Must precede Refresh, which reads the content position and miniContent set here.
    UpdateContentSize();
    // The table only grows. After a lower count, entries past the end still exist, and Refresh
    // finds them through held_ and releases them.
    if (static_cast<int>(m_itemStatus.size()) < count) m_itemStatus.resize(static_cast<std::size_t>(count));
    if (asyncActiveAndUnactiveCellCount >= 1 && static_cast<int>(waitForActive.size()) < count)
        waitForActive.resize(static_cast<std::size_t>(count), false);
    // A first screen cut short by a lower count ends at the new last cell.
    bool lowered = false;
    // Without this the first notice would wait for an index that no longer exists: if it waited
    // for cell 17 and the count drops to 5, it now waits for cell 4. If that cell is already live,
    // the notice is given below.
    if (!noticedFirst_ && firstNoticeIdx && *firstNoticeIdx > count - 1 && count > 0) {
        firstNoticeIdx = count - 1;
        lowered = true;
    }
    Refresh(true);
    if (lowered && !noticedFirst_ && Live(*firstNoticeIdx)) Notice();
}

// The index check matters because a script can write the clone's index; a mismatch makes Refresh
// activate the cell again.
bool KalvetScrollView::Live(int i) const {
    if (i < 0 || i >= static_cast<int>(m_itemStatus.size())) return false;
    const auto& c = m_itemStatus[static_cast<std::size_t>(i)];
    return c && c->sceneObject()->activeSelf() && c->index == i;
}

void KalvetScrollView::UpdateContentSize() {
    const int per = std::max(1, perLineMaxCount);
    // Rounds up, so 10 cells at 3 a line take 4 lines; an empty list still gets the size of one
    // line.
    const int lines = std::max((m_curCellCount + per - 1) / per, 1);
    const float view = ViewLength();
    const float P = static_cast<float>(per), L = static_cast<float>(lines);
    const int axis = SizeAxis();
    if (axis == 1) {
        Vector2 size{maskAdjustX + cellWidth * P + cellWidthSpace * (P - 1),
                     2 * maskAdjustY + cellHeight * L + cellHeightSpace * (L - 1)};
        content->sizeDelta(size);
        const float step = cellHeight + cellHeightSpace;
        if (isFirstTime) {
            float y = 0;
            if (size.y >= view) {
                y = step * starIndex;
                if (size.y < view + step * starIndex) y = size.y - view;
            }
            content->anchoredPosition({0, y});
            isFirstTime = false;
        } else if (content->anchoredPosition().y + view > size.y + 10) {
            // A shrunken list can leave the view past its end; beyond a tolerance of 10 units it
            // goes back to the top.
            content->anchoredPosition({0, 0});
        }
        miniContent = size.y <= view;
    } else if (axis == 0) {
        Vector2 size{2 * maskAdjustX + cellWidth * L + cellWidthSpace * (L - 1),
                     maskAdjustY + cellHeight * P + cellHeightSpace * (P - 1)};
        content->sizeDelta(size);
        const float step = cellWidth + cellWidthSpace;
        if (isFirstTime) {
            float x = 0;
            if (size.x >= view) {
                x = -step * starIndex;
                if (size.x < view + step * starIndex) x = -(size.x - view);
            }
            content->anchoredPosition({x, 0});
            isFirstTime = false;
        } else if (view - content->anchoredPosition().x > size.x + 10) {
            content->anchoredPosition({0, 0});
        }
        miniContent = size.x <= view;
    }
}

int KalvetScrollView::FirstVisibleLine() const {
    if (!content) return 0;
    const int axis = SizeAxis();
    if (axis == 1) {
        const float step = cellHeight + cellHeightSpace;
        return step > 0 ? static_cast<int>(std::floor(std::max(content->anchoredPosition().y, 0.0f) / step))
                        : 0;
    }
    if (axis == 0) {
        const float step = cellWidth + cellWidthSpace;
        return step > 0 ? static_cast<int>(
                              std::floor(std::fabs(std::min(content->anchoredPosition().x, 0.0f)) / step))
                        : 0;
    }
    return 0;
}

// Without force, work is done only when the first visible line changes, so small scroll movements
// are cheap. With force, live cells are activated again too, which is how their contents get
// updated.
void KalvetScrollView::Refresh(bool force) {
    if (!content) return;
    Ref<KalvetScrollView> keep(this);
    const int line = FirstVisibleLine();
    if (!force && line == curPerLineIndex) return;
    if (!noticedFirst_ && m_curCellCount == 0) Notice();
    if (!IsAlive()) return;
    curPerLineIndex = line;
    const int per = std::max(1, perLineMaxCount);
    const long long firstL = static_cast<long long>(line) * per;
    const int first = static_cast<int>(std::min<long long>(firstL, 1 << 30));
    const int last =
        static_cast<int>(std::min<long long>(maxShowdCellCount_ + firstL - 1, m_curCellCount - 1));
    // Fixed by the first refresh that has cells: reaching this index completes the first screen,
    // even if the user has scrolled since.
    if (!noticedFirst_ && !firstNoticeIdx) firstNoticeIdx = last;

    // Outside the window: only entries that hold a clone or wait can change.
    std::vector<int> outside;
    for (int i : held_)
        if (i < first || i > last) outside.push_back(i);
    for (int i : waiting_)
        if ((i < first || i > last) && !held_.contains(i)) outside.push_back(i);
    for (int i : outside) {
        // Content that fits in the view keeps its existing cells, even when their line counts as
        // scrolled off.
        if (miniContent && i < m_curCellCount) continue;
        if (i < static_cast<int>(waitForActive.size())) waitForActive[static_cast<std::size_t>(i)] = false;
        waiting_.erase(i);
        auto& slot = m_itemStatus[static_cast<std::size_t>(i)];
        if (slot) slot->sceneObject()->SetActive(false);
        slot = nullptr;
        held_.erase(i);
    }
    for (int i = first; i <= last && i < static_cast<int>(m_itemStatus.size()); ++i) {
        if (force || !Live(i)) RequestActivation(i);
        if (!IsAlive()) return;
    }
}

void KalvetScrollView::RequestActivation(int i) {
    if (asyncActiveAndUnactiveCellCount < 1 || noticedFirst_) {
        Activate(i);
        return;
    }
    if (i < 0 || i >= static_cast<int>(waitForActive.size())) {
        Log::Error("错误，待激活索引出错啦！");
        return;
    }
    // Set and flag change together; the bounds test above also ensures that Refresh can use the
    // index on m_itemStatus.
    waitForActive[static_cast<std::size_t>(i)] = true;
    waiting_.insert(i);
}

void KalvetScrollView::Activate(int i) {
    if (i < 0 || i >= static_cast<int>(m_itemStatus.size()) || !content) return;
    // Holds the view through the Lua callback, so the members read after it still exist.
    Ref<KalvetScrollView> keep(this);
    Ref<KalvetScrollViewItem> item = m_itemStatus[static_cast<std::size_t>(i)];
    if (!item)
        item = TakeClone();
    else if (!item->sceneObject()->activeSelf())
        item->sceneObject()->SetActive(true);
    if (!item) return;
    item->index = i;
    item->sceneObject()->name(std::to_string(i));
    // Recorded before the callback, so GetItemByIndex already finds the clone from inside Lua.
    m_itemStatus[static_cast<std::size_t>(i)] = item;
    held_.insert(i);
    Ref<Transform> t = item->transform();
    if (t->parent() != Ref<Transform>(content)) t->SetParent(content, true);
    const Vector2 p = CellPosition(i);
    t->localPosition({p.x, p.y, 0});
    t->localScale({1, 1, 1});
    if (m_luaClass) CallLua("ActiveCellCallback", {Value(item->sceneObject()), Value(i)});
    if (!IsAlive()) return;
    if (!noticedFirst_ && firstNoticeIdx && i >= *firstNoticeIdx) Notice();
}

void KalvetScrollView::Notice() {
    // Set before the call, so a refresh made from inside FirstNotice cannot give the notice twice
    // and activates its cells at once.
    noticedFirst_ = true;
    CallLua("FirstNotice", {});
}

void KalvetScrollView::CallLua(const char* name, std::vector<Value> args) {
    auto* table = dynamic_cast<LuaTable*>(m_luaClass.Get());
    if (!table) return;
    // A script error is logged and goes no further, so a failing cell does not break off the
    // Refresh loop around it.
    try {
        if (!table->Valid()) return;
        table->CallMethod(name, args);
    } catch (const Error& e) {
        Log::Error(std::string("KalvetScrollView ") + name + ": " + e.Message());
    }
}

void KalvetScrollView::ScrollTo(int cellIdx, bool anim) {
    if (!content) return;
    const int per = std::max(1, perLineMaxCount);
    cellIdx = std::clamp(cellIdx, 0, std::max(0, m_curCellCount - 1));
    const float line = static_cast<float>(cellIdx / per);
    const float view = ViewLength();
    const Vector2 size = content->sizeDelta();
    Vector2 goal{};
    if (Horizontal()) {
        const float step = cellWidth + cellWidthSpace;
        if (view < size.x) {
            float x = -step * line;
            if (size.x < view + step * line) x = -(size.x - view);
            goal = {x, 0};
        }
    } else {
        const float step = cellHeight + cellHeightSpace;
        if (view < size.y) {
            float y = step * line;
            if (size.y < view + step * line) y = size.y - view;
            goal = {0, y};
        }
    }
    if (!anim) {
        content->anchoredPosition(goal);
        Refresh(true);
        return;
    }
    if (scrollTween_) scrollTween_->Kill();
    Ref<KalvetScrollView> self(this);
    scrollTween_ = ShortcutExtensions::DOAnchorPos(content, goal, 0.3f);
    scrollTween_->OnUpdate([self] {
        // An enabled scroll rect reports movement through the listener added in Init; this covers
        // the glide when it is missing or disabled.
        if (self && !(self->scrollRect && self->scrollRect->isActiveAndEnabled())) self->Refresh(false);
    });
    Refresh(true);
}

Ref<SceneObject> KalvetScrollView::GetItemByIndex(int index) const {
    if (index < 0 || index >= static_cast<int>(m_itemStatus.size())) return nullptr;
    const auto& c = m_itemStatus[static_cast<std::size_t>(index)];
    return c ? c->sceneObject() : nullptr;
}

void KalvetScrollView::OnDestroy() {
    if (scrollRect) scrollRect->onValueChanged.Clear();
    if (activation_) {
        StopSequence(activation_);
        activation_ = nullptr;
        waitForActive.clear();
        waiting_.clear();
    }
    if (scrollTween_) scrollTween_->Kill();
    for (auto& slot : m_itemStatus) slot = nullptr;
    held_.clear();
    // Iterates over a copy because destroying a clone can call RemoveItem, which erases from
    // m_privatePool.
    auto pool = m_privatePool;
    for (auto& c : pool)
        if (c) SceneObject::Destroy(c);
    scrollRect = nullptr;
    content = nullptr;
}

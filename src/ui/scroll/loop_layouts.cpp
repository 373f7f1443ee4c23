/*
 * Lays out a few child objects as a sliding part of a much longer list, and runs a three-cell
 * carousel driven by touch. The grid and the vertical list size themselves for the whole data set,
 * then place their children from startIndex on, which counts from 1, so scrolling needs only a new
 * index. The carousel keeps three holders in m_cellList with the focused one in the middle.
 * OnUpdate feeds touches to DragStep and ReleaseStep, Step rotates the holders by one, and later
 * updates glide the focus back to m_focusPos. InitScrollView must come before use.
 */
#include "ui/scroll/loop_layouts.h"

#include "engine/platform/input/input.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/ui/event_system.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

using namespace Engine;

// --- LoopGridLayoutGroup --------------------------------------------------------------------------

int LoopGridLayoutGroup::Count() const {
    // A positive maxCount stands for the whole data set; otherwise the children themselves are the
    // list.
    return maxCount > 0 ? maxCount : static_cast<int>(rectChildren().size());
}

void LoopGridLayoutGroup::SetMaxCount(int count) {
    // A changed count recomputes the size within this call, so a caller can read the new extent
    // straight away.
    if (count == maxCount) return;
    maxCount = count;
    CalculateLayoutInputHorizontal();
    CalculateLayoutInputVertical();
}

void LoopGridLayoutGroup::SetStartIndex(int index) {
    // Only the placement depends on the start index, not the size, so marking the layout dirty is
    // enough.
    startIndex = index;
    SetDirty();
}

namespace {

int CeilDiv(double a) {
    // The small allowance keeps a quotient that rounding left just above a whole number from
    // gaining a line: 9 / 3 gives 3 and 10 / 3 gives 4.
    return static_cast<int>(std::ceil(a - 0.001));
}

/// Cells that fit along a side; at least 1.
int Fit(float space, float cell, float gap) {
    // A cell and gap that add up to nothing or less put no limit on the number that fits.
    if (cell + gap <= 0) return INT_MAX;
    // The last cell needs no gap after it, so one gap is added to the space: 320 with cells of 100
    // and gaps of 10 gives 330 / 110 = 3. The 0.001 absorbs rounding on an exact fit.
    return std::max(1, static_cast<int>(std::floor((space + gap + 0.001f) / (cell + gap))));
}

} // namespace

void LoopGridLayoutGroup::CalculateLayoutInputHorizontal() {
    LayoutGroup::CalculateLayoutInputHorizontal();
    const int n = Count();
    const int k = constraintCount();
    const Vector2 cell = cellSize(), gap = spacing();
    int minColumns = 1, columns = 1;
    if (constraint() == Constraint::FixedColumnCount) {
        minColumns = columns = k;
    } else if (constraint() == Constraint::FixedRowCount) {
        minColumns = columns = CeilDiv(static_cast<double>(n) / k);
    } else {
        // With no fixed count, the present height decides how many rows fit, and the columns
        // follow from the item count.
        const float height = Self() ? Self()->rect().height : 0;
        const int rows =
            std::min(Fit(height - static_cast<float>(padding().vertical()), cell.y, gap.y), INT_MAX);
        minColumns = 1;
        columns = static_cast<int>(std::ceil(static_cast<double>(n) / std::max(1, rows)));
    }
    const float pad = static_cast<float>(padding().horizontal());
    // Each column brings a gap and the last one is taken off again: padding 20 and 3 columns of
    // 100 with gaps of 10 give 20 + 330 - 10 = 340.
    const float preferred = pad + (cell.x + gap.x) * static_cast<float>(columns) - gap.x;
    SetLayoutInputForAxis(pad + (cell.x + gap.x) * static_cast<float>(minColumns) - gap.x, preferred, -1, 0);
    // Filling down the columns makes the grid grow sideways, so the width is driven here; the
    // vertical pass drives the height for the other start axis. Writing only a changed value
    // avoids needless size changes.
    if (startAxis() == Axis::Vertical && Self()) {
        Vector2 sd = Self()->sizeDelta();
        if (sd.x != preferred) Self()->sizeDelta({preferred, sd.y});
    }
}

void LoopGridLayoutGroup::CalculateLayoutInputVertical() {
    const int n = Count();
    const int k = constraintCount();
    const Vector2 cell = cellSize(), gap = spacing();
    int rows = 1;
    if (constraint() == Constraint::FixedColumnCount) {
        rows = CeilDiv(static_cast<double>(n) / k);
    } else if (constraint() == Constraint::FixedRowCount) {
        rows = k;
    } else {
        // Reads the width, which the horizontal pass may just have changed, so that pass has to
        // run first.
        const float width = Self() ? Self()->rect().width : 0;
        const int columns = Fit(width - static_cast<float>(padding().horizontal()), cell.x, gap.x);
        rows = static_cast<int>(std::ceil(static_cast<double>(n) / std::max(1, columns)));
    }
    const float pad = static_cast<float>(padding().vertical());
    const float preferred = pad + (cell.y + gap.y) * static_cast<float>(rows) - gap.y;
    SetLayoutInputForAxis(preferred, preferred, -1, 1);
    if (startAxis() == Axis::Horizontal && Self()) {
        Vector2 sd = Self()->sizeDelta();
        if (sd.y != preferred) Self()->sizeDelta({sd.x, preferred});
    }
}

// Sets anchors and sizes only. Positions on both axes wait for SetLayoutVertical, because the
// number of columns and rows can depend on the final width and height.
void LoopGridLayoutGroup::SetLayoutHorizontal() {
    for (RectTransform* r : rectChildren()) {
        r->drivenByLayout = true;
        r->anchorMin({0, 1});
        r->anchorMax({0, 1});
        r->sizeDelta(cellSize());
    }
}

void LoopGridLayoutGroup::SetLayoutVertical() {
    auto* rt = Self();
    if (!rt) return;
    const int n = Count();
    const int k = constraintCount();
    const Vector2 cell = cellSize(), gap = spacing();
    int X = 1, Y = 1;
    if (constraint() == Constraint::FixedColumnCount) {
        X = k;
        Y = n > X ? (n + X - 1) / X : 1;
    } else if (constraint() == Constraint::FixedRowCount) {
        Y = k;
        X = n > Y ? (n + Y - 1) / Y : 1;
    } else {
        X = Fit(rt->rect().width - static_cast<float>(padding().horizontal()), cell.x, gap.x);
        Y = Fit(rt->rect().height - static_cast<float>(padding().vertical()), cell.y, gap.y);
    }
    const bool byRow = startAxis() == Axis::Horizontal;
    // A line is a row when filling by row, else a column; per is the number of cells in it, and
    // the index arithmetic below divides by it.
    const int per = std::max(1, byRow ? X : Y);
    const int lines = std::max(1, (n + per - 1) / per);
    int AX, AY;
    if (byRow) {
        // Counts only the cells really used, so alignment works on the visible block: 2 items in a
        // grid 3 wide are aligned as 2 columns, not 3.
        AX = std::clamp(X, 1, std::max(1, n));
        AY = std::clamp(Y, 1, lines);
    } else {
        AY = std::clamp(Y, 1, std::max(1, n));
        AX = std::clamp(X, 1, lines);
    }
    const Vector2 required{static_cast<float>(AX) * cell.x + static_cast<float>(AX - 1) * gap.x,
                           static_cast<float>(AY) * cell.y + static_cast<float>(AY - 1) * gap.y};
    const Vector2 start{GetStartOffset(0, required.x), GetStartOffset(1, required.y)};
    const int corner = static_cast<int>(startCorner());
    const auto& kids = rectChildren();
    for (std::size_t i = 0; i < kids.size(); ++i) {
        // The child's position in the whole list, from 0. With startIndex 7 and 3 a row, the first
        // child is item 6 and lands in column 0 of row 2.
        const long long g = static_cast<long long>(startIndex) + static_cast<long long>(i) - 1;
        long long column = byRow ? g % per : g / per, row = byRow ? g / per : g % per;
        // Odd corners count columns from the right, and corners 2 and 3 count rows from the
        // bottom: with 3 columns, column 0 becomes 2.
        if (corner % 2 == 1) column = AX - 1 - column;
        if (corner / 2 == 1) row = AY - 1 - row;
        SetChildAlongAxis(kids[i], 0, start.x + (cell.x + gap.x) * static_cast<float>(column), cell.x);
        SetChildAlongAxis(kids[i], 1, start.y + (cell.y + gap.y) * static_cast<float>(row), cell.y);
    }
}

// --- LoopVerticalLayoutGroup ----------------------------------------------------------------------

void LoopVerticalLayoutGroup::CalculateLayoutInputHorizontal() {
    // The whole layout is done in this pass, both the height and the child positions, since
    // neither depends on the width.
    OnLengthChange();
}

void LoopVerticalLayoutGroup::OnLengthChange() {
    auto* rt = Self();
    if (!rt) return;
    LayoutGroup::CalculateLayoutInputHorizontal();
    const float gap = spacing();
    // The running sums are rebuilt only when the gap or a length differs from the last pass, so
    // changing startIndex alone reuses them.
    if (gap != seenGap_ || seen_.size() != LengthList.size() ||
        !std::equal(seen_.begin(), seen_.end(), LengthList.begin())) {
        seen_ = LengthList;
        seenGap_ = gap;
        // before_[i] is the offset of entry i, and the extra last element is the total. Lengths
        // 50, 80 and 30 with a gap of 10 give 0, 60, 150, 190.
        before_.assign(LengthList.size() + 1, 0.0f);
        for (std::size_t i = 0; i < LengthList.size(); ++i)
            before_[i + 1] = before_[i] + (LengthList[i] + gap);
    }
    const float t = static_cast<float>(padding().vertical()) + before_.back();
    SetLayoutInputForAxis(t, t, t, 1);
    if (rt->sizeDelta().y != t) rt->sizeDelta({rt->sizeDelta().x, t});

    const auto& kids = rectChildren();
    const long long count = static_cast<long long>(kids.size());
    const long long n = static_cast<long long>(LengthList.size());
    const float top = static_cast<float>(padding().top);
    // Entry i goes to child i - startIndex + 1; children beyond the list are left where they are.
    for (long long i = std::max(0LL, static_cast<long long>(startIndex) - 1); i < n; ++i) {
        const long long c = i - startIndex + 1;
        if (c >= count) break;
        RectTransform* child = kids[static_cast<std::size_t>(c)];
        SetChildAlongAxis(child, 1, top + before_[static_cast<std::size_t>(i)],
                          LengthList[static_cast<std::size_t>(i)]);
        SetChildAlongAxis(child, 0, static_cast<float>(padding().left));
    }
}

// --- LoopFocusScrollView3D ------------------------------------------------------------------------

void LoopFocusScrollView3D::InitScrollView(OnUpdateCell func1, OnLimitCell func2, int curDataIndex,
                                           int maxDataIndex) {
    // Equal limits leave needSlideLimit false, so no drag is slowed.
    InitScrollView(std::move(func1), std::move(func2), curDataIndex, maxDataIndex, maxDataIndex);
}

void LoopFocusScrollView3D::InitScrollView(OnUpdateCell func1, OnLimitCell func2, int curDataIndex,
                                           int maxDataIndex, int maxCount) {
    m_moveProgress = 0;
    m_pressedTime = 0;
    // Clearing first means that a repeated set-up replaces the callbacks instead of calling both
    // old and new ones.
    m_OnUpdateCell.Clear();
    m_OnUpdateCell.Add(std::move(func1));
    m_OnLimitCell.Clear();
    m_OnLimitCell.Add(std::move(func2));
    m_curDataIndex = curDataIndex;
    m_maxDataIndex = maxDataIndex;
    m_maxCount = maxCount;
    needSlideLimit = maxCount < maxDataIndex;
    // Destroyed holders are dropped so that the loop can fill the list up to three again;
    // surviving ones are reused.
    std::erase_if(m_cellList, [](const Ref<Transform>& t) { return !t; });
    for (int k = 0; k < 3; ++k) {
        if (static_cast<int>(m_cellList.size()) < 3)
            m_cellList.push_back(SceneObject::CreateChild(std::to_string(k + 1), transform())->transform());
        Ref<Transform> holder = m_cellList[static_cast<std::size_t>(k)];
        holder->localPosition({0, Sign() * static_cast<float>(k - 1) * m_cellSize.y, 0});
        holder->sceneObject()->name(std::to_string(k + 1));
    }
    m_focusTransform = m_cellList[1];
    m_focusPos = m_focusTransform->localPosition();
    Ref<LoopFocusScrollView3D> keep(this);
    // The arguments are the holder, the index it showed before (0 here, as there is none), its new
    // index and the current index. At current index 1 the first holder gets 0, so the callback
    // must accept indexes just outside the data.
    for (int k = 0; k < 3 && IsAlive(); ++k)
        m_OnUpdateCell.Invoke(m_cellList[static_cast<std::size_t>(k)], 0, curDataIndex + k - 1, curDataIndex);
}

void LoopFocusScrollView3D::JumpToIndex(int curDataIndex) {
    if (m_cellList.size() < 3) return;
    Ref<LoopFocusScrollView3D> keep(this);
    // Puts the holders at their rest places without a glide. The index is not range-checked, and
    // the member changes only after the callbacks, which get the new value as an argument.
    for (int k = 0; k < 3 && IsAlive(); ++k) {
        Ref<Transform> holder = m_cellList[static_cast<std::size_t>(k)];
        if (!holder) continue;
        holder->localPosition({0, Sign() * static_cast<float>(k - 1) * m_cellSize.y, 0});
        holder->sceneObject()->name(std::to_string(k + 1));
        m_OnUpdateCell.Invoke(holder, 0, curDataIndex + k - 1, curDataIndex);
    }
    m_focusTransform = m_cellList[1];
    m_curDataIndex = curDataIndex;
}

void LoopFocusScrollView3D::PlaceAround() {
    if (!m_focusTransform || m_cellList.size() < 3) return;
    // The neighbours have no motion of their own: they are set one cell height from the focus, so
    // this must follow each move of the focus.
    const float focusY = m_focusTransform->localPosition().y;
    for (int k = 0; k < 3; ++k) {
        const Ref<Transform>& holder = m_cellList[static_cast<std::size_t>(k)];
        if (!holder || holder == m_focusTransform) continue;
        holder->localPosition({0, focusY + Sign() * static_cast<float>(k - 1) * m_cellSize.y, 0});
    }
}

void LoopFocusScrollView3D::OnUpdate() {
    Ref<LoopFocusScrollView3D> keep(this);
    const float dt = Time::deltaTime();
    if (Input::touchCount() > 0) {
        const Touch touch = Input::GetTouch(0);
        if (touch.phase == TouchPhase::Began) {
            auto events = EventSystem::current();
            // A press that starts over UI is remembered until release, so sliding off the UI does
            // not turn it into a drag.
            if (events && events->IsPointerOverGameObject(touch.fingerId)) m_isPointUI = true;
            m_startPressedPos = touch.position;
            if (!m_isPointUI) {
                m_lastPressedPos = touch.position;
                m_pressedTime = 0;
                m_isDrag = false;
                isPointDown = true;
            }
        }
        if (isPointDown && !m_isPointUI && canDrag) {
            m_pressedTime += dt;
            if (touch.phase == TouchPhase::Moved) DragStep(touch.position);
        }
        if (!IsAlive()) return;
        if (touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Canceled)
            ReleaseStep(touch.position);
        if (!IsAlive()) return;
        // Updated last, because DragStep takes its movement from the previous frame's position.
        m_lastPressedPos = touch.position;
    }
    if (m_focusMove && !isPointDown && m_focusTransform) {
        // The growing fraction is applied to the distance still left, so the glide is quicker than
        // a linear one. With a time of 0.2 and frames of 0.05, the fractions 0.25, 0.5, 0.75 and 1
        // leave 0.75, 0.375, 0.094 and 0 of the way. A time of 0 or less finishes in one frame.
        m_moveProgress += m_moveTime > 0 ? dt / m_moveTime : 1;
        const Vector3 p = m_focusTransform->localPosition();
        const float f = std::min(m_moveProgress, 1.0f);
        const Vector3 next = p + (m_focusPos - p) * f;
        m_focusTransform->localPosition(next);
        if ((next - m_focusPos).magnitude() < 0.1f || m_moveProgress >= 1) {
            m_focusTransform->localPosition(m_focusPos);
            m_focusMove = false;
            m_moveProgress = 0;
            if (m_OnMoveFinish) m_OnMoveFinish();
            if (!IsAlive()) return;
        }
        PlaceAround();
    }
}

void LoopFocusScrollView3D::DragStep(Vector2 position) {
    float dy = position.y - m_lastPressedPos.y;
    // A still finger does not start a drag, so m_OnBeginDrag fires on the first vertical movement
    // of a press, and once per press.
    if (dy == 0 || !m_focusTransform) return;
    if (!m_isDrag) {
        m_isDrag = true;
        if (m_OnBeginDrag) m_OnBeginDrag();
        if (!IsAlive() || !m_focusTransform) return;
    }
    // Converts screen pixels to local units; a factor of 0 counts as 1 to avoid dividing by zero.
    dy /= m_pixelPercent != 0 ? m_pixelPercent : 1;
    const bool b2t = m_startAxis == StartAxis::Bottom2Top;
    if (m_curDataIndex == m_maxCount && needSlideLimit && b2t) dy *= 0.5f;
    Vector3 p = m_focusTransform->localPosition();
    float y = p.y + dy;
    // At the first or last entry the focus cannot be pulled past its rest position towards the
    // missing side: at index 1, top to bottom, y = 5 and dy = -12 would give -7 and stops at 0.
    // The start axis swaps the two ends.
    if (dy < 0 && y < 0 && ((!b2t && m_curDataIndex == 1) || (b2t && m_curDataIndex == m_maxDataIndex)))
        y = 0;
    if (dy > 0 && y > 0 && ((!b2t && m_curDataIndex == m_maxDataIndex) || (b2t && m_curDataIndex == 1)))
        y = 0;
    if (!std::isfinite(y)) y = 0;
    m_focusTransform->localPosition({p.x, y, p.z});
    PlaceAround();
}

void LoopFocusScrollView3D::ReleaseStep(Vector2 position) {
    // A release always ends the press, also one that began over UI: otherwise that flag would
    // lock the carousel for good.
    const bool overUI = m_isPointUI;
    if (!overUI && canDrag && isPointDown) {
        const Vector2 d = position - m_startPressedPos;
        if (d.y != 0) {
            // The distance needed depends on how long the press lasted, in three bands. With
            // trigger times of 0.2 and 0.5, a press of 0.3 needs m_shortTriggerPixel. The distance
            // is measured in screen pixels from the start of the press.
            const int needed = m_pressedTime <= m_shortTriggerTime  ? m_baseTriggerPixel
                               : m_pressedTime <= m_longTriggerTime ? m_shortTriggerPixel
                                                                    : m_longTriggerPixel;
            if (std::fabs(d.y) >= static_cast<float>(needed))
                Step(d.y);
            else {
                // Too short a swipe keeps the current entry and glides the focus back.
                m_focusMove = true;
                m_moveProgress = 0;
            }
        }
    }
    m_isDrag = false;
    m_isPointUI = false;
    isPointDown = false;
    m_pressedTime = 0;
}

void LoopFocusScrollView3D::Step(float dy) {
    const bool b2t = m_startAxis == StartAxis::Bottom2Top;
    const int t = ((!b2t && dy > 0) || (b2t && dy < 0)) ? 1 : -1;
    const int old = m_curDataIndex;
    const int n = old + t;
    const bool allowed = n != 0 && (m_maxDataIndex == m_maxCount ? n <= m_maxDataIndex : n < m_maxDataIndex);
    // Set before the limit test, so a refused step also glides back to rest.
    m_focusMove = true;
    m_moveProgress = 0;
    if (!allowed || m_cellList.size() < 3) {
        m_OnLimitCell.Invoke(old);
        return;
    }
    // The holder left behind moves to the far end and is the only one that needs new data. Going
    // from 5 to 6, the holders showing 4, 5, 6 become 5, 6, 7: the first moves last and its
    // callback gets 4, 7 and 6. Its position is set by PlaceAround once the glide runs.
    Ref<Transform> moved = m_cellList[static_cast<std::size_t>(1 - t)];
    m_cellList.erase(m_cellList.begin() + (1 - t));
    m_cellList.insert(m_cellList.begin() + (1 + t), moved);
    m_focusTransform = m_cellList[1];
    m_curDataIndex = n;
    m_OnUpdateCell.Invoke(moved, old - t, n + t, n);
}

void LoopFocusScrollView3D::OnDestroy() {
    isPointDown = false;
    // Dropping the callbacks releases whatever they captured, which may include references to this
    // object.
    m_OnBeginDrag = {};
    m_OnMoveFinish = {};
    m_OnUpdateCell.Clear();
    m_OnLimitCell.Clear();
}

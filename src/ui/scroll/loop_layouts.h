// Long lists with few objects, and a vertical carousel driven by touches.
//
// LoopGridLayoutGroup and LoopVerticalLayoutGroup lay out a window of a long list: their children
// stand for consecutive entries from a 1-based start index, each placed where that entry stands
// in the whole list, while the group's own rectangle takes the whole list's size. The script
// re-binds the children and moves the start index as the list scrolls:
//
//     grid:SetMaxCount(10000)            -- the whole list; 0: as many as the children
//     grid:SetStartIndex(31)             -- the first child shows entry 31
//     list.LengthList:Add(120) ...       -- one height per entry
//     list:SetStartIndex(5); list:OnLengthChange()
//
// LoopFocusScrollView3D keeps three holders (previous, focused, next) one cell apart; the focused
// one follows the finger, and a release steps to the neighbouring entry when the drag was long
// enough for how long the finger was down, then asks the script to fill the holder that came in:
//
//     view:InitScrollView(onUpdateCell, onLimitCell, 1, 20)
//     -- onUpdateCell(holder, removeIndex, addIndex, curIndex): show entry addIndex in holder
//
// Components belong to their objects; main thread only.
#pragma once
#include "engine/base/callback.h"
#include "engine/reflect/annotations.h"
#include "engine/scene/component.h"
#include "engine/ui/layout.h"

#include <vector>

class SCRIPT(Lua) LoopGridLayoutGroup : public Engine::GridLayoutGroup {
public:
    /// The whole list's size; 0 or less: the number of children. Resizes the group at once.
    void SetMaxCount(int count);
    /// The entry (from 1) that the first child shows, from the next layout pass on.
    void SetStartIndex(int index);
    PROPERTY int MaxCount() const noexcept { return maxCount; }
    PROPERTY int StartIndex() const noexcept { return startIndex; }

    NOSCRIPT void CalculateLayoutInputHorizontal() override;
    NOSCRIPT void CalculateLayoutInputVertical() override;
    NOSCRIPT void SetLayoutHorizontal() override;
    NOSCRIPT void SetLayoutVertical() override;

private:
    int Count() const;
    int maxCount = 0;
    int startIndex = 1;
};

class SCRIPT(Lua) LoopVerticalLayoutGroup : public Engine::VerticalLayoutGroup {
public:
    /// The height of every entry of the whole list.
    STORED() std::vector<float> LengthList;
    /// The entry (from 1) that the first child shows; call OnLengthChange after.
    void SetStartIndex(int index) { startIndex = index; }
    PROPERTY int StartIndex() const noexcept { return startIndex; }
    /// Sizes the group for the whole list and places the children now.
    void OnLengthChange();

    NOSCRIPT void CalculateLayoutInputHorizontal() override;
    NOSCRIPT void CalculateLayoutInputVertical() override {}
    NOSCRIPT void SetLayoutHorizontal() override {}
    NOSCRIPT void SetLayoutVertical() override {}

private:
    int startIndex = 1;
    // The lengths as last seen and the running sums of length and spacing before each entry, so
    // that a pass costs a comparison and the shown children, not a sum over the whole list.
    std::vector<float> seen_, before_;
    float seenGap_ = 0;
};

class SCRIPT(Lua) LoopFocusScrollView3D : public Engine::Component {
public:
    enum class SCRIPT(Lua) StartAxis { Top2Bottom = 1, Bottom2Top = 2 };
    using OnUpdateCell = Engine::Callback<void(Engine::Ref<Engine::Transform>, int, int, int)>;
    using OnLimitCell = Engine::Callback<void(int)>;

    /// Only y counts: the distance between neighbouring holders.
    STORED() Engine::Vector2 m_cellSize {};
    /// Seconds of the glide back to the rest position.
    STORED() float m_moveTime = 1;
    /// Press-duration bands, seconds.
    STORED() float m_shortTriggerTime = 0.3f, m_longTriggerTime = 0.5f;
    /// Drag distances, pixels, needed to step after a press up to the short time, up to the long
    /// time, and longer.
    STORED() int m_baseTriggerPixel = 100, m_shortTriggerPixel = 300, m_longTriggerPixel = 400;
    /// Screen pixels per local unit of holder movement.
    STORED() float m_pixelPercent = 100;
    STORED() StartAxis m_startAxis = StartAxis::Bottom2Top;
    Engine::Callback<void()> m_OnBeginDrag;
    Engine::Callback<void()> m_OnMoveFinish;
    /// Fill a holder: (holder, the entry it showed, the entry to show, the focused entry).
    Engine::Event<Engine::Ref<Engine::Transform>, int, int, int> m_OnUpdateCell;
    /// A step was refused at an end: the focused entry.
    Engine::Event<int> m_OnLimitCell;
    /// The holders: previous, focused, next (made by InitScrollView when missing).
    STORED() std::vector<Engine::Ref<Engine::Transform>> m_cellList;

    void InitScrollView(OnUpdateCell func1, OnLimitCell func2, int curDataIndex, int maxDataIndex);
    void InitScrollView(OnUpdateCell func1, OnLimitCell func2, int curDataIndex, int maxDataIndex,
                        int maxCount);
    /// Fills the three holders around another entry.
    void JumpToIndex(int curDataIndex);
    /// The last entry (the step limit stays as it was).
    void UpdateMaxIndex(int maxDataIndex) { m_maxDataIndex = maxDataIndex; }
    /// Whether touches move the carousel.
    void UpdateOper(bool oper) { canDrag = oper; }

    PROPERTY int CurDataIndex() const noexcept { return m_curDataIndex; }
    PROPERTY int MaxDataIndex() const noexcept { return m_maxDataIndex; }
    PROPERTY Engine::Ref<Engine::Transform> FocusTransform() const noexcept { return m_focusTransform; }
    PROPERTY bool Gliding() const noexcept { return m_focusMove; }
    PROPERTY bool PointUI() const noexcept { return m_isPointUI; }

protected:
    void OnUpdate() override;
    void OnEnable() override { isPointDown = false; }
    void OnDisable() override { isPointDown = false; }
    void OnDestroy() override;

private:
    float Sign() const { return m_startAxis == StartAxis::Bottom2Top ? 1.0f : -1.0f; }
    void PlaceAround();
    void DragStep(Engine::Vector2 position);
    void ReleaseStep(Engine::Vector2 position);
    void Step(float dy);

    int m_curDataIndex = 0;
    int m_maxDataIndex = 10, m_maxCount = 10;
    bool needSlideLimit = false;
    bool canDrag = true;
    Engine::Ref<Engine::Transform> m_focusTransform;
    Engine::Vector3 m_focusPos{};
    Engine::Vector2 m_startPressedPos{}, m_lastPressedPos{};
    float m_pressedTime = 0, m_moveProgress = 0;
    bool m_isPointUI = false, isPointDown = false, m_isDrag = false, m_focusMove = false;
};

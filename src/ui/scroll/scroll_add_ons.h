// Scroll view add-ons: components that change how a scroll view moves or sizes its content.
//
// - ScrollRectPro: a scroll view with its own drag and inertia. The flick speed is sampled over
//   the last tenth of a second of the drag (a change of direction starts a new sample); the
//   content then slows at a constant rate to a stop, brakes a hundred times harder once past its
//   bounds, and springs back with a speed worked out from how far it ran over.
// - Yarlo::ZWMyScrollRect: a scroll view that reports begin drag, end drag and the moment the
//   content comes to rest, and lets the caller shift the drag's start.
// - ZWAutoCenterChild: beside a horizontal scroll view whose content holds a grid, eases the
//   content after every drag until the nearest child stands at the start.
// - ScrollGridAutoSetup: sizes the content to the lines of its grid.
// - PageView: pages as wide as the view; after a drag it eases to the nearest page.
//
//     local pages = view.sceneObject:AddComponent(Native.PageView)
//     pages.OnPageChanged = function(i) print("page", i) end
//     pages:pageTo(2)
//
// Components belong to their objects; main thread only.
#pragma once
#include "engine/base/callback.h"
#include "engine/reflect/annotations.h"
#include "engine/scene/component.h"
#include "engine/ui/event_system.h"
#include "engine/ui/scroll_rect.h"

#include <vector>

class SCRIPT(Lua) ScrollRectPro : public Engine::ScrollRect, public Engine::IPointerEnterHandler {
public:
    enum class SCRIPT(Lua) MoveState { None = 0, Dragging = 1, DragEnd = 2, Collide = 3, Bounce = 4 };

    /// Signed acceleration, units per second squared.
    STORED() float m_Acceleration = 100;
    /// Factor on the acceleration once the content runs out of bounds.
    STORED() float m_AccelerationRate = 100;
    /// Bounce stiffness and mass.
    STORED() float k = 10, m = 1;
    MoveState m_MoveState = MoveState::None;
    float m_DragTime = 0;
    Engine::Vector2 m_DragStartPosition{};
    bool m_Forward = false;

    NOSCRIPT void OnBeginDrag(const Engine::Ref<Engine::PointerEventData>& e) override;
    NOSCRIPT void OnDrag(const Engine::Ref<Engine::PointerEventData>& e) override;
    NOSCRIPT void OnEndDrag(const Engine::Ref<Engine::PointerEventData>& e) override;
    NOSCRIPT void OnPointerEnter(const Engine::Ref<Engine::PointerEventData>& e) override;
    NOSCRIPT void LateStep() override;

private:
    float Along(Engine::Vector2 v) const { return horizontal() ? v.x : v.y; }
    void Raise();
    void MoveBy(Engine::Vector2 d);
};

namespace Yarlo {

class SCRIPT(JS) ZWMyScrollRect : public Engine::ScrollRect {
public:
    Engine::Callback<void()> onBeginDrag, onEndDrag, onEndScroll;

    /// Adds v to the content position remembered at the drag's start, so that content the caller
    /// moved during a drag does not jump.
    void SetContentStartPositionOffsetManually(Engine::Vector2 v) {
        contentStartPosition = contentStartPosition + v;
    }

    NOSCRIPT void OnBeginDrag(const Engine::Ref<Engine::PointerEventData>& e) override;
    NOSCRIPT void OnEndDrag(const Engine::Ref<Engine::PointerEventData>& e) override;
    NOSCRIPT void LateStep() override;

private:
    bool checkStop = false;
};

} // namespace Yarlo

class SCRIPT(JS) ZWAutoCenterChild : public Engine::Component,
                                     public Engine::IDragHandler,
                                     public Engine::IEndDragHandler {
public:
    /// Factor of the ease a second.
    STORED() float centerSpeed = 9;
    /// The child index and the child that the content eases to.
    Engine::Event<int, Engine::Ref<Engine::SceneObject>> onCenter;

    NOSCRIPT void OnDrag(const Engine::Ref<Engine::PointerEventData>& e) override;
    NOSCRIPT void OnEndDrag(const Engine::Ref<Engine::PointerEventData>& e) override;
    PROPERTY bool Centering() const noexcept { return _centering; }
    PROPERTY float TargetPos() const noexcept { return _targetPos; }

protected:
    void OnStart() override;
    void OnLateUpdate() override;

private:
    void Setup();
    bool setUp_ = false;
    Engine::Ref<Engine::ScrollRect> scrollView_;
    Engine::Ref<Engine::Transform> content_, grid_;
    std::vector<float> _childrenPos;
    float _targetPos = 0;
    bool _centering = false;
};

class SCRIPT(JS) ScrollGridAutoSetup : public Engine::Component {
public:
    STORED() bool isHorizontal = false;
    /// Extra length after the last line.
    STORED() float spaceEnd = 20;
    /// Set to ask for one refresh in the next frame.
    bool refreshGrid = false;

    /// Sizes the content now.
    void RefreshGrid();

protected:
    void OnStart() override { RefreshGrid(); }
    void OnLateUpdate() override;
};

class SCRIPT(Lua) PageView : public Engine::Component,
                             public Engine::IBeginDragHandler,
                             public Engine::IEndDragHandler {
public:
    /// The rectangle that holds the pages.
    STORED() Engine::Ref<Engine::RectTransform> content;
    Engine::Callback<void(int)> OnPageChanged;
    /// Speed of the ease.
    STORED() float smooting = 4;
    /// How far the release carries the drag on.
    STORED() float sensitivity = 0;
    /// Carried for scripts.
    STORED() Engine::Ref<Engine::Transform> toggleList;

    /// Shows a page at once; other indexes are ignored.
    void pageTo(int index);
    PROPERTY int CurrentPage() const noexcept { return currentPageIndex; }
    PROPERTY std::vector<float> Pages() const { return posList; }

    NOSCRIPT void OnBeginDrag(const Engine::Ref<Engine::PointerEventData>& e) override;
    NOSCRIPT void OnEndDrag(const Engine::Ref<Engine::PointerEventData>& e) override;

protected:
    void OnStart() override;
    void OnUpdate() override;

private:
    void SetPage(int index);
    Engine::Ref<Engine::ScrollRect> rect_;
    std::vector<float> posList;
    int currentPageIndex = -1;
    float targethorizontal = 0;
    bool isDrag = false, stopMove = true;
    float startTime = 0, startDragHorizontal = 0;
};

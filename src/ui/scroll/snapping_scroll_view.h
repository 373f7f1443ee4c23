// SnappingScrollView: turns the scroll view on its object into a paged view. The children of the
// scroll view's content are the panels; after a drag or a swipe the view picks a target panel and
// glides the content until that panel stands at the centre of the viewport.
//
// Around that core: the panels laid out in a row or column (Fixed movement), pagination toggles
// (one child with a Toggle under `pagination` per panel), previous and next buttons, wrap-around
// (infinitelyScroll: panels that drift half the content's span from the centre jump to the other
// end), per-panel effects driven by each panel's distance from the centre (TransitionEffect: a
// curve from displacement to scale, rotation, depth, colour, or a skew of a "Root@" child through
// UISkewImage), and panels added and removed at run time.
//
//     local view = obj:AddComponent(Native.SnappingScrollView)   -- adds the ScrollRect
//     view.infinitelyScroll = true
//     view.transitionEffects:Add(Native.TransitionEffect("localScale.x", 0.8, 1, -600, 600, curve, view))
//     view.onPanelChanged:Add(function() print(view.TargetPanel) end)
//     view:GoToPanel(3)                      -- 0-based; UnityUtil.GoToSnappingPanel(view, 4) is 1-based
//
// The view sets itself up on its first frame (a pagination whose toggle count differs from the
// panel count throws "Invalid inspector input." there); Add and Remove set it up again. Each
// frame, while it has panels: select and snap, wrap around, apply the effects, and switch its
// canvas group's raycasts with swipeGestures. While a finger is down or dragging it neither
// selects nor snaps. A panel destroyed behind the view's back is passed over until the next
// Setup. Events go as a button's do: the stored calls of a template first, then the handlers.
// Belongs to its object; main thread only.
#pragma once
#include "engine/assets/persistent_call.h"
#include "engine/base/callback.h"
#include "engine/math/curve.h"
#include "engine/reflect/annotations.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"

#include <string>
#include <vector>

class SnappingScrollView;

/// One effect of a snapping view: `label` names the property it drives on every panel (see the
/// table in docs/ui.md), `function` maps the panel's displacement from the centre to its value.
/// The ranges describe the curve as it was authored; the defaults are what Reset brings back.
struct SCRIPT(Lua) TransitionEffect {
    std::string label;
    Engine::AnimationCurve function;
    float minDisplacement = 0, maxDisplacement = 0, minValue = 0, maxValue = 0;
    float defaultMinValue = 0, defaultMaxValue = 0, defaultMinDisplacement = 0, defaultMaxDisplacement = 0;
    Engine::AnimationCurve defaultFunction;
    /// Authoring display state only.
    bool showPanel = false, showDisplacement = false, showValue = false;
    /// The view that owns it.
    Engine::Ref<SnappingScrollView> snappingScrollView;

    TransitionEffect() = default;
    /// Stores the values both as current and as defaults.
    TransitionEffect(std::string label, float minValue, float maxValue, float minDisplacement,
                     float maxDisplacement, Engine::AnimationCurve function,
                     Engine::Ref<SnappingScrollView> snappingScrollView);

    /// The curve at displacement; 0 without a curve (no keys).
    float GetValue(float displacement) const;
    /// The four ranges and the curve back to their defaults.
    void Reset();

    PROPERTY std::string Label() const { return label; }
    PROPERTY void Label(std::string l) { label = std::move(l); }
    PROPERTY float MinValue() const noexcept { return minValue; }
    PROPERTY void MinValue(float v) noexcept { minValue = v; }
    PROPERTY float MaxValue() const noexcept { return maxValue; }
    PROPERTY void MaxValue(float v) noexcept { maxValue = v; }
    PROPERTY float MinDisplacement() const noexcept { return minDisplacement; }
    PROPERTY void MinDisplacement(float v) noexcept { minDisplacement = v; }
    PROPERTY float MaxDisplacement() const noexcept { return maxDisplacement; }
    PROPERTY void MaxDisplacement(float v) noexcept { maxDisplacement = v; }
    PROPERTY Engine::AnimationCurve Function() const { return function; }
    PROPERTY void Function(Engine::AnimationCurve f) { function = std::move(f); }
    bool operator==(const TransitionEffect&) const = default;
};

/// An image whose four corners are moved by offsets after its mesh is built: vertex 0 by the
/// left-bottom offset, 1 by the left-top, 2 by the right-top, every further one by the
/// right-bottom (one offset a corner for a simple image). Snapping views skew "Root@" children
/// with it, so that a turned card reads in perspective.
class SCRIPT(Lua) UISkewImage : public Engine::Image {
public:
    STORED("offsetLeftButtom") PROPERTY Engine::Vector3 OffsetLeftButtom() const noexcept {
        return leftBottom_;
    }
    PROPERTY void OffsetLeftButtom(Engine::Vector3 v);
    STORED("offsetRightButtom") PROPERTY Engine::Vector3 OffsetRightButtom() const noexcept {
        return rightBottom_;
    }
    PROPERTY void OffsetRightButtom(Engine::Vector3 v);
    STORED("offsetLeftTop") PROPERTY Engine::Vector3 OffsetLeftTop() const noexcept { return leftTop_; }
    PROPERTY void OffsetLeftTop(Engine::Vector3 v);
    STORED("offsetRightTop") PROPERTY Engine::Vector3 OffsetRightTop() const noexcept { return rightTop_; }
    PROPERTY void OffsetRightTop(Engine::Vector3 v);

    NOSCRIPT void OnPopulateMesh(Engine::VertexHelper& vh) override;

private:
    void Set(Engine::Vector3& field, Engine::Vector3 v);
    Engine::Vector3 leftBottom_{}, rightBottom_{}, leftTop_{}, rightTop_{};
};

class SCRIPT(Lua) SnappingScrollView : public Engine::UIBehaviour,
                                       public Engine::IPointerDownHandler,
                                       public Engine::IPointerUpHandler,
                                       public Engine::IBeginDragHandler,
                                       public Engine::IDragHandler,
                                       public Engine::IEndDragHandler {
public:
    enum class SCRIPT(Lua) MovementType { Fixed = 0, Free = 1 };
    enum class SCRIPT(Lua) MovementAxis { Horizontal = 0, Vertical = 1 };
    enum class SCRIPT(Lua) Direction { Up = 0, Down = 1, Left = 2, Right = 3 };
    enum class SCRIPT(Lua) SnapTarget { Nearest = 0, Previous = 1, Next = 2 };
    enum class SCRIPT(Lua) SizeControl { Manual = 0, Fit = 1 };
    using Requires = std::tuple<Engine::ScrollRect>;

    // ---- Settings ----
    /// Fixed: one axis, laid out, may wrap around. Free: both axes, no layout, no wrap-around.
    STORED() MovementType movementType = MovementType::Fixed;
    STORED() MovementAxis movementAxis = MovementAxis::Horizontal;
    /// Lays panels and content out in Setup (Fixed only).
    STORED() bool automaticallyLayout = true;
    /// Fit: Setup replaces size by this object's rectangle size.
    STORED() SizeControl sizeControl = SizeControl::Fit;
    /// The panel size of the layout.
    STORED() Engine::Vector2 size { 400, 250 };
    /// The gap between panels, a fraction of the panel size.
    STORED() float automaticLayoutSpacing = 0.25f;
    /// Inner margins of each panel.
    STORED() float leftMargin = 0, rightMargin = 0, topMargin = 0, bottomMargin = 0;
    /// Wrap-around (Fixed only).
    STORED() bool infinitelyScroll = false;
    /// The extra gap at the wrap seam, a fraction of the panel size.
    STORED() float infiniteScrollingEndSpacing = 0;
    /// The panel shown after Setup(true); Add, Remove and RemoveAll rewrite it.
    STORED() std::int32_t startingPanel = 0;
    /// Fingers move the view.
    STORED() bool swipeGestures = true;
    /// The release speed from which a release counts as a swipe.
    STORED() float thresholdSwipeSpeed = 0;
    STORED() Engine::Ref<Engine::Button> previousButton;
    STORED() Engine::Ref<Engine::Button> nextButton;
    /// A parent whose children each carry a toggle, one per panel.
    STORED() Engine::Ref<Engine::SceneObject> pagination;
    /// Switching a pagination toggle on goes to its panel.
    STORED() bool toggleNavigation = true;
    STORED() SnapTarget snapTarget = SnapTarget::Nearest;
    /// The glide factor per second.
    STORED() float snappingSpeed = 10;
    /// The view waits while the scroll view is faster than this; -1: it never waits.
    STORED() float thresholdSnappingSpeed = -1;
    /// The scroll view's inertia is on only while dragging.
    STORED() bool hardSnap = true;
    /// Applied to every panel each frame, in order.
    STORED() std::vector<TransitionEffect> transitionEffects;

    /// The snap reached a new panel (CurrentPanel still holds the old one, TargetPanel the new).
    Engine::Event<> onPanelChanged;
    /// Each frame while a swipe is still too fast to select.
    Engine::Event<> onPanelSelecting;
    /// A target was chosen.
    Engine::Event<> onPanelSelected;
    /// Each frame of a snap that is still away from its target while the scroll view moves.
    Engine::Event<> onPanelChanging;
    /// A finger came down or a drag began.
    Engine::Event<> onStartSelecting;
    STORED("onPanelChanged") Engine::PersistentCalls onPanelChangedCalls;
    STORED("onPanelSelecting") Engine::PersistentCalls onPanelSelectingCalls;
    STORED("onPanelSelected") Engine::PersistentCalls onPanelSelectedCalls;
    STORED("onPanelChanging") Engine::PersistentCalls onPanelChangingCalls;
    STORED("onStartSelecting") Engine::PersistentCalls onStartSelectingCalls;

    // ---- State ----
    PROPERTY std::int32_t CurrentPanel() const noexcept { return currentPanel; }
    PROPERTY std::int32_t TargetPanel() const noexcept { return targetPanel; }
    PROPERTY std::int32_t NearestPanel() const noexcept { return nearestPanel; }
    /// The content's child count, live.
    PROPERTY std::int32_t NumberOfPanels() const;
    PROPERTY Engine::Ref<Engine::ScrollRect> ScrollRect() const;
    PROPERTY Engine::Ref<Engine::RectTransform> Content() const;
    /// The scroll view's viewport, or this object's rectangle when it has none.
    PROPERTY Engine::Ref<Engine::RectTransform> Viewport() const;
    /// The panels as the last Setup found them.
    PROPERTY std::vector<Engine::Ref<Engine::SceneObject>> Panels() const { return panels_; }
    PROPERTY std::vector<Engine::Ref<Engine::Toggle>> Toggles() const { return toggles_; }

    /// Whether the pagination has one child a panel (logged when not).
    bool Validate();
    /// Finds the panels, lays them out and binds the buttons and toggles; with updatePosition
    /// it also jumps to startingPanel.
    void Setup(bool updatePosition);

    /// Makes panelNumber (0-based) the target. A number outside the panels selects nothing to
    /// snap to: the view stays where it is.
    void GoToPanel(std::int32_t panelNumber);
    void GoToPreviousPanel();
    void GoToNextPanel();

    /// Puts panel under the content at index (0 to NumberOfPanels; any index when empty),
    /// keeps the target and sets the view up again.
    void Add(Engine::Ref<Engine::SceneObject> panel, std::int32_t index);
    void AddToFront(Engine::Ref<Engine::SceneObject> panel) { Add(std::move(panel), 0); }
    void AddToBack(Engine::Ref<Engine::SceneObject> panel) { Add(std::move(panel), NumberOfPanels()); }
    /// Destroys the panel at index now, keeps the target where it can and sets the view up again.
    void Remove(std::int32_t index);
    void RemoveFromFront() { Remove(0); }
    void RemoveFromBack() { Remove(NumberOfPanels() > 0 ? NumberOfPanels() - 1 : 0); }
    /// Takes every value-changed listener off the toggles and sets startingPanel and the target
    /// to 0. The panels stay.
    void RemoveAll();

    /// Adds to the scroll view's velocity; the view coasts, then picks a target again.
    void AddVelocity(Engine::Vector2 velocity);

    void OnPointerDown(const Engine::Ref<Engine::PointerEventData>& eventData) override;
    void OnPointerUp(const Engine::Ref<Engine::PointerEventData>& eventData) override;
    void OnBeginDrag(const Engine::Ref<Engine::PointerEventData>& eventData) override;
    void OnDrag(const Engine::Ref<Engine::PointerEventData>& eventData) override;
    void OnEndDrag(const Engine::Ref<Engine::PointerEventData>& eventData) override;

    /// The direction of the last drag step, for tests.
    NOSCRIPT Direction releaseDirectionForTest() const noexcept { return releaseDirection; }

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnDestroy() override;

private:
    Engine::Vector2 Displacement(const Engine::SceneObject& panel) const;
    /// The panel at i when it is there and alive.
    Engine::SceneObject* PanelAt(std::int32_t i) const;
    std::int32_t FindNearest() const;
    void SelectTarget();
    void Snap();
    void Wrap();
    void ApplyEffects();
    void ApplyEffect(Engine::SceneObject& panel, const TransitionEffect& effect);
    void ApplySwipeSetting();
    void Bind();
    void Unbind();
    Engine::Vector2 HalfView() const;
    static void Raise(Engine::Event<>& handlers, const Engine::PersistentCalls& calls);

    std::int32_t nearestPanel = 0, targetPanel = 0, currentPanel = 0, numberOfToggles = 0;
    bool dragging = false, pressing = false, selected = false;
    float releaseSpeed = 0;
    Engine::Vector2 contentSize{}, previousPosition{};
    Direction releaseDirection = Direction::Up;
    Engine::Ref<Engine::CanvasGroup> canvasGroup_;
    std::vector<Engine::Ref<Engine::SceneObject>> panels_;
    std::vector<Engine::Ref<Engine::Toggle>> toggles_;
    std::vector<Engine::Ref<Engine::Graphic>> graphics_;
    Engine::Ref<Engine::Canvas> canvas_;
    Engine::Ref<Engine::CanvasScaler> canvasScaler_;

    // The listeners this view put on its buttons and toggles, so that a later Setup replaces
    // them instead of adding more.
    Engine::Ref<Engine::Button> boundPrevious_, boundNext_;
    Engine::Callback<void()> previousHandler_, nextHandler_;
    std::vector<std::pair<Engine::Ref<Engine::Toggle>, Engine::Callback<void(bool)>>> boundToggles_;
};

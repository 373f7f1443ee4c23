/*
 * Lays out the panels of a scroll view, picks one as the target and glides to it, moving the whole
 * content for a snap and single panels for a wrap-around. Setup gathers the panels, sizes and
 * listeners that the frame steps rely on, and Bind takes its toggle count from the last Validate.
 * The pointer handlers record flags, release speed and direction; OnUpdate reads them later to
 * choose a target through GoToPanel or to move one step in Snap. Distances from the centre are
 * taken in world space, while snap goals are in the content's local units.
 */
#include "ui/scroll/snapping_scroll_view.h"

#include "core/seams/service_seams.h"
#include "engine/base/error.h"
#include "engine/base/log.h"
#include "engine/graphics/screen.h"
#include "engine/scene/time.h"

#include <algorithm>
#include <cmath>

using namespace Engine;

namespace {

constexpr const char* kTag = "<b>[SnappingScrollView]</b> ";

Vector2 Flat(Vector3 v) {
    return {v.x, v.y};
}

// Null when the object carries a plain transform instead of a rectangle; callers test for that.
RectTransform* RectOf(SceneObject& o) {
    return dynamic_cast<RectTransform*>(o.RawTransform());
}

// Looks one level down only and returns the first living child with that name, or null.
Transform* DirectChild(const Transform& t, std::string_view name) {
    for (auto& c : t.Children())
        if (c && c->IsAlive() && c->sceneObject()->name() == name) return c.Get();
    return nullptr;
}

} // namespace

// ---- TransitionEffect ----

TransitionEffect::TransitionEffect(std::string label_, float minValue_, float maxValue_,
                                   float minDisplacement_, float maxDisplacement_, AnimationCurve function_,
                                   Ref<SnappingScrollView> view)
    : label(std::move(label_))
    , function(std::move(function_))
    , minDisplacement(minDisplacement_)
    , maxDisplacement(maxDisplacement_)
    , minValue(minValue_)
    , maxValue(maxValue_)
    , defaultMinValue(minValue_)
    , defaultMaxValue(maxValue_)
    , defaultMinDisplacement(minDisplacement_)
    , defaultMaxDisplacement(maxDisplacement_)
    , defaultFunction(function)
    , snappingScrollView(std::move(view)) {}

float TransitionEffect::GetValue(float displacement) const {
    return function.keys.empty() ? 0.0f : function.Evaluate(displacement);
}

// The defaults are set by the long constructor. An effect built without it has zero ranges and an
// empty curve as defaults, so Reset clears it. The label and the owning view stay as they are.
void TransitionEffect::Reset() {
    minValue = defaultMinValue;
    maxValue = defaultMaxValue;
    minDisplacement = defaultMinDisplacement;
    maxDisplacement = defaultMaxDisplacement;
    function = defaultFunction;
}

// ---- UISkewImage ----

void UISkewImage::Set(Vector3& field, Vector3 v) {
    field = v;
    // The offsets enter the picture only while the mesh is being built, so a new value has to ask
    // for a rebuild.
    SetAllDirty();
}
void UISkewImage::OffsetLeftButtom(Vector3 v) {
    Set(leftBottom_, v);
}
void UISkewImage::OffsetRightButtom(Vector3 v) {
    Set(rightBottom_, v);
}
void UISkewImage::OffsetLeftTop(Vector3 v) {
    Set(leftTop_, v);
}
void UISkewImage::OffsetRightTop(Vector3 v) {
    Set(rightTop_, v);
}

void UISkewImage::OnPopulateMesh(VertexHelper& vh) {
    // The base class has to fill in the vertices first; the offsets are then added to what it
    // made.
    Image::OnPopulateMesh(vh);
    const Vector3 offsets[3] = {leftBottom_, leftTop_, rightTop_};
    for (std::size_t i = 0; i < vh.positions.size(); ++i)
        vh.positions[i] += i < 3 ? offsets[i] : rightBottom_;
}

// ---- SnappingScrollView: parts ----

std::int32_t SnappingScrollView::NumberOfPanels() const {
    // Counts the children as they are now, whereas panels_ is the list of the last Setup, so the
    // two can differ in between. Gives 0 without a scroll view or content.
    auto c = Content();
    return c ? c->childCount() : 0;
}

Ref<ScrollRect> SnappingScrollView::ScrollRect() const {
    // Inside this class the method's name hides the engine type of the same name, so the type
    // needs its namespace.
    return GetComponent<Engine::ScrollRect>();
}

Ref<RectTransform> SnappingScrollView::Content() const {
    auto s = ScrollRect();
    return s ? s->content() : nullptr;
}

Ref<RectTransform> SnappingScrollView::Viewport() const {
    auto s = ScrollRect();
    if (s && s->viewport()) return s->viewport();
    return Ref<RectTransform>(dynamic_cast<RectTransform*>(transform().Get()));
}

// Indexes into panels_, so a number out of range or a panel destroyed since the last Setup gives
// null. Loops over the panels skip such an entry and keep the numbering of the others.
SceneObject* SnappingScrollView::PanelAt(std::int32_t i) const {
    if (i < 0 || i >= static_cast<std::int32_t>(panels_.size())) return nullptr;
    SceneObject* p = panels_[static_cast<std::size_t>(i)].Get();
    return p && p->IsAlive() ? p : nullptr;
}

// World-space vector from the viewport's pivot to the panel's pivot: positive x is to the right,
// positive y above. The nearest search, the wrap-around and the effects all measure with it.
Vector2 SnappingScrollView::Displacement(const SceneObject& panel) const {
    return Flat(panel.transform()->position()) - Flat(Viewport()->position());
}

// Half the viewport on each axis that scrolls and 0 on the others, so a snap goal gets no centring
// offset on a locked axis. It reads the scroll view's axis flags, which Setup must have set by
// then, and it expects a scroll view to exist.
Vector2 SnappingScrollView::HalfView() const {
    auto s = ScrollRect();
    Engine::Rect r = Viewport()->rect();
    return {s->horizontal() ? r.width / 2 : 0.0f, s->vertical() ? r.height / 2 : 0.0f};
}

void SnappingScrollView::Raise(Event<>& handlers, const PersistentCalls& calls) {
    calls.Invoke();
    handlers.Invoke();
}

// ---- Set-up ----

void SnappingScrollView::OnCreate() {
    // Scripts and templates add components by type, which does not bring the required ones.
    if (!GetComponent<Engine::ScrollRect>()) sceneObject()->AddComponent<Engine::ScrollRect>();
}

void SnappingScrollView::OnStart() {
    // An existing canvas group is reused. Without one, ApplySwipeSetting adds it the first time
    // swipes are switched off.
    canvasGroup_ = GetComponent<CanvasGroup>();
    if (!Validate()) throw Error("Invalid inspector input.");
    Setup(true);
}

bool SnappingScrollView::Validate() {
    if (!pagination) return true;
    // Kept in a member because Bind sizes its toggle list by it; after the pagination's children
    // change, Validate has to run before Setup.
    numberOfToggles = pagination->transform()->childCount();
    const std::int32_t panels = NumberOfPanels();
    if (numberOfToggles == panels) return true;
    Log::Error(
        std::string(kTag) +
        "The number of toggles should be equivalent to the number of panels. There are currently " +
        std::to_string(numberOfToggles) + " toggles and " + std::to_string(panels) +
        " panels. If you are adding panels dynamically during runtime, please update your pagination to "
        "reflect the number of panels you will have before adding.");
    return false;
}

void SnappingScrollView::Setup(bool updatePosition) {
    const std::int32_t n = NumberOfPanels();
    // With no panels nothing is touched: the panel list and the listeners of the last Setup stay
    // in place.
    if (n == 0) return;
    auto scroll = ScrollRect();
    auto content = Content();

    // The host's main canvas; a view outside the host game goes by its own root canvas.
    canvas_ = nullptr;
    if (auto& mainCanvas = Util::Seams::Ui::MainCanvas())
        if (auto* main = dynamic_cast<SceneObject*>(mainCanvas().Get()); main && main->IsAlive())
            canvas_ = main->GetComponent<Canvas>();
    if (!canvas_)
        if (auto c = sceneObject()->GetComponentInParent<Canvas>()) canvas_ = c->rootCanvas();
    canvasScaler_ = canvas_ ? canvas_->GetComponent<CanvasScaler>() : nullptr;

    const bool fixed = movementType == MovementType::Fixed;
    const bool horizontalAxis = movementAxis == MovementAxis::Horizontal;
    // Fixed leaves one axis on, Free both. This comes before the jump to the starting panel,
    // because HalfView reads these flags.
    scroll->horizontal(!fixed || horizontalAxis);
    scroll->vertical(!fixed || !horizontalAxis);

    // Has to come before the layout, which derives panel sizes, pivots, gaps and the content's
    // length from size.
    if (sizeControl == SizeControl::Fit)
        if (auto* own = dynamic_cast<RectTransform*>(transform().Get())) size = own->rect().size();

    // Rebuilt in child order, so that panel i and pagination toggle i belong together.
    panels_.clear();
    for (auto& child : content->Children()) panels_.push_back(child->sceneObject());

    const float spacing = automaticLayoutSpacing;
    if (fixed && automaticallyLayout) {
        // Panels and content share this anchor, the middle of the left or of the bottom edge, and
        // the content has its pivot there too. Positions therefore count from the content's start,
        // and panels run left to right or bottom to top.
        const Vector2 anchor = horizontalAxis ? Vector2{0, 0.5f} : Vector2{0.5f, 0};
        // Equal margins cancel out and leave 0.5. A larger left margin lowers the x pivot, which
        // moves the panel to the right: with size.x 400, left 60 and right 20 it is 0.5 + (40 -
        // 60) / 400 = 0.45.
        const Vector2 pivot{0.5f + ((rightMargin + leftMargin) * 0.5f - leftMargin) / size.x,
                            0.5f + ((topMargin + bottomMargin) * 0.5f - bottomMargin) / size.y};
        for (std::size_t i = 0; i < panels_.size(); ++i) {
            RectTransform* rt = RectOf(*panels_[i]);
            // A child without a rectangle is not laid out but still uses up its slot, since the
            // position comes from i.
            if (!rt) continue;
            const float k = static_cast<float>(i);
            rt->anchorMin(anchor);
            rt->anchorMax(anchor);
            rt->pivot(pivot);
            rt->sizeDelta(size - Vector2{leftMargin + rightMargin, topMargin + bottomMargin});
            // The centre of slot i. With size.x 400 and spacing 0.25 the step is 500, so the
            // panels stand at 200, 700 and 1200.
            rt->anchoredPosition(horizontalAxis ? Vector2{size.x * 0.5f + size.x * (spacing + 1) * k, 0}
                                                : Vector2{0, size.y * 0.5f + size.y * (spacing + 1) * k});
        }
        const float count = static_cast<float>(n);
        content->anchorMin(anchor);
        content->anchorMax(anchor);
        content->pivot(anchor);
        // One step for each panel, less the gap after the last. Three panels of 400 with spacing
        // 0.25 give 1500 - 100 = 1400.
        content->sizeDelta(horizontalAxis
                               ? Vector2{size.x * (spacing + 1) * count - spacing * size.x, size.y}
                               : Vector2{size.x, size.y * (spacing + 1) * count - spacing * size.y});
    }

    if (fixed && infinitelyScroll) {
        // Wrapped panels can lie beyond the content's rectangle, so the scroll view must not hold
        // or pull the content back at its edges.
        scroll->movementType(Engine::ScrollRect::MovementType::Unrestricted);
        RectTransform* first = RectOf(*panels_.front());
        RectTransform* last = RectOf(*panels_.back());
        if (first && last) {
            // The length of one full round: from the first panel's outer edge to the last one's,
            // plus the seam gap and the margins. Three panels of 400 at 200, 700 and 1200 give
            // 1000 + 200 + 200 = 1400; an end spacing of 0.25 makes it 1500, so the gap at the
            // seam equals the others. With 0 the first and last panels touch there.
            contentSize = (Flat(last->localPosition()) - Flat(first->localPosition())) +
                          last->sizeDelta() / 2.0f + first->sizeDelta() / 2.0f +
                          (horizontalAxis ? Vector2{infiniteScrollingEndSpacing * size.x, 0}
                                          : Vector2{0, infiniteScrollingEndSpacing * size.y}) +
                          (horizontalAxis ? Vector2{leftMargin + rightMargin, 0}
                                          : Vector2{0, topMargin + bottomMargin});
            if (canvasScaler_) {
                // Wrap divides by this same screen factor before it applies the canvas scale, so
                // the two places must change together.
                const Vector2 ref = canvasScaler_->referenceResolution();
                contentSize.x *= static_cast<float>(Screen::width()) / ref.x;
                contentSize.y *= static_cast<float>(Screen::height()) / ref.y;
            }
        }
    }

    if (updatePosition) {
        // A startingPanel that matches no living panel leaves the content where it is.
        if (SceneObject* start = PanelAt(startingPanel))
            content->anchoredPosition(Flat(start->transform()->localPosition()) * -1.0f + HalfView());
        // Setting current and target together keeps Snap from reporting this jump as a panel
        // change, since it raises onPanelChanged only while they differ.
        nearestPanel = targetPanel = currentPanel = startingPanel;
    }

    Bind();
}

void SnappingScrollView::Bind() {
    // A Setup replaces the listeners of the one before, so that each click runs once.
    Unbind();
    Ref<SnappingScrollView> self(this);
    if (previousButton) {
        // The button itself is remembered because previousButton may point to another one by the
        // next Setup, and Unbind must take the handler off the old one.
        boundPrevious_ = previousButton;
        previousHandler_ = Callback<void()>::Bind(self, &SnappingScrollView::GoToPreviousPanel);
        boundPrevious_->onClick.Add(previousHandler_);
    }
    if (nextButton) {
        boundNext_ = nextButton;
        nextHandler_ = Callback<void()>::Bind(self, &SnappingScrollView::GoToNextPanel);
        boundNext_->onClick.Add(nextHandler_);
    }
    if (!pagination) return;
    // One slot per pagination child, null where a child has no Toggle, so that a slot's index
    // stays the panel's index.
    toggles_.assign(static_cast<std::size_t>(std::max(numberOfToggles, 0)), nullptr);
    auto pages = pagination->transform();
    for (std::int32_t i = 0; i < numberOfToggles && i < pages->childCount(); ++i) {
        auto toggle = pages->GetChild(i)->sceneObject()->GetComponent<Toggle>();
        toggles_[static_cast<std::size_t>(i)] = toggle;
        if (!toggle) continue;
        // Set before the handler is added below, so this initial state cannot navigate through it.
        toggle->isOn(i == startingPanel);
        toggle->interactable(i != targetPanel);
        Callback<void(bool)> handler = [self, i](bool on) {
            // A toggle that goes off reports too; only the one switched on may choose a panel.
            if (self && on && self->toggleNavigation) self->GoToPanel(i);
        };
        toggle->onValueChanged.Add(handler);
        // Toggle and handler are kept as a pair so that Unbind can remove exactly this listener
        // and leave those of others alone.
        boundToggles_.emplace_back(toggle, handler);
    }
}

// Harmless when nothing is bound, as on the first Bind. It goes by the remembered buttons and
// toggles, not by the public settings.
void SnappingScrollView::Unbind() {
    if (boundPrevious_) boundPrevious_->onClick.Remove(previousHandler_);
    if (boundNext_) boundNext_->onClick.Remove(nextHandler_);
    boundPrevious_ = boundNext_ = nullptr;
    for (auto& [toggle, handler] : boundToggles_)
        if (toggle) toggle->onValueChanged.Remove(handler);
    boundToggles_.clear();
}

void SnappingScrollView::OnDestroy() {
    Unbind();
    // The effects point back here: let go of them so that the view's memory can go.
    for (auto& e : transitionEffects) e.snappingScrollView = nullptr;
}

// ---- Each frame ----

void SnappingScrollView::OnUpdate() {
    if (NumberOfPanels() == 0) return;
    auto scroll = ScrollRect();
    if (!scroll || !Content()) return;

    // Selecting and snapping.
    if (!dragging && !pressing) {
        // releaseSpeed keeps the value of the last drag's end until the next one. With a threshold
        // of 200, a release at 150 counts as no swipe and goes back to currentPanel; with the
        // default of 0 every release passes.
        if (releaseSpeed >= thresholdSwipeSpeed) {
            // The -1 needs its own test: a speed is never below 0, so comparing it with -1 would
            // make the view wait for ever. As this comes before the test of selected, a snap
            // already under way also pauses while the scroll view is too fast.
            if (thresholdSnappingSpeed != -1 && scroll->velocity().magnitude() > thresholdSnappingSpeed)
                Raise(onPanelSelecting, onPanelSelectingCalls);
            else if (!selected)
                SelectTarget();
            else
                Snap();
        } else {
            if (!selected)
                GoToPanel(currentPanel);
            else
                Snap();
        }
    }
    // The events raised above can run code that destroys the view.
    if (!IsAlive()) return;
    // After the snap has moved the content and before the effects, so that a panel which has just
    // jumped to the other end gets the values for its new place.
    if (infinitelyScroll) Wrap();
    ApplyEffects();
    ApplySwipeSetting();
}

std::int32_t SnappingScrollView::FindNearest() const {
    // Starting from the old value keeps the index unchanged when no panel is alive.
    std::int32_t nearest = nearestPanel;
    float best = INFINITY;
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(panels_.size()); ++i) {
        SceneObject* p = PanelAt(i);
        if (!p) continue;
        const float d = Displacement(*p).magnitude();
        if (d <= best) { // on a tie the later panel wins
            best = d;
            nearest = i;
        }
    }
    return nearest;
}

// Previous and Next are meant along the swipe, not by index. After a swipe to the left, Next goes
// on to the higher index if the nearest panel has already passed the centre (d.x = -100), and
// Previous goes back to the lower index if the nearest is still on its way in (d.x = 100). Right
// mirrors this. Up and Down do the same on y, where higher indexes lie further up.
void SnappingScrollView::SelectTarget() {
    nearestPanel = FindNearest();
    SceneObject* p = PanelAt(nearestPanel);
    if (snapTarget == SnapTarget::Nearest || !p) {
        GoToPanel(nearestPanel);
        return;
    }
    const Vector2 d = Displacement(*p);
    const bool previous = snapTarget == SnapTarget::Previous;
    switch (releaseDirection) {
    case Direction::Up:
        if (previous ? d.y < 0 : d.y > 0) return previous ? GoToNextPanel() : GoToPreviousPanel();
        break;
    case Direction::Down:
        if (previous ? d.y > 0 : d.y < 0) return previous ? GoToPreviousPanel() : GoToNextPanel();
        break;
    case Direction::Left:
        if (previous ? d.x > 0 : d.x < 0) return previous ? GoToPreviousPanel() : GoToNextPanel();
        break;
    case Direction::Right:
        if (previous ? d.x < 0 : d.x > 0) return previous ? GoToNextPanel() : GoToPreviousPanel();
        break;
    }
    // Reached when the nearest panel already lies on the wanted side of the centre, or exactly on
    // it.
    GoToPanel(nearestPanel);
}

void SnappingScrollView::Snap() {
    // A target outside the panels (a negative one from a 1-based helper given 0) has nothing to
    // glide to; a destroyed panel neither.
    SceneObject* target = PanelAt(targetPanel);
    if (!target) return;
    auto scroll = ScrollRect();
    auto content = Content();
    // Worked out afresh each frame, because Wrap may have moved the target. A panel at x 700 in a
    // viewport 400 wide gives -700 + 200 = -500, which brings it to 200, the middle.
    const Vector2 goal = Flat(target->transform()->localPosition()) * -1.0f + HalfView();
    // The lerp itself has no limit, so the factor is held at 1 or below: 0.02 s at speed 10 covers
    // a fifth of the remaining way, while a frame of 0.5 s would give 5 and overshoot far past the
    // goal.
    const float t = std::clamp(Time::deltaTime() * snappingSpeed, 0.0f, 1.0f);
    content->anchoredPosition(Vector2::LerpUnclamped(content->anchoredPosition(), goal, t));
    if (!IsAlive() || !target->IsAlive()) return;

    RectTransform* rt = RectOf(*target);
    const float width = rt ? rt->rect().width : 0.0f;
    // Once currentPanel has caught up this no longer holds, so the change is reported once per
    // target. The glide still goes on in later frames until the panel is centred.
    if (Displacement(*target).magnitude() < width / 10 && targetPanel != currentPanel) {
        Raise(onPanelChanged, onPanelChangedCalls);
        currentPanel = targetPanel;
    } else if (scroll->velocity() != Vector2::zero()) {
        Raise(onPanelChanging, onPanelChangingCalls);
    }
}

void SnappingScrollView::Wrap() {
    const bool vertical = movementAxis == MovementAxis::Vertical;
    float span = vertical ? contentSize.y : contentSize.x;
    // Turns the span into the world units that Displacement uses: dividing by the screen factor
    // undoes the scaling done in Setup, and the canvas scale is applied instead. A length of 1500
    // at half the reference resolution was stored as 750; 750 / 0.5 with a canvas scale of 0.5 is
    // 750 again.
    if (canvas_ && canvasScaler_ && canvas_->IsAlive()) {
        const Vector2 ref = canvasScaler_->referenceResolution();
        const float screen = vertical ? static_cast<float>(Screen::height()) / ref.y
                                      : static_cast<float>(Screen::width()) / ref.x;
        const Vector3 scale = canvas_->transform()->localScale();
        span *= (vertical ? scale.y : scale.x) / screen;
    }
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(panels_.size()); ++i) {
        SceneObject* p = PanelAt(i);
        if (!p) continue;
        auto t = p->transform();
        const Vector2 d = Displacement(*p);
        const float along = vertical ? d.y : d.x;
        Vector3 shift{};
        // With a span of 1500, a panel at 760 moves to -740 and one at -760 to 740. Each panel
        // shifts by at most one span a frame, and one exactly half a span away stays.
        if (along > span * 0.5f)
            (vertical ? shift.y : shift.x) = -span;
        else if (along < span * -0.5f)
            (vertical ? shift.y : shift.x) = span;
        else
            continue;
        t->position(t->position() + shift);
    }
}

void SnappingScrollView::ApplyEffects() {
    if (transitionEffects.empty()) return;
    // By index: an effect's property change may reach a script that edits the list.
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(panels_.size()); ++i)
        for (std::size_t e = 0; e < transitionEffects.size(); ++e) {
            SceneObject* p = PanelAt(i);
            if (!p || !IsAlive()) return;
            // ApplyEffect reads the effect before it changes anything that could reach a script.
            ApplyEffect(*p, transitionEffects[e]);
        }
}

void SnappingScrollView::ApplyEffect(SceneObject& panel, const TransitionEffect& effect) {
    auto t = panel.transform();
    const Vector2 d = Displacement(panel);
    // Free movement feeds the curve a plain distance, never negative. Fixed feeds it the signed
    // offset along the axis, so a curve can treat the two sides differently.
    const float at = movementType == MovementType::Free         ? d.magnitude()
                     : movementAxis == MovementAxis::Horizontal ? d.x
                                                                : d.y;
    const float v = effect.GetValue(at);
    const std::string& label = effect.label;
    if (label == "localPosition.z") {
        Vector3 p = t->localPosition();
        t->localPosition({p.x, p.y, v});
    } else if (label == "localScale.x") {
        t->localScale({v, t->localScale().y, 0});
    } else if (label == "localScale.y") {
        t->localScale({t->localScale().x, v, 0});
    } else if (label == "localRotation.x" || label == "localRotation.y" || label == "localRotation.z") {
        Vector3 e = t->localEulerAngles();
        (label.back() == 'x' ? e.x : label.back() == 'y' ? e.y : e.z) = v;
        t->localRotation(Quaternion::Euler(e));
    } else if (label == "color.r" || label == "color.g" || label == "color.b" || label == "color.a") {
        // Looked up again on each call, so graphics added to the panel since the last frame are
        // coloured too.
        graphics_ = panel.GetComponentsInChildren<Graphic>(false);
        const char channel = label.back();
        for (auto& g : graphics_) {
            if (!g || !g->IsAlive()) continue;
            Color c = g->color();
            (channel == 'r' ? c.r : channel == 'g' ? c.g : channel == 'b' ? c.b : c.a) = v;
            g->color(c);
        }
    } else if (label == "SpecChildRotation.y") {
        Transform* root = DirectChild(*t, "Root@");
        // A panel without this child simply goes without the effect.
        if (!root) return;
        Vector3 e = root->localEulerAngles();
        root->localRotation(Quaternion::Euler(e.x, v, e.z));
        Ref<UISkewImage> a, b;
        // The skew reaches two images at most: the one on the root's first child and the one on
        // that child's own first child. Either may be missing.
        if (root->childCount() > 0) {
            auto first = root->GetChild(0);
            a = first->sceneObject()->GetComponent<UISkewImage>();
            if (first->childCount() > 0) b = first->GetChild(0)->sceneObject()->GetComponent<UISkewImage>();
        }
        const Vector3 zero{};
        // A positive angle shortens the left edge, any other the right one. For v = 30 the left
        // bottom corner rises by 10 and the left top drops by 10; for v = -30 the right corners do
        // the same.
        if (v > 0) {
            for (auto* s : {a.Get(), b.Get()})
                if (s) {
                    s->OffsetLeftButtom({0, v / 3, 0});
                    s->OffsetLeftTop({0, v / -3, 0});
                }
            // The opposite edge is set back to zero, or it would keep its skew from the frames
            // before the angle changed sign.
            for (auto* s : {a.Get(), b.Get()})
                if (s) {
                    s->OffsetRightButtom(zero);
                    s->OffsetRightTop(zero);
                }
        } else {
            for (auto* s : {a.Get(), b.Get()})
                if (s) {
                    s->OffsetRightButtom({0, v / -3, 0});
                    s->OffsetRightTop({0, v / 3, 0});
                }
            for (auto* s : {a.Get(), b.Get()})
                if (s) {
                    s->OffsetLeftButtom(zero);
                    s->OffsetLeftTop(zero);
                }
        }
    } else if (label == "SpecChildPivot.x") {
        auto* rt = dynamic_cast<RectTransform*>(DirectChild(*t, "Root@"));
        if (!rt) return;
        rt->pivot({v, rt->pivot().y});
        Vector3 p = rt->localPosition();
        // Makes up for the moved pivot, so that the child turns about a new point but stays
        // centred. With a sizeDelta.x of 300, pivot 0 puts it at -150 and pivot 1 at 150; both
        // cover -150 to 150.
        rt->localPosition({(rt->pivot().x - 0.5f) * rt->sizeDelta().x, p.y, p.z});
    }
}

// Runs every frame but writes only on a difference. While swipes are on it also switches raycasts
// back on if other code has turned them off on the same canvas group.
void SnappingScrollView::ApplySwipeSetting() {
    if (!swipeGestures) {
        if (!canvasGroup_ || !canvasGroup_->IsAlive()) {
            canvasGroup_ = GetComponent<CanvasGroup>();
            if (!canvasGroup_) canvasGroup_ = sceneObject()->AddComponent<CanvasGroup>();
        }
        if (canvasGroup_->blocksRaycasts()) canvasGroup_->blocksRaycasts(false);
    } else if (canvasGroup_ && canvasGroup_->IsAlive() && !canvasGroup_->blocksRaycasts()) {
        canvasGroup_->blocksRaycasts(true);
    }
}

// ---- Navigation ----

void SnappingScrollView::GoToPanel(std::int32_t panelNumber) {
    targetPanel = panelNumber;
    // From now on OnUpdate snaps instead of choosing again, until a drag or AddVelocity clears the
    // flag.
    selected = true;
    Raise(onPanelSelected, onPanelSelectedCalls);
    if (!IsAlive()) return;
    if (pagination) {
        for (std::size_t i = 0; i < toggles_.size(); ++i) {
            auto& toggle = toggles_[i];
            if (!toggle || !toggle->IsAlive()) continue;
            // A number outside the panels matches no toggle, so all of them end up off and
            // clickable.
            const bool here = static_cast<std::int32_t>(i) == panelNumber;
            toggle->isOn(here);
            toggle->interactable(!here);
        }
    }
    // Leftover scroll speed would work against the glide. OnBeginDrag switches inertia on again,
    // so that the next release has a speed.
    if (hardSnap)
        if (auto s = ScrollRect()) s->inertia(false);
}

void SnappingScrollView::GoToNextPanel() {
    // Steps from the panel nearest the centre, not from the current target. Two quick calls while
    // panel 1 is still the nearest both give 2.
    nearestPanel = FindNearest();
    const std::int32_t last = static_cast<std::int32_t>(panels_.size()) - 1;
    std::int32_t target = nearestPanel + 1;
    // With four panels, the step from 3 leads to 0 when the view wraps around and stays at 3
    // otherwise.
    if (nearestPanel >= last) target = infinitelyScroll ? 0 : nearestPanel;
    GoToPanel(target);
}

void SnappingScrollView::GoToPreviousPanel() {
    nearestPanel = FindNearest();
    const std::int32_t last = static_cast<std::int32_t>(panels_.size()) - 1;
    std::int32_t target = nearestPanel - 1;
    // The mirror case: from 0 to the last panel when wrapping around, otherwise 0 again.
    if (nearestPanel <= 0) target = infinitelyScroll ? last : 0;
    GoToPanel(target);
}

// ---- Adding and removing ----

void SnappingScrollView::Add(Ref<SceneObject> panel, std::int32_t index) {
    const std::int32_t n = NumberOfPanels();
    // An index equal to the count is allowed and appends.
    if (n != 0 && (index < 0 || index > n)) {
        Log::Error(std::string(kTag) + "Index must be an integer from 0 to " + std::to_string(n) + ".");
        return;
    }
    if (!panel) throw NullError("SnappingScrollView.Add: no panel");
    auto content = Content();
    if (!content) throw NullError("SnappingScrollView.Add: the scroll view has no content");
    panel->transform()->SetParent(content, false);
    panel->transform()->SetSiblingIndex(index);
    // The pagination needs its toggle for the new panel beforehand. On a mismatch the panel stays
    // under the content, but the view is not set up again.
    if (Validate()) {
        startingPanel = index < targetPanel ? targetPanel + 1 : targetPanel;
        Setup(true);
    }
}

void SnappingScrollView::Remove(std::int32_t index) {
    const std::int32_t n = NumberOfPanels();
    if (n == 0) return;
    if (index < 0 || index > n - 1) {
        Log::Error(std::string(kTag) + "Index must be an integer from 0 to " + std::to_string(n - 1) + ".");
        return;
    }
    // The panel is the content's child at index; the list of the last Setup may be older.
    Ref<SceneObject> panel = Content()->GetChild(index)->sceneObject();
    // Destroyed at once, because Validate and the new starting index below rely on the lowered
    // child count.
    SceneObject::DestroyImmediate(panel);
    if (!IsAlive()) return;
    if (Validate()) {
        // If the target itself goes, the panel that moves up into its index takes over, or the one
        // before it if it was the last: of four panels with target 3, removing 3 gives 2. Removing
        // a panel before the target lowers the index by one, so the same panel stays the target.
        if (index == targetPanel)
            startingPanel = index == NumberOfPanels() ? targetPanel - 1 : targetPanel;
        else
            startingPanel = targetPanel > index ? targetPanel - 1 : targetPanel;
        Setup(true);
    }
}

void SnappingScrollView::RemoveAll() {
    for (auto& toggle : toggles_)
        if (toggle) toggle->onValueChanged.Clear();
    // Clear has already taken this view's handlers off along with all the others, so Unbind has
    // nothing left to remove from the toggles. The button listeners stay.
    boundToggles_.clear();
    startingPanel = 0;
    targetPanel = 0;
}

void SnappingScrollView::AddVelocity(Vector2 velocity) {
    if (auto s = ScrollRect()) s->velocity(s->velocity() + velocity);
    // Without this the view would go on snapping to the old target and undo the push.
    selected = false;
}

// ---- Pointer input ----

void SnappingScrollView::OnPointerDown(const Ref<PointerEventData>&) {
    if (NumberOfPanels() == 0 || !swipeGestures) return;
    // Holds the content still from the first touch, before any drag begins.
    pressing = true;
    Raise(onStartSelecting, onStartSelectingCalls);
}

void SnappingScrollView::OnPointerUp(const Ref<PointerEventData>&) {
    if (NumberOfPanels() == 0 || !swipeGestures) return;
    pressing = false;
}

void SnappingScrollView::OnBeginDrag(const Ref<PointerEventData>&) {
    if (NumberOfPanels() == 0 || !swipeGestures) return;
    if (hardSnap)
        if (auto s = ScrollRect()) s->inertia(true);
    // Drops the old target, so that a new one is chosen after the release.
    selected = false;
    dragging = true;
    Raise(onStartSelecting, onStartSelectingCalls);
}

void SnappingScrollView::OnDrag(const Ref<PointerEventData>& e) {
    if (NumberOfPanels() == 0 || !swipeGestures || !e) return;
    const Vector2 p = e->position;
    if (p.x != previousPosition.x && p.y != previousPosition.y) {
        if (movementAxis == MovementAxis::Vertical)
            releaseDirection = p.y > previousPosition.y ? Direction::Up : Direction::Down;
        else
            releaseDirection = p.x > previousPosition.x ? Direction::Right : Direction::Left;
    }
    previousPosition = p;
}

void SnappingScrollView::OnEndDrag(const Ref<PointerEventData>&) {
    if (NumberOfPanels() == 0 || !swipeGestures) return;
    // Read at the release, while the inertia switched on at the drag's start still holds; the next
    // GoToPanel may switch it off.
    if (auto s = ScrollRect()) releaseSpeed = s->velocity().magnitude();
    dragging = false;
}

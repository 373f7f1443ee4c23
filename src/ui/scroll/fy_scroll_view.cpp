/*
 * Joins a scroller, which holds the position, to a cell view, and passes what happens on to script
 * callbacks. The scroller reports position changes to UpdatePosition and focus changes to
 * UpdateSelection, while cells reach their callbacks through one Context shared with the view.
 * Those callbacks may destroy the view, so code that runs after them checks again that it is
 * there. The helper's placing and ordering functions are meant to be called from within the
 * callbacks.
 */
#include "ui/scroll/fy_scroll_view.h"

#include "engine/base/log.h"
#include "engine/scene/scene_object.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

using namespace Engine;

// ---- FYScrollView ----

FYScrollView::FYScrollView()
    : context_(MakeRef<Context>()) {
    // Handed over at construction, so callbacks can be set before the view starts. Cells read the
    // context at each call, so a callback replaced later takes effect for existing cells too.
    SetContext(context_);
}

void FYScrollView::Initialize() {
    CellScrollView::Initialize();
    scroller = sceneObject()->GetComponent<CellScroller>();
    // Scripts add components by type, which brings no required ones along.
    if (!scroller) scroller = sceneObject()->AddComponent<CellScroller>();
    scroller->viewport(viewport());
    scroller->loop(loop());
    Ref<FYScrollView> self(this);
    scroller->onPositionChanged.Add(Callback<void(float)>::Bind(self, &FYScrollView::UpdatePosition));
    scroller->onFocusChanged.Add(Callback<void(int)>::Bind(self, &FYScrollView::UpdateSelection));
}

void FYScrollView::LoopChanged() {
    // Before Initialize there is no scroller to tell; Initialize copies the loop setting itself,
    // so an earlier change is not lost.
    if (scroller) scroller->loop(loop());
}

void FYScrollView::UpdateData(int count) {
    UpdateContents(count);
    // Updating the contents can run script callbacks, and one of them may have destroyed this view
    // or its scroller.
    if (IsAlive() && scroller) scroller->totalCount(count);
}

void FYScrollView::FocusCell(int index, bool bPlayAnim) {
    // The scroller is only taken in Initialize, so a focus asked for early needs that done first.
    EnsureInitialized();
    const int n = itemCount();
    // Also keeps the remainder by n below from dividing by zero.
    if (n == 0) return;
    if (!loop() && (index < 0 || index >= n || index == FocusIndex)) return;
    if (!scroller) return;
    // The new focus is announced before the glide begins, not when it arrives. With loop and 5
    // items, index -1 comes round to 4 and index 7 to 2; adding n before the second remainder is
    // what makes negative indices come out right.
    if (bPlayAnim) {
        // With loop the focus takes the item that the index comes round to.
        UpdateSelection(loop() ? ((index % n) + n) % n : index);
        if (!IsAlive() || !scroller) return;
        // The scroller gets the index as asked for, not the one brought into range.
        scroller->ScrollTo(static_cast<float>(index), FocusScrollTime, FocusScrollEase);
    } else {
        // FocusIndex is not set here; it follows when the scroller reports its focus to
        // UpdateSelection.
        scroller->JumpTo(index);
    }
}

void FYScrollView::UpdateSelection(int index) {
    // Both FocusCell and the scroller come through here, so a second report of the same item stays
    // silent. FocusIndex is stored before the call, so the callback already reads the new value.
    if (index == FocusIndex) return;
    FocusIndex = index;
    onFocusChanged(index);
}

// ---- FYCell ----

void FYCell::OnCreate() {
    animator = sceneObject()->GetComponent<Animation>();
}

void FYCell::Initialize() {
    // A second look, for an Animation added after OnCreate; one already held is kept.
    if (!animator) animator = sceneObject()->GetComponent<Animation>();
}

void FYCell::UpdateContent(int index) {
    // A context of another type gives null here, and the cell then calls nothing.
    const Ref<FYScrollView::Context> context(dynamic_cast<FYScrollView::Context*>(Context().Get()));
    if (context && context->OnCellContentUpdate) context->OnCellContentUpdate(sceneObject(), index);
}

void FYCell::UpdatePosition(float t) {
    // Kept even when the clip cannot play now, so that OnEnable can apply it later.
    currentPosition = t;
    if (animator) {
        if (animator->isActiveAndEnabled()) animator->Play(animationName, t);
        // At speed 0 the clip stays at the time just set, so scrolling moves it and not the clock.
        animator->speed(0);
    }
    const Ref<FYScrollView::Context> context(dynamic_cast<FYScrollView::Context*>(Context().Get()));
    if (context && context->OnCellPostionUpdate) context->OnCellPostionUpdate(sceneObject(), t);
}

void FYCell::OnEnable() {
    // While the animation was inactive UpdatePosition skipped Play, so the last place is applied
    // again; the position callback runs again as well.
    UpdatePosition(currentPosition);
}

// ---- FancyScrollViewHelper ----

namespace {

bool Usable(const Ref<FYScrollView>& view, const char* what) {
    if (view) return true;
    Log::Error(std::string("FancyScrollViewHelper.") + what + ": no view");
    return false;
}

// A snapshot of one visible cell; order counts the visible cells found before it, not its real
// sibling index.
struct Shown {
    Ref<Transform> transform;
    int index;
    std::size_t order; // among the siblings
};

// The visible FYCell siblings of cell, with their items.
std::vector<Shown> ShownSiblings(const Ref<Transform>& cell) {
    std::vector<Shown> out;
    Transform* parent = cell ? cell->Parent() : nullptr;
    if (!parent) return out;
    for (auto& child : parent->Children()) {
        if (!child) continue;
        Ref<FYCell> c = child->sceneObject()->GetComponent<FYCell>();
        if (c && c->IsVisible()) out.push_back({child, c->Index(), out.size()});
    }
    return out;
}

} // namespace

void FancyScrollViewHelper::InitFancySrollView(Ref<FYScrollView> view, Ref<SceneObject> cellTemplate,
                                               int maxCount, int startIndex,
                                               FYScrollView::ContentCallback onContent,
                                               Callback<void(int)> onFocus,
                                               FYScrollView::PositionCallback onPosition) {
    if (!Usable(view, "InitFancySrollView")) return;
    if (cellTemplate) {
        if (!cellTemplate->GetComponent<FYCell>()) cellTemplate->AddComponent<FYCell>();
        view->cellPrefab(cellTemplate);
    }
    // The callbacks go in before UpdateData, so that the first contents and places already reach
    // them.
    view->OnCellContentUpdate(std::move(onContent));
    view->onFocusChanged = std::move(onFocus);
    view->OnCellPostionUpdate(std::move(onPosition));
    view->UpdateData(maxCount);
    if (view) view->FocusCell(startIndex, false);
}

void FancyScrollViewHelper::RefreshSrollView(Ref<FYScrollView> view, int maxCount, int startIndex) {
    if (!Usable(view, "RefreshSrollView")) return;
    view->UpdateData(maxCount);
    if (view) view->FocusCell(startIndex, false);
}

void FancyScrollViewHelper::FocusSrollView(Ref<FYScrollView> view, int index, bool bPlayAnim) {
    if (Usable(view, "FocusSrollView")) view->FocusCell(index, bPlayAnim);
}

int FancyScrollViewHelper::GetPreviewFocus(Ref<FYScrollView> view) {
    // Without a view or scroller the answer is 0, which cannot be told from item 0.
    if (!Usable(view, "GetPreviewFocus") || !view->Scroller()) return 0;
    return view->Scroller()->previewFocus();
}

bool FancyScrollViewHelper::IsFocusIndex(Ref<FYScrollView> view, int index) {
    return Usable(view, "IsFocusIndex") && index == view->FocusIndex;
}

void FancyScrollViewHelper::OnCellPostionUpdate_Normal(Ref<Transform> cell, Ref<FYScrollView> view, float t,
                                                       float interval) {
    if (!cell || !Usable(view, "OnCellPostionUpdate_Normal")) return;
    // The cell interval is the step in t between neighbours. With an interval of 300 and a cell
    // interval of 0.2, t = 0.7 gives 300 / 0.2 * 0.2 = 300, one place right of the centre.
    const float x = interval / view->cellInterval() * (t - 0.5f);
    // A view without a cell interval places nothing.
    if (std::isfinite(x)) cell->localPosition(Vector3(1, 0, 0) * x);
}

void FancyScrollViewHelper::OnCellPostionUpdate_PageTurn(Ref<Transform> cell, float t, Ref<CanvasGroup> group,
                                                         Ease ease) {
    if (!cell || !std::isfinite(t)) return;
    const float u = 1 - t;
    // a stays 0 until t falls to 0.25, then grows to 1 at t = 0. At t = 0.625 the angle is -7.5
    // with no slide; at t = 0.125 a is 0.5, so the angle is 12.5 and x is -250. Both angle
    // formulas give 0 at t = 0.25, so the page does not jump there.
    const float a = std::max(0.0f, u - 0.75f) * 4;
    const float angle = u < 0.75f ? -15 * (1 - std::min(0.75f, u) / 0.75f) : 25 * a;
    cell->localRotation(Quaternion::Euler(0, 0, angle));
    cell->localPosition(Vector3(-500 * a, 0, 0));
    if (group) group->alpha(EaseManager::Evaluate(ease, 1 - a));
}

void FancyScrollViewHelper::OnCellContentUpdate_SortSibing(Ref<Transform> cell, bool bAgainst) {
    if (!cell) return;
    Ref<FYCell> own = cell->sceneObject()->GetComponent<FYCell>();
    const std::vector<Shown> shown = ShownSiblings(cell);
    if (!own || shown.empty()) return;
    int lo = shown.front().index, hi = lo;
    for (auto& s : shown) lo = std::min(lo, s.index), hi = std::max(hi, s.index);
    const int index = own->Index();
    // Only a cell at either end moves, and the others keep their order. When a single item is
    // shown both lines run and the second decides.
    if (index == lo) bAgainst ? cell->SetAsFirstSibling() : cell->SetAsLastSibling();
    if (index == hi) bAgainst ? cell->SetAsLastSibling() : cell->SetAsFirstSibling();
}

void FancyScrollViewHelper::OnCellContentUpdate_CenterSibing(Ref<Transform> cell, Ref<FYScrollView> view,
                                                             int offset) {
    if (!cell || !Usable(view, "OnCellContentUpdate_CenterSibing")) return;
    Ref<FYCell> own = cell->sceneObject()->GetComponent<FYCell>();
    std::vector<Shown> shown = ShownSiblings(cell);
    if (!own || shown.empty()) return;
    int lo = shown.front().index, hi = lo;
    for (auto& s : shown) lo = std::min(lo, s.index), hi = std::max(hi, s.index);
    const int index = own->Index();
    // Cells between the ends leave here, so a refresh of the whole view does not sort again for
    // every cell.
    if (index != lo && index != hi) return;
    // Added as long long, so a large offset cannot overflow int.
    const long long centre = static_cast<long long>(offset) + GetPreviewFocus(view);
    // Distance from the centre counts first and the index settles equal distances, as long as
    // indices differ by less than 1000. Around centre 5, items 4, 5 and 6 weigh 1004, 5 and 1006.
    auto weight = [centre](int i) { return i + std::llabs(i - centre) * 1000; };
    std::sort(shown.begin(), shown.end(), [&](const Shown& a, const Shown& b) {
        const long long wa = weight(a.index), wb = weight(b.index);
        // std::sort may swap equal elements, so the earlier order settles equal weights.
        return wa != wb ? wa < wb : a.order < b.order;
    });
    // Each cell goes in front of those before it, which reverses the sorted order: 5, 4, 6 ends as
    // siblings 6, 4, 5, with 5 drawn last. The list is a copy, so moving siblings does not disturb
    // the loop.
    for (auto& s : shown)
        if (s.transform) s.transform->SetAsFirstSibling();
}

#include "engine/ui/cells/cell_scroll_view.h"

#include "engine/assets/template.h"
#include "engine/base/error.h"
#include "engine/base/log.h"
#include "engine/scene/scene_object.h"

#include <algorithm>
#include <cmath>

namespace Engine {

namespace {

// More cells than this at once means a cell interval too small to be meant.
constexpr double kMostCells = 1000;
// A layout asked for by a cell's own notice runs after the current one, this many times at most.
constexpr int kMostPasses = 4;

int WrapIndex(long long i, int n) {
    long long r = i % n;
    return static_cast<int>(r < 0 ? r + n : r);
}

std::size_t SlotOf(long long s, std::size_t n) {
    long long r = s % static_cast<long long>(n);
    return static_cast<std::size_t>(r < 0 ? r + static_cast<long long>(n) : r);
}

template <class F>
void Guarded(const char* what, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        Log::Error(std::string("CellScrollView: a cell's ") + what + " failed: " + DescribeException(e));
    }
}

} // namespace

// ---- ScrollCell ----

Ref<Object> ScrollCell::Context() const {
    return view_ ? view_->Context() : nullptr;
}

bool ScrollCell::IsVisible() const {
    Ref<SceneObject> o = sceneObject();
    return o && o->activeSelf();
}

// ---- CellScrollView ----

void CellScrollView::cellInterval(float interval) {
    if (!std::isfinite(interval)) return;
    interval_ = interval;
    if (initialized_) Layout(false);
}

void CellScrollView::loop(bool on) {
    if (loop_ == on) return;
    loop_ = on;
    LoopChanged();
    if (initialized_ && IsAlive()) Layout(true);
}

Ref<RectTransform> CellScrollView::viewport() const {
    if (viewport_) return viewport_;
    return Ref<RectTransform>(RawRect());
}

Transform* CellScrollView::Container() const {
    if (container_) return container_.Get();
    if (viewport_) return viewport_.Get();
    return transform().Get();
}

std::vector<Ref<ScrollCell>> CellScrollView::cells() const {
    std::vector<Ref<ScrollCell>> out;
    for (auto& c : pool_)
        if (c) out.push_back(c);
    return out;
}

void CellScrollView::OnCreate() {
    EnsureInitialized();
}

void CellScrollView::EnsureInitialized() {
    if (initialized_) return;
    initialized_ = true;
    Initialize();
}

void CellScrollView::Initialize() {
    // Cells copied along with a cloned view are this view's from the start.
    Transform* container = Container();
    if (!container) return;
    for (auto& child : container->Children()) {
        if (!child || (prefab_ && child->sceneObject() == prefab_)) continue;
        Ref<ScrollCell> cell = child->sceneObject()->GetComponent<ScrollCell>();
        if (!cell || cell->view_) continue;
        cell->view_ = Ref<CellScrollView>(this);
        cell->placed_ = false;
        pool_.push_back(cell);
        Guarded("start", [&] { cell->Initialize(); });
    }
}

void CellScrollView::UpdateContents(int count) {
    EnsureInitialized();
    count_ = std::max(0, count);
    unwrapped_ = position_;
    Layout(true);
}

void CellScrollView::Refresh() {
    EnsureInitialized();
    Layout(true);
}

void CellScrollView::UpdatePosition(float position) {
    EnsureInitialized();
    if (!std::isfinite(position)) return;
    double d = static_cast<double>(position) - position_;
    if (loop_ && count_ > 0) {
        // Across the seam the row goes on, so every cell keeps its item.
        const double n = count_;
        d = std::fmod(d, n);
        if (d > n / 2)
            d -= n;
        else if (d < -n / 2)
            d += n;
        unwrapped_ += d;
    } else {
        unwrapped_ = position;
    }
    position_ = position;
    Layout(false);
}

Ref<ScrollCell> CellScrollView::MakeCell() {
    auto warn = [this](const std::string& text) {
        if (!warned_) Log::Error("CellScrollView '" + sceneObject()->name() + "': " + text);
        warned_ = true;
        return Ref<ScrollCell>();
    };
    if (!prefab_) return warn("no cell template");
    Transform* container = Container();
    if (!container) return warn("no place for cells");
    Ref<SceneObject> o;
    try {
        o = Template::Clone(prefab_, Ref<Transform>(container));
    } catch (const std::exception& e) {
        return warn("the cell template cannot be cloned: " + DescribeException(e));
    }
    Ref<ScrollCell> cell = o ? o->GetComponent<ScrollCell>() : nullptr;
    if (!cell) {
        if (o) SceneObject::Destroy(o);
        return warn("the cell template has no cell component");
    }
    cell->view_ = Ref<CellScrollView>(this);
    pool_.push_back(cell);
    Guarded("start", [&] { cell->Initialize(); });
    return cell;
}

void CellScrollView::Layout(bool refresh) {
    if (laying_) {
        // A notice of a cell asked for another layout: it follows this one.
        again_ = true;
        againRefresh_ = againRefresh_ || refresh;
        return;
    }
    Ref<CellScrollView> keep(this);
    struct Shown {
        Ref<ScrollCell> cell;
        long long slot;
        float t;
        bool changed;
    };
    std::vector<Shown> shown;
    std::vector<long long> slots;
    std::vector<float> ts;
    laying_ = true;
    for (int pass = 0; pass < kMostPasses; ++pass) {
        const bool force = refresh || againRefresh_;
        again_ = againRefresh_ = false;
        refresh = false;
        std::erase_if(pool_, [](const Ref<ScrollCell>& c) { return !c || !c->sceneObject(); });

        // The row places in view, each with its t.
        slots.clear();
        ts.clear();
        const int n = count_;
        const double half = interval_ > 0 ? 0.5 / interval_ : 0;
        if (n > 0 && interval_ > 0 && half <= kMostCells / 2) {
            const auto lo = static_cast<long long>(std::floor(unwrapped_ - half)) - 1;
            const auto hi = static_cast<long long>(std::ceil(unwrapped_ + half)) + 1;
            for (long long s = lo; s <= hi; ++s) {
                const float t = 0.5f + static_cast<float>(static_cast<double>(s) - unwrapped_) * interval_;
                if (t < 0 || t > 1 || (!loop_ && (s < 0 || s >= n))) continue;
                slots.push_back(s);
                ts.push_back(t);
            }
        } else if (n > 0 && interval_ > 0 && !warned_) {
            warned_ = true;
            Log::Error("CellScrollView '" + sceneObject()->name() + "': cell interval " +
                       std::to_string(interval_) + " would need too many cells");
        }
        while (pool_.size() < slots.size())
            if (!MakeCell()) break;
        if (!IsAlive()) return;
        if (pool_.size() < slots.size()) {
            slots.resize(pool_.size());
            ts.resize(pool_.size());
        }

        // Hide the cells out of view, show the others with their items.
        const std::vector<Ref<ScrollCell>> pool = pool_;
        std::vector<int> assigned(pool.size(), -1);
        for (std::size_t k = 0; k < slots.size(); ++k)
            assigned[SlotOf(slots[k], pool.size())] = static_cast<int>(k);
        shown.assign(slots.size(), Shown{});
        for (std::size_t k = 0; k < pool.size(); ++k) {
            const Ref<ScrollCell>& cell = pool[k];
            Ref<SceneObject> o = cell->sceneObject();
            if (!o) continue;
            if (assigned[k] < 0) {
                cell->placed_ = false;
                if (o->activeSelf()) o->SetActive(false);
                if (!IsAlive()) return;
                continue;
            }
            const auto i = static_cast<std::size_t>(assigned[k]);
            const long long s = slots[i];
            const bool changed = force || !cell->placed_ || cell->slot_ != s;
            cell->slot_ = s;
            cell->index_ = loop_ ? WrapIndex(s, n) : static_cast<int>(s);
            cell->placed_ = true;
            shown[i] = Shown{cell, s, ts[i], changed};
            if (!o->activeSelf()) o->SetActive(true);
            if (!IsAlive()) return;
        }
        // Then the contents, then the places: a cell's notice sees all the others shown.
        for (auto& c : shown)
            if (c.cell && c.changed && c.cell->sceneObject() && c.cell->placed_) {
                Guarded("content update", [&] { c.cell->UpdateContent(c.cell->index_); });
                if (!IsAlive()) return;
            }
        for (auto& c : shown)
            if (c.cell && c.cell->sceneObject() && c.cell->placed_) {
                Guarded("position update", [&] { c.cell->UpdatePosition(c.t); });
                if (!IsAlive()) return;
            }
        if (!again_ && !againRefresh_) break;
    }
    laying_ = false;
}

} // namespace Engine

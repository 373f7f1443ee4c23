// The enabled components of one kind that a frame step runs (the pose solvers, camera brains,
// AR managers). Each component
// keeps its place in the list, so that joining and leaving cost the same whatever the count;
// leaving moves the last one into the gap. Main thread only; a component leaves when disabled.
#pragma once
#include "engine/base/log.h"

#include <utility>
#include <vector>

namespace Engine::Internal {

template <class T>
class LiveList {
public:
    /// Joins once; `place` is the component's own field, -1 while outside.
    void Add(T* component, int& place) {
        if (place >= 0) return;
        place = static_cast<int>(items_.size());
        items_.emplace_back(component, &place);
    }
    void Remove(int& place) {
        if (place < 0) return;
        items_[static_cast<std::size_t>(place)] = items_.back();
        *items_[static_cast<std::size_t>(place)].second = place;
        items_.pop_back();
        place = -1;
    }
    /// Runs step on each; one that throws is logged and the others still run. A step may make
    /// others join or leave.
    template <class Step>
    void RunEach(Step&& step) {
        for (std::size_t i = 0; i < items_.size(); ++i) {
            try {
                step(*items_[i].first);
            } catch (...) {
                Log::CurrentException();
            }
        }
    }

    bool empty() const noexcept { return items_.empty(); }
    std::size_t size() const noexcept { return items_.size(); }
    T* operator[](std::size_t i) const noexcept { return items_[i].first; }

private:
    std::vector<std::pair<T*, int*>> items_;
};

} // namespace Engine::Internal

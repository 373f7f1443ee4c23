// WalkList<T>: a list that callbacks may change while it is being walked.
//
// Entries removed during a walk are skipped at once and leave the storage when the outermost
// walk ends; entries added during a walk are kept but not visited by it. Clear() during a walk
// ends that walk. Every list of listeners, tasks or components that user code can change from
// inside a callback goes through this helper.
#pragma once
#include <cstddef>
#include <utility>
#include <vector>

namespace Engine {

template <class T>
class WalkList {
public:
    void Add(T value) {
        slots_.push_back(Slot{std::move(value), true});
        ++live_;
    }

    /// Removes the first live entry equal to value; false when there is none.
    bool Remove(const T& value) {
        for (auto& s : slots_) {
            if (s.live && s.value == value) {
                Kill(s);
                return true;
            }
        }
        return false;
    }
    /// Removes the last live entry equal to value (the order in which listeners are taken off).
    bool RemoveLast(const T& value) {
        for (auto it = slots_.rbegin(); it != slots_.rend(); ++it) {
            if (it->live && it->value == value) {
                Kill(*it);
                return true;
            }
        }
        return false;
    }
    template <class Pred>
    std::size_t RemoveIf(Pred pred) {
        std::size_t n = 0;
        for (auto& s : slots_) {
            if (s.live && pred(s.value)) {
                Kill(s);
                ++n;
            }
        }
        return n;
    }
    bool Contains(const T& value) const {
        for (auto& s : slots_)
            if (s.live && s.value == value) return true;
        return false;
    }

    void Clear() {
        if (walking_ > 0) {
            for (auto& s : slots_) s.live = false;
            dirty_ = true;
            ++generation_;
        } else {
            slots_.clear();
        }
        live_ = 0;
    }

    std::size_t Count() const noexcept { return live_; }
    bool Empty() const noexcept { return live_ == 0; }

    /// Calls f for every entry that was in the list when the walk began and is still in it.
    template <class F>
    void ForEach(F&& f) {
        Guard guard(*this);
        const std::size_t n = slots_.size();
        const unsigned generation = generation_;
        for (std::size_t i = 0; i < n && i < slots_.size(); ++i) {
            if (generation != generation_) break;
            if (!slots_[i].live) continue;
            T value = slots_[i].value; // a copy, so that the entry may leave while f runs
            f(value);
        }
    }

    /// The live entries, in order (a copy).
    std::vector<T> Snapshot() const {
        std::vector<T> out;
        out.reserve(live_);
        for (auto& s : slots_)
            if (s.live) out.push_back(s.value);
        return out;
    }

private:
    struct Slot {
        T value;
        bool live;
    };
    struct Guard {
        explicit Guard(WalkList& l)
            : list(l) {
            ++list.walking_;
        }
        ~Guard() {
            if (--list.walking_ == 0 && list.dirty_) list.Compact();
        }
        WalkList& list;
    };

    void Kill(Slot& s) {
        s.live = false;
        --live_;
        if (walking_ > 0) {
            dirty_ = true;
            s.value = T{};
        } else {
            Compact();
        }
    }
    void Compact() {
        std::erase_if(slots_, [](const Slot& s) { return !s.live; });
        dirty_ = false;
    }

    std::vector<Slot> slots_;
    std::size_t live_ = 0;
    int walking_ = 0;
    bool dirty_ = false;
    unsigned generation_ = 0;
};

} // namespace Engine

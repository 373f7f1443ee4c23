// SwapList<T>: a double buffer through which producer threads hand items to one consumer.
//
// Producers on any thread Add to the working list. Once per frame the consumer (the main
// thread) runs its cycle:
//
//     list.Swap();
//     for (auto& item : list.GetWaitingData()) Handle(item);   // no lock held here
//     list.ClearWaitingData();
//
// Items added meanwhile land in the other list and are seen after the next Swap, never twice.
// The lock is held only to exchange the two lists and to change the working one, so producers
// are never held up by the handling.
#pragma once
#include "core/containers/better_list.h"

#include <mutex>

namespace Util {

template <class T>
class SwapList {
public:
    SwapList() = default;
    SwapList(const SwapList&) = delete;
    SwapList& operator=(const SwapList&) = delete;

    /// Any thread.
    void Add(T t) {
        std::lock_guard lock(m_lock);
        m_workingList->Add(std::move(t));
    }

    /// Consumer only: the working list becomes the waiting one.
    void Swap() {
        std::lock_guard lock(m_lock);
        std::swap(m_workingList, m_waitingList);
    }

    /// Consumer only.
    void ClearWaitingData() {
        std::lock_guard lock(m_lock);
        m_waitingList->Clear();
    }

    /// Consumer only, between Swap and ClearWaitingData: the waiting items, read from the list's
    /// own storage (empty when there are none). Good until ClearWaitingData.
    std::span<T> GetWaitingData() { return m_waitingList->ToArray(); }

    /// The number of items in the working list at this moment: an estimate while producers run.
    int GetWorkingLength() {
        std::lock_guard lock(m_lock);
        return m_workingList->size;
    }

    /// Empties both lists. For set-up and tear-down, when no producer runs.
    void Clear() {
        std::lock_guard lock(m_lock);
        m_lists[0].Clear();
        m_lists[1].Clear();
    }

private:
    BetterList<T> m_lists[2];
    BetterList<T>* m_workingList = &m_lists[0];
    BetterList<T>* m_waitingList = &m_lists[1];
    std::mutex m_lock;
};

} // namespace Util

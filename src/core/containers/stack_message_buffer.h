// StackMessageBuffer<T>: a last-in, first-out stack of messages that several threads share.
#pragma once
#include <atomic>
#include <mutex>
#include <vector>

namespace Util {

template <class T>
class StackMessageBuffer {
public:
    /// Any thread.
    void Add(T t) {
        std::lock_guard lock(m_lock);
        m_stack.push_back(std::move(t));
        m_count.store(static_cast<int>(m_stack.size()), std::memory_order_relaxed);
    }

    /// Any thread: the most recently added item, removed; a default value when the stack is empty.
    T Get() {
        std::lock_guard lock(m_lock);
        if (m_stack.empty()) return T{};
        T t = std::move(m_stack.back());
        m_stack.pop_back();
        m_count.store(static_cast<int>(m_stack.size()), std::memory_order_relaxed);
        return t;
    }

    /// A snapshot of the number of items, taken without the lock.
    int Count() const noexcept { return m_count.load(std::memory_order_relaxed); }

private:
    std::vector<T> m_stack;
    std::mutex m_lock;
    std::atomic<int> m_count{0};
};

} // namespace Util

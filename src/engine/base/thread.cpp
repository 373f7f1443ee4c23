/*
 * Remembers which thread is the main one and carries work to it: Post appends under a lock, and
 * Drain takes the whole batch and runs it.
 */
#include "engine/base/thread.h"

#include "engine/base/log.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace Engine {

namespace {
std::thread::id g_main = std::this_thread::get_id();
std::mutex g_queueLock;
std::vector<std::function<void()>> g_queue;
std::vector<std::function<void()>> g_running;
} // namespace

bool IsMainThread() noexcept {
    return std::this_thread::get_id() == g_main;
}
void SetMainThread() noexcept {
    g_main = std::this_thread::get_id();
}

void MainQueue::Post(std::function<void()> work) {
    std::lock_guard lock(g_queueLock);
    g_queue.push_back(std::move(work));
}

void MainQueue::Drain() {
    {
        std::lock_guard lock(g_queueLock);
        if (g_queue.empty()) return;
        // Swapping lets the work run without the lock, so an item may call Post without deadlock;
        // its new work lands in g_queue.
        g_running.swap(g_queue);
    }
    for (auto& work : g_running) {
        try {
            work();
        } catch (const std::exception& e) {
            Log::Exception(e);
        }
    }
    g_running.clear();
}

} // namespace Engine

// ThreadPoolManager: the one maker of the framework's worker threads.
//
// It is no pool: every NewThread makes a new thread, and the manager remembers it so that the
// application root can stop them all at quit (OnReleaseAll). A worker is never killed: its
// entry function receives a stop token, checks it between pieces of work and returns when a stop
// is requested; OnReleaseAll asks every thread to stop first and then joins them all.
//
//     auto worker = ThreadPoolManager::Instance()->NewThread([state](std::stop_token stop) {
//         while (!stop.stop_requested() && state->MoreToUnzip()) state->UnzipOne();
//     });
//     worker->Priority(ThreadPriority::Highest);
//     worker->Start();
//
// The manager and the thread handles belong to the main thread; a worker gets plain values or
// state of its own, never a Ref made on the main thread.
#pragma once
#include "core/singleton/single_instance.h"

#include <atomic>
#include <functional>
#include <stop_token>
#include <thread>
#include <vector>

namespace Util::ThreadPool {

enum class ThreadPriority { Lowest = 0, BelowNormal = 1, Normal = 2, AboveNormal = 3, Highest = 4 };

/// One worker thread, made by ThreadPoolManager::NewThread and not started until Start. Dropping
/// the last handle to a started thread asks it to stop and waits for it.
class WorkerThread final : public Engine::Object {
public:
    /// The thread's work. An exception that escapes it is logged and ends the thread.
    using Entry = std::function<void(std::stop_token)>;

    explicit WorkerThread(Entry entry);
    ~WorkerThread() override;

    /// Applied when the thread starts, or at once when it runs. Raising a priority above normal
    /// may be refused by the system; the thread then runs at normal priority.
    void Priority(ThreadPriority priority);
    ThreadPriority Priority() const noexcept { return priority_.load(std::memory_order_relaxed); }

    /// Starts the thread; a second Start throws StateError.
    void Start();
    /// Started and not yet returned from its entry function.
    bool IsRunning() const noexcept;
    bool IsStarted() const noexcept { return started_; }

    /// Asks the entry function to return; does not wait.
    void RequestStop() noexcept;
    /// Waits until the thread has returned; nothing for a thread that never started.
    void Join();

private:
    void Run(std::stop_token stop);
    void ApplyPriority() noexcept;

    Entry entry_;
    std::atomic<ThreadPriority> priority_{ThreadPriority::Normal}; // read by the thread itself
    bool started_ = false;
    std::atomic<bool> finished_{false};
    std::atomic<int> nativeId_{0};
    std::jthread thread_;
};

class ThreadPoolManager final : public SingleInstance::SingleInstance<ThreadPoolManager> {
public:
    /// Makes a thread without starting it and remembers it; the caller sets its priority and
    /// starts it. Main thread only.
    Engine::Ref<WorkerThread> NewThread(WorkerThread::Entry entry);

    /// Asks every remembered thread to stop, then joins them in the order of making, and forgets
    /// them. A failure to join ends the call before the later threads and leaves the list as it is.
    void OnReleaseAll() override;

    /// The threads made so far, finished ones too, in the order of making.
    std::vector<Engine::Ref<WorkerThread>> threadList;

private:
    friend class SingleInstance::SingleInstance<ThreadPoolManager>;
    ThreadPoolManager() = default;
};

} // namespace Util::ThreadPool

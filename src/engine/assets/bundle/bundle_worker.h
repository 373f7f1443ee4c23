// The background thread of bundle loading (internal to this folder).
//
// A job is plain work on bytes: it never touches handles. Jobs run by priority (higher first),
// then in the order of queuing. A job can be claimed by the main thread before the worker takes
// it (a request asked for its result): it then runs on the main thread, once.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace Engine::BundleWork {

class Job {
public:
    virtual ~Job() = default;
    /// The work itself; runs once, on the worker or on the main thread.
    virtual void Run() = 0;

    /// True once Run has returned.
    bool Done() const noexcept { return state_.load(std::memory_order_acquire) == kDone; }
    /// Runs the job here when nobody has started it, else waits until it is done.
    void Finish();
    /// Runs the job when it is still waiting (the worker's side); false when it was claimed.
    bool TryRun();

    std::atomic<int> priority{0};

private:
    enum { kQueued, kRunning, kDone };
    void Complete();
    std::atomic<int> state_{kQueued};
    std::mutex m_;
    std::condition_variable cv_;
};

/// Queues a job for the worker thread, which starts on first use and ends at exit.
void Queue(const std::shared_ptr<Job>& job);
/// Waits until the worker has no job left (tests).
void WaitIdle();

} // namespace Engine::BundleWork

/*
 * Runs queued jobs one at a time on a single background thread, while a caller that needs a result
 * now can run its job itself. The atomic step out of kQueued in TryRun decides who gets the job,
 * so the worker and Finish can race for it and Run is still entered once. Whoever comes second
 * leaves it alone: the worker moves on, and Finish waits for kDone.
 */
#include "engine/assets/bundle/bundle_worker.h"

#include "engine/base/error.h"
#include "engine/base/log.h"

#include <thread>
#include <vector>

namespace Engine::BundleWork {

void Job::Complete() {
    {
        // Finish tests the state under this lock; without it the notification could fall between
        // that test and the wait, and be lost.
        std::lock_guard lock(m_);
        state_.store(kDone, std::memory_order_release);
    }
    cv_.notify_all();
}

bool Job::TryRun() {
    int expected = kQueued;
    if (!state_.compare_exchange_strong(expected, kRunning, std::memory_order_acq_rel)) return false;
    // A job that throws is logged and still completed, so that no one waits for it forever.
    try {
        Run();
    } catch (...) {
        Log::Error("bundle work failed: " + DescribeCurrentException());
    }
    Complete();
    return true;
}

void Job::Finish() {
    if (TryRun()) return;
    std::unique_lock lock(m_);
    cv_.wait(lock, [&] { return state_.load(std::memory_order_acquire) == kDone; });
}

namespace {

class Worker {
public:
    // The loop tests stop_ before it picks, so a running job is finished but those still queued
    // are not run.
    ~Worker() {
        {
            std::lock_guard lock(m_);
            stop_ = true;
        }
        cv_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

    void Queue(const std::shared_ptr<Job>& job) {
        {
            std::lock_guard lock(m_);
            jobs_.push_back({job, seq_++});
            // The thread starts with the first job; holding the lock keeps two callers from both
            // starting it.
            if (!thread_.joinable()) thread_ = std::thread([this] { Loop(); });
        }
        cv_.notify_all();
    }

    void WaitIdle() {
        std::unique_lock lock(m_);
        idle_.wait(lock, [&] { return jobs_.empty() && !busy_; });
    }

private:
    struct Item {
        std::shared_ptr<Job> job;
        std::uint64_t seq;
    };

    void Loop() {
        std::unique_lock lock(m_);
        for (;;) {
            cv_.wait(lock, [&] { return stop_ || !jobs_.empty(); });
            if (stop_) return;
            // The highest priority, the earliest of equals. Priorities may change while queued,
            // so the pick is a scan (the queue is short).
            std::size_t best = 0;
            for (std::size_t i = 1; i < jobs_.size(); ++i) {
                int pb = jobs_[best].job->priority.load(std::memory_order_relaxed);
                int pi = jobs_[i].job->priority.load(std::memory_order_relaxed);
                if (pi > pb || (pi == pb && jobs_[i].seq < jobs_[best].seq)) best = i;
            }
            std::shared_ptr<Job> job = std::move(jobs_[best].job);
            jobs_.erase(jobs_.begin() + static_cast<std::ptrdiff_t>(best));
            busy_ = true;
            // Running unlocked lets others queue meanwhile; busy_ keeps WaitIdle waiting although
            // the job has left the list.
            lock.unlock();
            job->TryRun();
            // Released before locking again, so a job whose last reference this is gets destroyed
            // outside the lock.
            job.reset();
            lock.lock();
            busy_ = false;
            if (jobs_.empty()) idle_.notify_all();
        }
    }

    std::mutex m_;
    std::condition_variable cv_;
    std::condition_variable idle_;
    std::vector<Item> jobs_;
    std::uint64_t seq_ = 0;
    bool stop_ = false;
    bool busy_ = false;
    std::thread thread_;
};

Worker& TheWorker() {
    static Worker worker;
    return worker;
}

} // namespace

void Queue(const std::shared_ptr<Job>& job) {
    TheWorker().Queue(job);
}

void WaitIdle() {
    TheWorker().WaitIdle();
}

} // namespace Engine::BundleWork

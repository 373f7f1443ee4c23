/*
 * Runs each entry function on a thread of its own and ends it by request, never by force. The
 * handle goes from made to started to finished: Run publishes the native id first and the finished
 * flag last, and the owner reads both through atomics. The manager's list holds a reference to
 * every thread it makes until OnReleaseAll, even when the caller drops its handle.
 */
#include "core/threads/thread_pool_manager.h"

#include "engine/base/error.h"
#include "engine/base/log.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Util::ThreadPool {

namespace {
// Lower niceness means a larger share of the processor, so the numbers run against the enum's
// order.
int NiceValue(ThreadPriority priority) {
    switch (priority) {
    case ThreadPriority::Lowest:
        return 10;
    case ThreadPriority::BelowNormal:
        return 5;
    case ThreadPriority::Normal:
        return 0;
    case ThreadPriority::AboveNormal:
        return -5;
    case ThreadPriority::Highest:
        return -10;
    }
    return 0;
}
} // namespace

WorkerThread::WorkerThread(Entry entry)
    : entry_(std::move(entry)) {}

WorkerThread::~WorkerThread() {
    // The request must precede the join, or an entry that loops until its token is set would never
    // return.
    RequestStop();
    if (thread_.joinable()) thread_.join();
}

void WorkerThread::Priority(ThreadPriority priority) {
    priority_.store(priority, std::memory_order_relaxed);
    if (IsRunning()) ApplyPriority();
}

void WorkerThread::Start() {
    // started_ is never cleared, so a finished thread cannot be started again either.
    if (started_) throw Engine::StateError("the thread has already been started");
    started_ = true;
    thread_ = std::jthread([this](std::stop_token stop) { Run(std::move(stop)); });
}

bool WorkerThread::IsRunning() const noexcept {
    return started_ && !finished_.load(std::memory_order_acquire);
}

void WorkerThread::RequestStop() noexcept {
    if (thread_.joinable()) thread_.request_stop();
}

void WorkerThread::Join() {
    if (thread_.joinable()) thread_.join();
}

void WorkerThread::Run(std::stop_token stop) {
    // setpriority needs the kernel's thread id, which the thread has to ask for itself.
    nativeId_.store(static_cast<int>(::syscall(SYS_gettid)), std::memory_order_release);
    ApplyPriority();
    // An exception that left the thread's function would end the whole process through
    // std::terminate.
    try {
        if (entry_) entry_(std::move(stop));
    } catch (...) {
        Engine::Log::CurrentException();
    }
    finished_.store(true, std::memory_order_release);
}

void WorkerThread::ApplyPriority() noexcept {
    int id = nativeId_.load(std::memory_order_acquire);
    // 0 means that Run has not stored the id yet; Run calls this itself right after storing it.
    if (id == 0) return;
    // Per-thread niceness; raising it needs a privilege that apps normally lack, so failure is fine.
    (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(id), NiceValue(Priority()));
}

Engine::Ref<WorkerThread> ThreadPoolManager::NewThread(WorkerThread::Entry entry) {
    auto thread = Engine::MakeRef<WorkerThread>(std::move(entry));
    threadList.push_back(thread);
    return thread;
}

void ThreadPoolManager::OnReleaseAll() {
    // With all requests out before the first join, the threads wind down side by side and not one
    // after another.
    for (auto& thread : threadList) thread->RequestStop();
    for (auto& thread : threadList) thread->Join();
    threadList.clear();
}

} // namespace Util::ThreadPool

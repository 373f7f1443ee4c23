/*
 * Exercises the code that threads share: the pool that owns stoppable workers, the list that
 * passes items from producers to one consumer, and the log store that workers fill while the main
 * thread reads it. Each test starts real threads and takes its final counts after they are joined
 * or after all items have arrived. Exact numbers can therefore be expected although the
 * interleaving differs from run to run.
 */
#include "core/containers/swap_list.h"
#include "core/log/debug_helper.h"
#include "core/log/debug_manager.h"
#include "core/threads/thread_pool_manager.h"
#include "engine/base/error.h"
#include "engine/scene/scene_fixture.h"
#include "engine/scene/scene_object.h"

#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <set>

using Util::ThreadPool::ThreadPoolManager;
using Util::ThreadPool::ThreadPriority;

namespace {
// A worker that waits until it is asked to stop, as a download body reader waits for data.
void WaitForStop(std::stop_token stop, std::atomic<int>* stopped) {
    std::mutex m;
    std::condition_variable_any cv;
    std::unique_lock lock(m);
    // The predicate stays false, so a spurious wake-up goes back to waiting and a stop request is
    // the one way out. The mutex and the condition are local, so no other thread could notify
    // them.
    cv.wait(lock, stop, [] { return false; });
    stopped->fetch_add(1);
}
} // namespace

TEST(ThreadPoolManager, ThreadsStartWhenToldAndAreAllStoppedAndJoined) {
    Engine::Log::SetTerminal(false);
    auto pool = ThreadPoolManager::Instance();
    // Both flags are written on worker threads and captured by reference, so they are atomic and
    // must outlive the workers; OnReleaseAll below ends those before the test returns.
    std::atomic<int> stopped{0};
    std::atomic<bool> ran{false};
    auto idle = pool->NewThread([&](std::stop_token) { ran = true; });
    EXPECT_FALSE(idle->IsStarted());
    std::vector<Engine::Ref<Util::ThreadPool::WorkerThread>> waiting;
    for (int i = 0; i < 4; ++i) {
        auto t = pool->NewThread([&](std::stop_token stop) { WaitForStop(stop, &stopped); });
        t->Priority(i % 2 ? ThreadPriority::Highest : ThreadPriority::Lowest);
        t->Start();
        waiting.push_back(t);
    }
    auto failing = pool->NewThread([](std::stop_token) { throw Engine::StateError("worker failed"); });
    failing->Start();
    // Starting twice is an error whether or not the body has already thrown by now.
    EXPECT_THROW(failing->Start(), Engine::StateError);
    // One idle, four waiting and one failing thread: the list holds threads from their creation,
    // including those that never start or have already failed.
    EXPECT_EQ(pool->threadList.size(), 6u);

    pool->OnReleaseAll();
    // A full count of 4 needs the release to wait for the workers; merely asking them to stop
    // could leave some not yet counted.
    EXPECT_EQ(stopped.load(), 4);
    EXPECT_FALSE(ran.load()) << "a thread that was never started does not run";
    for (auto& t : waiting) EXPECT_FALSE(t->IsRunning());
    EXPECT_TRUE(pool->threadList.empty());
    EXPECT_EQ(ThreadPoolManager::Instance(), pool) << "stopping the threads keeps the service";
    Engine::Log::SetTerminal(true);
}

TEST(SwapList, ProducersOnManyThreadsHandEveryItemOverOnce) {
    Util::SwapList<int> list;
    constexpr int producers = 4, each = 5000;
    std::vector<std::jthread> threads;
    for (int p = 0; p < producers; ++p)
        threads.emplace_back([&list, p] {
            // Gives each producer its own range, so no value occurs twice: producer 2 adds 10000
            // to 14999.
            for (int i = 0; i < each; ++i) list.Add(p * each + i);
        });
    std::vector<int> seen;
    while (seen.size() < static_cast<std::size_t>(producers * each)) {
        // The order matters: Swap brings the added items to the waiting side, they are copied out,
        // and just then is that side cleared for the next round. Producers keep adding meanwhile.
        list.Swap();
        for (int v : list.GetWaitingData()) seen.push_back(v);
        list.ClearWaitingData();
        (void)list.GetWorkingLength();
    }
    // The loop has shown that enough items arrived; a set as large as the vector shows that none
    // came twice.
    std::set<int> unique(seen.begin(), seen.end());
    EXPECT_EQ(unique.size(), seen.size());
}

class WorkerLogTest : public SceneTest {};

TEST_F(WorkerLogTest, WorkersLogIntoTheStoreWhileTheMainThreadReadsIt) {
    using namespace Util::DebugTools;
    auto manager = Engine::SceneObject::Create("DebugLogCanvas")->AddComponent<DebugManager>();
    manager->OnAwake();
    std::atomic<bool> done{false};
    std::vector<std::jthread> workers;
    for (int w = 0; w < 3; ++w)
        workers.emplace_back([w] {
            // The three workers write 900 lines to the shared channel and 300 to each of the
            // channels 10, 11 and 12. Both amounts exceed the 200 lines expected at the end, so
            // the cap is tested as well.
            for (int i = 0; i < 300; ++i) {
                DebugHelper::LogInfo("worker line", DebugTypeEnum::DownLoadLog);
                DebugManager::AddData(static_cast<DebugTypeEnum>(10 + w), "own channel");
            }
        });
    std::size_t reads = 0; // reads made while the workers may still write
    // The reader itself sets done, once the shared channel is full; the workers never look at it
    // and simply run to their end.
    while (!done) {
        (void)DebugManager::GetData(DebugTypeEnum::DownLoadLog)->Lines().size();
        ++reads;
        done = DebugManager::GetData(DebugTypeEnum::DownLoadLog)->Count() == DebugData::kMaxLines;
    }
    // Destroying a jthread joins it, so after this line no worker writes any more and the counts
    // below are final.
    workers.clear();
    Engine::Log::DeliverQueued();
    EXPECT_EQ(DebugManager::GetData(DebugTypeEnum::DownLoadLog)->Count(), 200);
    for (int w = 0; w < 3; ++w)
        EXPECT_EQ(DebugManager::GetData(static_cast<DebugTypeEnum>(10 + w))->Count(), 200);
    EXPECT_GT(reads, 0u);
}

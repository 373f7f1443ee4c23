// An idle frame of the core services allocates nothing. Every allocation of this program is
// counted, so it holds this one case only.
#include "core/async/async_operation_manager.h"
#include "core/time/time_task_manager.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/time.h"
#include "support/allocation_counter.h"

#include <cstdlib>
#include <gtest/gtest.h>

TEST(IdleFrame, TimerTickAndPollAllocateNothing) {
    Engine::Log::SetTerminal(false);
    Engine::Time::UseSteppedClock(0.1f);
    Engine::SceneManager::CreateScene("Idle");
    auto timers = Util::TimeTaskManager::Instance();
    auto operations = Util::AsyncOperationManager::Instance();
    Engine::FrameLoop::Step();

    long before = Testing::Allocations();
    for (int i = 0; i < 10; ++i) {
        timers->Update();
        operations->Update();
    }
    EXPECT_EQ(Testing::Allocations() - before, 0) << "with nothing to do";

    // Steady work that is not yet due costs nothing either once the lists have their storage.
    bool done = false;
    int ticks = 0;
    before = Testing::Allocations();
    timers->AddTask([] {}, 100.0f);
    ASSERT_GT(Testing::Allocations() - before, 0) << "the counter sees allocations";
    timers->AddTask([&] { ++ticks; }, 0, 0.05f);
    auto op = Engine::MakeRef<Util::BaseAsyncOperation>([&done] { return done; }, [] {});
    timers->Update();
    operations->Update();
    before = Testing::Allocations();
    for (int i = 0; i < 10; ++i) {
        timers->Update();
        operations->Update();
    }
    EXPECT_EQ(Testing::Allocations() - before, 0) << "with tasks and operations that are waiting";
    EXPECT_EQ(ticks, 11);
    Engine::FrameLoop::Shutdown();
}

/*
 * Drives the timer service frame by frame with chosen frame lengths, and a scene component that
 * makes delayed calls. The fixture's Tick sets the clock, steps the engine and then updates the
 * service, so a test knows exactly how much time each task gains. The service is a singleton
 * shared by the tests, which is why it is emptied and started around each one. Together the tests
 * fix the order within a frame: callbacks run first, while finished or removed tasks leave the
 * list at the next tick.
 */
#include "core/time/late_call_helper.h"
#include "core/time/time_task_manager.h"
#include "engine/base/error.h"
#include "engine/scene/scene_fixture.h"
#include "engine/scene/scene_object.h"

#include <gtest/gtest.h>

using Util::TimeTask;
using Util::TimeTaskManager;

namespace {

class TimerTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        // Some frames here last 5 s; the limit must lie above that, or the delta would be cut
        // short and tasks would gain too little time.
        Engine::Time::maximumDeltaTime(10);
        manager()->Clear();
        manager()->Start();
    }
    void TearDown() override {
        // Tasks left over hold callbacks that refer to locals of the finished test body, so they
        // must go before anything updates the service again.
        manager()->Clear();
        SceneTest::TearDown();
    }
    static Engine::Ref<TimeTaskManager> manager() { return TimeTaskManager::Instance(); }
    // One frame of the given length, then the timer service's tick (as the root does it).
    static void Tick(float seconds) {
        // The length has to be set before the step, and the service updated after it, so that
        // Update sees the delta of this very frame.
        Engine::Time::UseSteppedClock(seconds);
        Engine::FrameLoop::Step();
        manager()->Update();
    }
    // Static because the sink below captures nothing and lives on between tests; Listen empties it
    // before use.
    static std::vector<std::string> lines;
    static void Listen() {
        lines.clear();
        Engine::Log::Notice().Add(Sink());
    }
    static void Unlisten() { Engine::Log::Notice().Remove(Sink()); }
    // Hands out one and the same callback object, so that Unlisten removes exactly what Listen
    // added.
    static Engine::Callback<void(const std::string&, const std::string&, Engine::LogLevel)>& Sink() {
        static Engine::Callback<void(const std::string&, const std::string&, Engine::LogLevel)> sink =
            [](const std::string& text, const std::string&, Engine::LogLevel) { lines.push_back(text); };
        return sink;
    }
};
std::vector<std::string> TimerTest::lines;

} // namespace

TEST_F(TimerTest, OneShotFiresAtItsFourthTickAndLeavesAtTheNext) {
    int calls = 0;
    auto task = manager()->AddTask([&] { ++calls; }, 2.0f);
    std::vector<int> callsPerTick;
    std::vector<std::size_t> listed;
    // Four ticks of 0.5 s make up the 2 s. The task fires at the fourth but is still listed after
    // it, and the fifth takes it off the list without a second call.
    for (int i = 0; i < 5; ++i) {
        Tick(0.5f);
        callsPerTick.push_back(calls);
        listed.push_back(manager()->Tasks().size());
    }
    EXPECT_EQ(callsPerTick, (std::vector<int>{0, 0, 0, 1, 1}));
    EXPECT_EQ(listed, (std::vector<std::size_t>{1, 1, 1, 1, 0}));
    EXPECT_FLOAT_EQ(task->GetPassTime(), 2.0f) << "a handle keeps its times after the task ended";
}

TEST_F(TimerTest, RepeatingTicksAtMostOnceAFrameAndCarriesTheRest) {
    int ticks = 0;
    auto task = manager()->AddTask([&] { ++ticks; }, 0, 1.0f);
    // The frame covers two and a half intervals but gives one call, and 1.5 s remain. The next
    // frame adds 0.2, which makes 1.7 and is enough for the second call although the frame itself
    // is short.
    Tick(2.5f);
    EXPECT_EQ(ticks, 1);
    EXPECT_FLOAT_EQ(task->m_updateCount, 1.5f);
    Tick(0.2f);
    EXPECT_EQ(ticks, 2);
    for (int i = 0; i < 20; ++i) Tick(1.0f);
    EXPECT_EQ(ticks, 22) << "a task without target time runs for ever";
    EXPECT_EQ(manager()->Tasks().size(), 1u);
}

TEST_F(TimerTest, LastTickComesBeforeTheEndActionInTheSameFrame) {
    std::vector<std::string> journal;
    // Writing the frame number into the journal shows that the last tick and the end action share
    // frame 3, and in which order they come.
    manager()->AddTask([&] { journal.push_back("tick " + std::to_string(Engine::Time::frameCount())); }, 3.0f,
                       1.0f,
                       [&] { journal.push_back("over " + std::to_string(Engine::Time::frameCount())); });
    for (int i = 0; i < 5; ++i) Tick(1.0f);
    EXPECT_EQ(journal, (std::vector<std::string>{"tick 1", "tick 2", "tick 3", "over 3"}));
}

TEST_F(TimerTest, FailingActionsAreLoggedAndTheTaskCarriesOn) {
    Listen();
    int after = 0;
    // Ticks at 1 s and 2 s and ends at 2 s, so its actions fail three times: two tick errors and
    // one end error. The third frame takes it off the list.
    manager()->AddTask([] { throw Engine::StateError("tick broke"); }, 2.0f, 1.0f,
                       [] { throw Engine::StateError("over broke"); });
    manager()->AddTask([&] { ++after; }, 0, 1.0f);
    Tick(1.0f);
    Tick(1.0f);
    Tick(1.0f);
    Unlisten();
    EXPECT_EQ(after, 3) << "the other task kept ticking";
    EXPECT_EQ(manager()->Tasks().size(), 1u) << "the failing task was still removed";
    int tickErrors = 0, overErrors = 0;
    for (auto& line : lines) {
        // Other notices may arrive while listening, so just the service's own error lines are
        // counted.
        if (!line.starts_with("RunningLog time = ")) continue;
        if (line.find("m_fun run error, eventName is ") != std::string::npos &&
            line.find("ex is InvalidOperationException: tick broke") != std::string::npos)
            ++tickErrors;
        if (line.find("m_over run error, eventName is ") != std::string::npos) ++overErrors;
    }
    EXPECT_EQ(tickErrors, 2);
    EXPECT_EQ(overErrors, 1);
}

TEST_F(TimerTest, ChangesDuringATickWaitForTheNextOne) {
    std::vector<std::string> journal;
    Engine::Ref<TimeTask> second;
    manager()->AddTask(
        [&] {
            journal.push_back("first");
            // The journal reads as follows. In the first frame the new task is added but not yet
            // run. In the second, "first" asks for its removal, yet it still ticks once after
            // that. In the third it is gone, and asking again changes nothing.
            if (second.IsNull())
                second = manager()->AddTask([&] { journal.push_back("second"); }, 0, 0.1f);
            else
                manager()->RemoveTask(second);
        },
        0, 0.1f);
    Tick(0.1f); // adds the second
    Tick(0.1f); // the second ticks for the first time; the first asks to remove it
    Tick(0.1f); // the second is gone
    EXPECT_EQ(journal, (std::vector<std::string>{"first", "first", "second", "first"}));
}

TEST_F(TimerTest, ArgTasksReceiveThemselvesAndPausedTasksGainNoTime) {
    Engine::Ref<TimeTask> received;
    auto task = manager()->AddArgTask([&](Engine::Ref<TimeTask> t) { received = t; }, 1.0f);
    Tick(0.5f);
    // Pausing one task keeps its 0.5 s through the 5 s frame. Stopping the whole service then does
    // the same for a working task, so the final 0.5 s completes exactly 1 s and the share done
    // reads 1.
    task->Stop();
    Tick(5.0f);
    EXPECT_FLOAT_EQ(task->GetPassTime(), 0.5f);
    EXPECT_FLOAT_EQ(task->GetRemainingTime(), 0.5f);
    task->Work();
    manager()->Stop();
    Tick(5.0f);
    EXPECT_TRUE(received.IsNull()) << "a stopped service freezes every task";
    manager()->Start();
    Tick(0.5f);
    EXPECT_EQ(received, task);
    EXPECT_FLOAT_EQ(task->GetToGetherPer(), 1.0f);
}

TEST_F(TimerTest, ClearFromACallbackEndsThatFramesWalk) {
    int later = 0, clearing = 0;
    manager()->AddTask(
        [&] {
            ++clearing;
            // Both tasks are due in this frame, but the list is emptied while it is being walked.
            // The walk has to end here, so the second task is not called, neither now nor in the
            // next frame.
            manager()->Clear();
        },
        0, 0.1f);
    manager()->AddTask([&] { ++later; }, 0, 0.1f);
    Tick(0.1f);
    Tick(0.1f);
    EXPECT_EQ(clearing, 1);
    EXPECT_EQ(later, 0);
    EXPECT_TRUE(manager()->Tasks().empty());
}

TEST_F(TimerTest, TenThousandTimersEndInOneFrame) {
    constexpr int n = 10000;
    int ended = 0, removedTicks = 0;
    std::vector<Engine::Ref<TimeTask>> removed;
    for (int i = 0; i < n; ++i) manager()->AddTask([&] { ++ended; }, 1.0f);
    for (int i = 0; i < n; ++i) removed.push_back(manager()->AddTask([&] { ++removedTicks; }, 0, 0.5f));
    // Brings the repeating tasks to their one tick, while the one-shots stand at half their time.
    Tick(0.5f);
    EXPECT_EQ(manager()->Tasks().size(), 2u * n);
    // The removals are requested between two ticks, so the next tick drops these tasks without
    // running them, and in the same pass fires the 10000 one-shots.
    for (auto& task : removed) manager()->RemoveTask(task); // all leave at the next tick
    Tick(0.5f);
    EXPECT_EQ(ended, n);
    EXPECT_EQ(removedTicks, n) << "removed tasks were ticked once, before their removal";
    EXPECT_EQ(manager()->Tasks().size(), static_cast<std::size_t>(n))
        << "the ended ones leave at the next tick";
    Tick(0.5f);
    EXPECT_TRUE(manager()->Tasks().empty());
}

TEST_F(TimerTest, ReleaseDropsEveryTaskAndTheNextAccessMakesANewService) {
    int calls = 0;
    // Holding the old service keeps it alive, so the new one cannot get the same address and the
    // comparison below means something.
    auto keep = manager();
    manager()->AddTask([&] { ++calls; }, 0.1f);
    keep->Release(); // only done deliberately: the application reset leaves the timers alone
    EXPECT_NE(manager(), keep);
    Tick(0.1f);
    EXPECT_EQ(calls, 0);
}

class LateCallTest : public SceneTest {};

TEST_F(LateCallTest, CallsAfterTheDelayOrOnTheNextFrameAndStopsWithTheHelper) {
    auto object = Engine::SceneObject::Create("late");
    auto helper = object->AddComponent<Util::LateCallHelper>();
    std::vector<std::string> journal;
    auto note = [&](std::string what) {
        // The text is copied into the callback because the parameter ends with this call; the
        // journal is captured by reference and outlives the callbacks.
        return Engine::Callback<void()>([&journal, what] { journal.push_back(what); });
    };
    helper->LateCall(note("next"), 0);
    helper->LateCall(note("delayed"), 0.25f);
    auto stopped = helper->LateCall(note("stopped"), 0.1f);
    helper->StopTask(stopped);
    // A null handle is accepted and does nothing.
    helper->StopTask(nullptr);
    EXPECT_TRUE(journal.empty());
    // A delay of 0 does not call at once but on the next frame, which is why the journal is still
    // empty before this step.
    Frames(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"next"}));
    Frames(3);
    EXPECT_EQ(journal, (std::vector<std::string>{"next", "delayed"}));

    helper->LateCall(note("dropped"), 0.1f);
    helper->enabled(false);
    helper->enabled(true);
    Frames(3);
    EXPECT_EQ(journal.size(), 2u) << "disabling the helper drops its pending calls";

    object->SetActive(false);
    // On an inactive object no call is scheduled, and the caller gets a null handle.
    EXPECT_TRUE(helper->LateCall(note("inactive"), 0).IsNull());
}

/*
 * Runs small coroutines as sequences on a host component and checks when their bodies advance,
 * wait, end and are cleaned up. The coroutines report through pointers to the test's locals: step
 * counts, a log, and a count of live trackers that falls to zero once the coroutine's frame is
 * destroyed. The first part runs inside StartSequence, and Frames drives the rest in steps of 0.1
 * s.
 */
#include "scene_fixture.h"

#include "engine/base/error.h"
#include "engine/scene/sequence.h"

using namespace Engine;

namespace {
struct Host : Component {};

// A local whose destructor proves that the sequence's frame was cleaned up.
struct Tracker {
    explicit Tracker(int* alive)
        : alive(alive) {
        ++*alive;
    }
    ~Tracker() { --*alive; }
    int* alive;
};

// Never ends by itself, so a fallen alive count can only come from a stop. The pointers must
// outlive the run.
Sequence Counter(int* steps, int* alive) {
    Tracker t(alive);
    for (;;) {
        ++*steps;
        co_await NextFrame();
    }
}

Sequence Inner(std::vector<std::string>* log) {
    log->push_back("inner start");
    co_await Seconds(0.25f);
    log->push_back("inner end");
}

Sequence Outer(std::vector<std::string>* log) {
    log->push_back("outer start");
    co_await Inner(log);
    log->push_back("outer after inner");
    co_await EndOfFrame();
    log->push_back("outer end");
}

Sequence Failing(int* reached) {
    co_await NextFrame();
    throw StateError("failed on purpose");
    ++*reached;
}

// The host is taken by value: the coroutine frame keeps its own Ref across the wait.
Sequence StopsItself(Ref<Component> host, int* steps) {
    ++*steps;
    host->StopAllSequences();
    ++*steps; // runs on: the stop takes effect at the next wait
    co_await NextFrame();
    ++*steps;
}
} // namespace

TEST_F(SceneTest, FirstStepRunsInsideStartAndDeactivationCleansUp) {
    auto o = SceneObject::Create("A");
    auto host = o->AddComponent<Host>();
    int steps = 0, alive = 0;
    auto run = host->StartSequence(Counter(&steps, &alive));
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(alive, 1);
    // One step came from the start and three from the frames, which makes 4.
    Frames(3);
    EXPECT_EQ(steps, 4);
    o->SetActive(false);
    EXPECT_TRUE(run->IsDone());
    EXPECT_EQ(alive, 0);
    Frames(2);
    EXPECT_EQ(steps, 4);
    EXPECT_THROW(host->StartSequence(Counter(&steps, &alive)), StateError);
    // The refused start leaves no tracker behind either.
    EXPECT_EQ(alive, 0);
}

TEST_F(SceneTest, NestedSequencesWaitInOrder) {
    auto host = SceneObject::Create("A")->AddComponent<Host>();
    std::vector<std::string> log;
    auto run = host->StartSequence(Outer(&log));
    EXPECT_EQ(log, (std::vector<std::string>{"outer start", "inner start"}));
    Frames(2); // 0.2 s
    EXPECT_EQ(log.size(), 2u);
    Frames(1); // 0.3 s: inner ends, outer goes on to the end of this frame
    EXPECT_EQ(log, (std::vector<std::string>{"outer start", "inner start", "inner end", "outer after inner",
                                             "outer end"}));
    EXPECT_TRUE(run->IsDone());
}

TEST_F(SceneTest, StopByHandleFromInsideAndOnFailure) {
    auto o = SceneObject::Create("A");
    auto host = o->AddComponent<Host>();
    int steps = 0, alive = 0;
    auto run = host->StartSequence(Counter(&steps, &alive));
    host->StopSequence(run);
    EXPECT_TRUE(run->IsDone());
    EXPECT_EQ(alive, 0);

    int selfSteps = 0;
    auto self = host->StartSequence(StopsItself(host, &selfSteps));
    EXPECT_EQ(selfSteps, 2);
    EXPECT_TRUE(self->IsDone());
    Frames(2);
    EXPECT_EQ(selfSteps, 2);

    int reached = 0;
    // The throw comes when the first wait resumes. It must end the run without escaping from
    // Frames, or this test would fail here.
    auto failing = host->StartSequence(Failing(&reached));
    Frames(2);
    EXPECT_TRUE(failing->IsDone());
    EXPECT_EQ(reached, 0);
    // Covers all three endings above: by handle, from inside and by exception.
    EXPECT_EQ(SequenceRun::RunningCount(), 0u);
}

TEST_F(SceneTest, DestroyingTheOwnerEndsItsSequences) {
    auto o = SceneObject::Create("A");
    auto host = o->AddComponent<Host>();
    int steps = 0, alive = 0;
    host->StartSequence(Counter(&steps, &alive));
    SceneObject::Destroy(o);
    // Destroy takes effect at the end of the frame, so one must pass before the count is read.
    Frames(1);
    EXPECT_EQ(alive, 0);
}

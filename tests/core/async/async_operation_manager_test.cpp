/*
 * Polls operations by hand through manager()->Update() and checks which conditions and finishes
 * ran. Op() builds operations that write "name?" when checked and "name!" when finished, so one
 * journal shows the order across several of them. Building an operation with functions, or giving
 * it some through SetFunc, is enough to queue it. The manager is reached through Instance() and
 * shared by the tests, so the fixture empties it before and after each one.
 */
#include "core/async/async_operation_manager.h"
#include "engine/base/error.h"

#include <gtest/gtest.h>

using Engine::MakeRef;
using Engine::Ref;
using Util::AsyncOperationManager;
using Util::BaseAsyncOperation;

namespace {

class AsyncTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Log::SetTerminal(false);
        manager()->OnReleaseAll();
    }
    void TearDown() override {
        // Operations left waiting hold pointers to locals of the test body, which are gone by now,
        // so they must be dropped before another poll could call them.
        manager()->OnReleaseAll();
        Engine::Log::SetTerminal(true);
    }
    static Ref<AsyncOperationManager> manager() { return AsyncOperationManager::Instance(); }
    std::vector<std::string> journal;

    // An operation that notes its checks and finishes in the journal.
    Ref<BaseAsyncOperation> Op(std::string name, bool* ready = nullptr, std::function<void()> onFinish = {}) {
        return MakeRef<BaseAsyncOperation>(
            [this, name, ready] {
                journal.push_back(name + "?");
                return ready ? *ready : true;
            },
            [this, name, onFinish] {
                // The mark is written before onFinish runs, so a finish that throws still shows up
                // as "a!".
                journal.push_back(name + "!");
                if (onFinish) onFinish();
            });
    }
};

} // namespace

TEST_F(AsyncTest, AnOperationIsFirstCheckedAtThePollAfterItWasAdded) {
    bool ready = false;
    auto a = Op("a", &ready);
    EXPECT_TRUE(journal.empty());
    manager()->Update();
    ready = true;
    manager()->Update();
    manager()->Update();
    EXPECT_EQ(journal, (std::vector<std::string>{"a?", "a?", "a!"})) << "never checked again once finished";
    EXPECT_EQ(manager()->Count(), 0u);
}

TEST_F(AsyncTest, RemovalsBeforeAndDuringThePoll) {
    auto waiting = Op("w");
    waiting->Release(); // still waiting to be added: never checked
    bool bReady = false;
    // Declared ahead of a, whose finish captures it by reference, but filled in only after a, so a
    // is polled first and releases b in the middle of that poll.
    Ref<BaseAsyncOperation> b;
    auto a = Op("a", nullptr, [&] { b->Release(); });
    b = Op("b", &bReady);
    auto self = MakeRef<BaseAsyncOperation>();
    // A null check counts as ready: self finishes in its first poll without a "?" entry.
    self->SetFunc(nullptr, [&] {
        journal.push_back("self!");
        self->Release(); // dropped as finished anyway
    });
    manager()->Update();
    EXPECT_EQ(journal, (std::vector<std::string>{"a?", "a!", "b?", "self!"}))
        << "b is still checked in that poll";
    EXPECT_EQ(manager()->Count(), 0u) << "b left at the end of the poll";
    manager()->Update();
    EXPECT_EQ(journal.size(), 4u);
}

TEST_F(AsyncTest, SetFuncTwiceFinishesTwice) {
    int finished = 0;
    auto op = MakeRef<BaseAsyncOperation>();
    op->SetFunc(nullptr, [&] { ++finished; });
    // Each SetFunc queues the operation again, so a single poll finishes it twice. Both functions
    // raise the same counter, so the result does not tell which of them ran.
    op->SetFunc(nullptr, [&] { ++finished; });
    manager()->Update();
    EXPECT_EQ(finished, 2);
}

TEST_F(AsyncTest, AThrowingFinishReachesTheCallerAndIsDroppedAllTheSame) {
    bool cReady = false;
    auto a = Op("a", nullptr, [] { throw Engine::StateError("finish broke"); });
    auto b = Op("b");
    auto c = Op("c", &cReady, [] {});
    EXPECT_THROW(manager()->Update(), Engine::StateError);
    manager()->Update(); // the rest is polled in the next frame
    EXPECT_EQ(journal, (std::vector<std::string>{"a?", "a!", "b?", "b!", "c?"}));
    journal.clear();

    auto d = Op("d", nullptr, [&] {
        c->Release(); // asked for during the broken poll
        throw Engine::StateError("finish broke");
    });
    EXPECT_THROW(manager()->Update(), Engine::StateError); // c is checked before d's turn
    cReady = true;
    manager()->Update();
    EXPECT_EQ(journal, (std::vector<std::string>{"c?", "d?", "d!"}))
        << "a removal asked for during the broken "
           "poll holds";
    EXPECT_EQ(manager()->Count(), 0u);
}

TEST_F(AsyncTest, AThrowingFinishStopsThePollOfThatFrame) {
    auto a = Op("a", nullptr, [] { throw Engine::StateError("finish broke"); });
    auto b = Op("b");
    EXPECT_THROW(manager()->Update(), Engine::StateError);
    EXPECT_EQ(journal, (std::vector<std::string>{"a?", "a!"}));
    manager()->Update();
    EXPECT_EQ(journal, (std::vector<std::string>{"a?", "a!", "b?", "b!"})) << "a did not come back";
}

TEST_F(AsyncTest, ReleasingTheServiceFromAFinishEndsThePoll) {
    auto a = Op("a", nullptr, [&] { manager()->OnReleaseAll(); });
    auto b = Op("b");
    auto later = Op("later");
    // The finish of a empties the manager while the poll is still walking its operations. Neither
    // b nor later may be checked afterwards, in this poll or in the next.
    manager()->Update();
    manager()->Update();
    EXPECT_EQ(journal, (std::vector<std::string>{"a?", "a!"}));
}

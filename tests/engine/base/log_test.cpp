/*
 * Checks how log lines reach a subscriber of Log::Notice. A line logged on the main thread has
 * been delivered when the call returns, while lines from a worker wait until DeliverQueued is
 * called. Terminal output is switched off during each test and restored at the end.
 */
#include "engine/base/log.h"
#include "engine/base/thread.h"

#include <gtest/gtest.h>
#include <thread>

using namespace Engine;

TEST(Log, SubscriberMayLogAndWorkerLinesArriveOnTheMainThread) {
    Log::SetTerminal(false);
    std::vector<std::string> seen;
    Callback<void(const std::string&, const std::string&, LogLevel)> sub =
        [&](const std::string& text, const std::string&, LogLevel level) {
            EXPECT_TRUE(IsMainThread());
            seen.push_back(text);
            // Logs from inside a handler: the nested line must arrive too, without deadlock or
            // endless recursion.
            if (text == "outer") Log::Warning("inner");
        };
    Log::Notice().Add(sub);
    Log::Plain("outer");
    EXPECT_EQ(seen, (std::vector<std::string>{"outer", "inner"}));

    std::thread worker([] {
        for (int i = 0; i < 100; ++i) Log::Plain("from worker");
    });
    worker.join();
    // The worker has finished, yet the count is still 2; its 100 lines arrive only with the next
    // call.
    EXPECT_EQ(seen.size(), 2u);
    Log::DeliverQueued();
    EXPECT_EQ(seen.size(), 102u);
    // The handler captures locals by reference, so it must be removed before they go out of scope.
    Log::Notice().Remove(sub);
    Log::SetTerminal(true);
}

TEST(Log, ExceptionLinesReadTypeAndMessage) {
    Log::SetTerminal(false);
    std::string got;
    LogLevel level{};
    Callback<void(const std::string&, const std::string&, LogLevel)> sub =
        [&](const std::string& text, const std::string&, LogLevel l) {
            got = text;
            level = l;
        };
    Log::Notice().Add(sub);
    try {
        throw std::out_of_range("too far");
    } catch (...) {
        Log::CurrentException();
    }
    EXPECT_EQ(got, "Exception: too far");
    EXPECT_EQ(level, LogLevel::Exception);
    Log::Notice().Remove(sub);
    Log::SetTerminal(true);
}

/*
 * Checks how log lines and uncaught exceptions turn into reports of name, reason and stack. The
 * fixture replaces the static s_postException callback with one that collects reports, so nothing
 * goes further than the test. Messages enter in three ways: directly through OnLogMessageReceived,
 * through the engine log once Init has hooked it, and through the handler for uncaught exceptions.
 * The last test lets a real process die, because that path ends in termination.
 */
#include "core/log/log_helper.h"
#include "engine/base/error.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <thread>

namespace {

// The defaulted comparison lets a test check all three parts at once; the stream operator below
// makes a mismatch readable in the test output.
struct Report {
    std::string name, reason, stack;
    bool operator==(const Report&) const = default;
};

class LogHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Log::SetTerminal(false);
        // The callback captures this, so TearDown has to reset it before the fixture goes away.
        LogHelper::s_postException = [this](std::string name, std::string reason, std::string stack) {
            reports.push_back({std::move(name), std::move(reason), std::move(stack)});
        };
    }
    void TearDown() override {
        LogHelper::s_postException.Reset();
        Engine::Log::SetTerminal(true);
    }
    std::vector<Report> reports;
};

// It sits in the same namespace as Report, where argument-dependent lookup finds it from inside
// gtest.
std::ostream& operator<<(std::ostream& out, const Report& r) {
    return out << "{" << r.name << " | " << r.reason << " | " << r.stack << "}";
}

} // namespace

TEST_F(LogHelperTest, EngineLinesBecomeReports) {
    using L = Engine::LogLevel;
    // After "Unhandled Exception: " the name runs to the next colon and loses its namespace, the
    // reason runs to " at ", and the frames go below the given stack, one per line. The bracketed
    // offset and file part is cut but the spaces around it stay, hence the three blanks after "A.B
    // ()". Lua errors split at "stack traceback:" instead. Exception-level lines keep the full
    // type name. A text that doesn't fit, such as the one with two spaces, is reported whole as
    // UnityError or UnityException, depending on the level.
    struct Case {
        const char* message;
        L level;
        Report expected;
    } cases[] = {
        {"Unhandled Exception: System.InvalidOperationException: bad state at A.B ()",
         L::Error,
         {"InvalidOperationException", "bad state", "engine\nA.B ()"}},
        {"Unhandled Exception: System.IO.IOException: disk full at A.B () [0x00000] in <filename unknown>:0  "
         "at C.D ()",
         L::Error,
         {"IOException", "disk full", "engine\nA.B ()   \nC.D ()"}},
        {"Unhandled Exception: Crash: no frames here", L::Error, {"Crash", "no frames here", "engine"}},
        {"Unhandled  Exception:Odd:detail",
         L::Error,
         {"UnityError", "Unhandled  Exception:Odd:detail", "engine"}},
        {"Unhandled Exception: LuaScriptException: main.lua:3: boom stack traceback: [C]: in ? [string]: in "
         "f",
         L::Error,
         {"LuaScriptException", "main.lua:3: boom ", "engine\n[C]: in ? \n[string]: in f"}},
        {"System.ArgumentException: bad argument\nsecond line",
         L::Exception,
         {"System.ArgumentException", "bad argument\nsecond line", "engine"}},
        {"NullReferenceException: Object reference not set",
         L::Exception,
         {"NullReferenceException", "Object reference not set", "engine"}},
        {"something odd happened", L::Exception, {"UnityException", "something odd happened", "engine"}},
        {"plain failure", L::Error, {"UnityError", "plain failure", "engine"}},
        {"", L::Error, {"UnityError", "", "engine"}},
    };
    for (const auto& c : cases) {
        reports.clear();
        LogHelper::OnLogMessageReceived(c.message, "engine", c.level);
        // Even an empty message must give one report, and none may give two.
        ASSERT_EQ(reports.size(), 1u) << c.message;
        EXPECT_EQ(reports[0], c.expected) << c.message;
    }
}

TEST_F(LogHelperTest, OtherLevelsAndTheAgentsOwnLinesAreNotReported) {
    using L = Engine::LogLevel;
    // The text looks like an exception, so here the level alone keeps it out.
    for (L level : {L::Warning, L::Assert, L::Plain})
        LogHelper::OnLogMessageReceived("Exception: x", "", level);
    // This line has a reportable level and a text that would parse; the tag at its front is what
    // stops it.
    LogHelper::OnLogMessageReceived("[BuglyAgent] <Log> Unhandled Exception: X: y", "", L::Error);
    EXPECT_TRUE(reports.empty());
}

TEST_F(LogHelperTest, InitHooksTheEngineLogOnce) {
    LogHelper::Init();
    // If the second Init added another hook, the error below would be reported twice.
    LogHelper::Init();
    Engine::Log::Write(Engine::LogLevel::Error, "Unhandled Exception: E: broken at X.Y ()", "native");
    Engine::Log::Warning("only a warning");
    ASSERT_EQ(reports.size(), 1u);
    // The "native" stack passed to Write comes first, followed by the frame taken from the
    // message.
    EXPECT_EQ(reports[0], (Report{"E", "broken", "native\nX.Y ()"}));
}

TEST_F(LogHelperTest, OnlyTheBaseErrorTypeIsReportedAsUncaught) {
    // The handler goes by the exact type: a derived engine error, a standard exception, a thrown
    // int and a null pointer all pass without a report.
    LogHelper::_OnUncaughtExceptionHandler(std::make_exception_ptr(Engine::ArgumentError("derived")));
    LogHelper::_OnUncaughtExceptionHandler(std::make_exception_ptr(std::runtime_error("foreign")));
    LogHelper::_OnUncaughtExceptionHandler(std::make_exception_ptr(42));
    LogHelper::_OnUncaughtExceptionHandler(nullptr);
    EXPECT_TRUE(reports.empty());
    LogHelper::_OnUncaughtExceptionHandler(std::make_exception_ptr(Engine::Error("plain failure")));
    ASSERT_EQ(reports.size(), 1u);
    // The report carries the fixed name "Exception", not the C++ type name.
    EXPECT_EQ(reports[0].name, "Exception");
    EXPECT_EQ(reports[0].reason, "plain failure");
}

TEST(LogHelperDeathTest, AnUncaughtBaseErrorOnAWorkerIsReportedBeforeTheProcessEnds) {
    // The threadsafe style runs the test binary again for the child instead of only forking, which
    // suits a statement that starts a thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in the child process, so the callback and the hook set there don't reach the
    // other tests. An exception that leaves a thread function calls std::terminate, which ends the
    // child.
    EXPECT_DEATH(
        {
            LogHelper::s_postException = [](std::string name, std::string reason, std::string) {
                // EXPECT_DEATH matches its pattern against the child's stderr, so the report has
                // to be printed there.
                std::fprintf(stderr, "reported %s/%s\n", name.c_str(), reason.c_str());
            };
            LogHelper::Init();
            std::thread([] { throw Engine::Error("worker gave up"); }).join();
        },
        "reported Exception/worker gave up");
}

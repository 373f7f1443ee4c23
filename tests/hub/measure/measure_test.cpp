// The step-timing recorder and the loop benchmark, from the hub's JavaScript, on the stepped
// clock (125 ms a frame, exact in binary), with every log line caught as "Level|text".
#include "engine/base/log.h"
#include "engine/js/environment.h"
#include "engine/js/loader.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/time.h"
#include "hub/measure/csharp_test.h"
#include "hub/measure/zw_recorder.h"

#include <gtest/gtest.h>

using namespace Engine;

namespace {

class NoFiles final : public Js::Loader {
public:
    bool FileExists(const std::string&) override { return false; }
    std::string ReadFile(const std::string&, std::string&) override { return {}; }
};

template <class R, class... A, class F>
Value Native(F f) {
    return Value(Ref<Function>(MakeRef<Reflect::NativeFunction<R, A...>>(Callback<R(A...)>(std::move(f)))));
}

class Measure : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetTerminal(false);
        Time::UseSteppedClock(0.125f);
        Time::Reset();
        SceneManager::CreateScene("Measure");
        logged_ = [this](const std::string& text, const std::string&, LogLevel level) {
            lines.push_back(std::string(LogLevelName(level)) + "|" + text);
        };
        Log::Notice().Add(logged_);
        env = std::make_unique<Js::Environment>(MakeRef<NoFiles>());
        env->Global().Set("Frames", Native<void, int>([](int n) {
                              for (int i = 0; i < n; ++i) FrameLoop::Step();
                          }));
        env->Eval(
            "globalThis.R = Native.Yarlo.ZWRecorder; R.showExpendTime = true; R.showEveryline = false;");
    }
    void TearDown() override {
        env->Dispose();
        env.reset();
        Yarlo::ZWRecorder::showExpendTime = Yarlo::ZWRecorder::showEveryline = false;
        Log::Notice().Remove(logged_);
        FrameLoop::Shutdown();
        Log::SetTerminal(true);
    }
    std::vector<std::string> Take() { return std::exchange(lines, {}); }

    std::unique_ptr<Js::Environment> env;
    std::vector<std::string> lines;
    Callback<void(const std::string&, const std::string&, LogLevel)> logged_;
};

using Lines = std::vector<std::string>;

TEST_F(Measure, TheRecorderPrintsItsStatedLines) {
    struct Case {
        const char* script;
        Lines want;
    };
    const Case cases[] = {
        // Marks at 0, 250 and 375 ms; the 125 ms step is below minMSToRecord and leaves its ", ".
        {"const r = new R('login'); Frames(2); r.Record('socket'); Frames(1); r.EndsWithPrint('done', false, "
         "0, 200);",
         {"Log|耗时统计(login)，总耗时：375 ms，细节耗时：socket : 250 ms, "}},
        // Beyond a second every duration is in seconds; untagged marks count from index-1.
        {"const r = new R(); Frames(8); r.Record(); Frames(4); r.EndsWithPrint(null, true);",
         {"Error|耗时统计，总耗时：1.5 s，细节耗时：index0 : 1 s, index1 : 0.5 s"}},
        {"const r = new R('x'); Frames(2); r.Record('a'); r.Print(false, 300);", {}},
        {"const r = new R('one'); r.Print();", {"Error|暂无统计！"}},
        {"R.showEveryline = true; const r = new R('each'); Frames(1); r.Record('a'); Frames(2); "
         "r.EndsWithPrint('b');",
         {"Log|a : 125 ms", "Log|b : 250 ms", "Log|耗时统计(each)，总耗时：375 ms"}},
        {"R.showExpendTime = false; const r = new R('off'); Frames(2); r.EndsWithPrint('b'); "
         "if (r._items.length !== 0) throw new Error('recorded while off');",
         {}},
    };
    for (const Case& c : cases) {
        env->Eval(std::string("{ R.showExpendTime = true; R.showEveryline = false; ") + c.script + " }");
        EXPECT_EQ(Take(), c.want) << c.script;
    }
}

TEST_F(Measure, TheLoopBenchmarkRunsFromJavaScript) {
    // The native loop really runs its 100,000,000 rounds and prints its recorder's lines.
    EXPECT_EQ(env->Eval<std::int64_t>("Native.Yarlo.CSharpTest.CSharpWirteIn()[3]"), 100'000'004);
    EXPECT_EQ(Take(), Lines{"Log|耗时统计(循环1亿次测试)，总耗时：0 ms，细节耗时：数组写入测试结束 : 0 ms"});
    // The shared instance runs it once when it is made, and stays the one instance.
    EXPECT_TRUE(
        env->Eval<bool>("const a = Native.Yarlo.CSharpTest.Inst; a === Native.Yarlo.CSharpTest.Inst"));
    EXPECT_EQ(Take().size(), 1u);
    env->Eval("for (let i = 0; i < 1000; ++i) Native.Yarlo.CSharpTest.CSharpWirteByTs();");
    EXPECT_TRUE(Take().empty());
}

} // namespace

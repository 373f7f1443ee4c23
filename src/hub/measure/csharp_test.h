// CSharpTest: a loop benchmark for the hub's scripts. CSharpWirteIn writes into an eight-element
// array 100,000,000 times natively and prints the time through a ZWRecorder; CSharpWirteByTs
// makes the same array and writes into it once, so that a script calling it in its own loop times
// calls across the script bridge against the native loop.
//
//     CSharpTest.CSharpWirteIn();      // 耗时统计(循环1亿次测试)，总耗时：… (with showExpendTime)
//
// The shared instance lives on its own object until that is destroyed. Main thread only.
#pragma once
#include "engine/scene/component.h"

#include <cstdint>
#include <vector>

namespace Yarlo {

class SCRIPT(JS) CSharpTest final : public Engine::Component {
public:
    /// The shared instance, made on an object of its own when none is alive.
    PROPERTY static Engine::Ref<CSharpTest> Inst();
    /// The native loop, timed; returns the array as it ends.
    static std::vector<std::int32_t> CSharpWirteIn();
    /// One write into a fresh array.
    static void CSharpWirteByTs();

    /// The recorder's name and final tag.
    NOSCRIPT static constexpr const char* kName = "循环1亿次测试";
    NOSCRIPT static constexpr const char* kTag = "数组写入测试结束";

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    // Never destroyed, so that no handle is dropped after the engine has gone at exit.
    static inline Engine::Ref<CSharpTest>& _inst = *new Engine::Ref<CSharpTest>();
};

} // namespace Yarlo

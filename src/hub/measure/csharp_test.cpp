/*
 * Measures a native loop of volatile increments on one array element. The static methods need no
 * instance; the shared one is only registered and cleared here.
 */
#include "hub/measure/csharp_test.h"

#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "hub/measure/zw_recorder.h"

#include <array>

namespace Yarlo {

namespace {

constexpr std::array<std::int32_t, 8> kTable{1, 2, 3, 4, 5, 6, 7, 8};
constexpr int kRounds = 100'000'000;

} // namespace

Engine::Ref<CSharpTest> CSharpTest::Inst() {
    if (!_inst) _inst = Engine::SceneObject::Create("CSharpTest")->AddComponent<CSharpTest>();
    return _inst;
}

std::vector<std::int32_t> CSharpTest::CSharpWirteIn() {
    std::vector<std::int32_t> array(kTable.begin(), kTable.end());
    auto recorder = Engine::MakeRef<ZWRecorder>(kName);
    // Every round reads and writes the element, so the optimiser cannot fold the loop away.
    volatile std::int32_t* slot = &array[3];
    // The slot starts at 4 and ends at 100,000,004, well inside 32 bits.
    for (int i = 0; i < kRounds; ++i) *slot = *slot + 1;
    recorder->EndsWithPrint(std::string(kTag));
    return array;
}

void CSharpTest::CSharpWirteByTs() {
    std::array<std::int32_t, 8> array = kTable;
    volatile std::int32_t* slot = &array[3];
    *slot = *slot + 1;
}

void CSharpTest::OnCreate() {
    if (!_inst) _inst = Engine::Ref<CSharpTest>(this);
    // Creating the component therefore runs the whole timed loop once on the calling thread.
    CSharpWirteIn();
}

void CSharpTest::OnDestroy() {
    // Destroying a second component leaves the registered one in place.
    if (_inst.Get() == this) _inst = nullptr;
}

} // namespace Yarlo

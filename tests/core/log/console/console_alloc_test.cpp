// The console's GUI pass after its first frame: an unchanged pass allocates nothing, and with
// the console off the pass does not run. This program counts allocations.
#include "core/log/console/debug_console.h"
#include "core/log/console/read_outs.h"
#include "core/log/debug_manager.h"
#include "engine/base/log.h"
#include "engine/gui/gui.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "support/allocation_counter.h"

#include <gtest/gtest.h>

using namespace Engine;
using namespace Util::DebugTools;

// Fills the console with 200 lines, two open windows and both read-outs, lets it settle, and then
// counts allocations while nothing changes.
TEST(ConsoleCost, AnUnchangedPassAllocatesNothingAndAnOffConsoleCostsNothing) {
    Log::SetTerminal(false);
    Time::UseSteppedClock(1.0f / 60);
    SceneManager::CreateScene("Cost");
    ConnectDebugConsole();
    auto root = SceneObject::Create("DebugLogCanvas");
    root->AddComponent<DebugManager>()->OnAwake();
    for (int i = 0; i < 200; ++i)
        DebugManager::AddData(DebugTypeEnum::Base, "第 " + std::to_string(i) + " 行 a line of the log");
    DebugManager::CreateDebugWindow();
    DebugManager::GetWindow("GM")->m_isShow = true;
    auto log = MakeRef<DebugWindows>(Rect{0, 500, 1080, 900});
    log->m_isShow = true;
    DebugManager::m_windowsDic()["Log"] = log;
    root->AddComponent<ShowFPS>();
    root->AddComponent<ShowMemory>();
    // These frames are not counted; they let buffers and cached texts reach their final size.
    for (int i = 0; i < 4; ++i) {
        FrameLoop::Step();
        GUI::BuildOverlay();
    }
    // Guards against an empty result: a pass that drew nothing would allocate nothing as well.
    ASSERT_GT(GUI::drawnTexts().size(), 20u);

    long before = Testing::Allocations();
    for (int i = 0; i < 5; ++i) {
        // The pass is run directly instead of through a frame step, so only the GUI work and the
        // overlay are counted.
        GUI::RunPass();
        GUI::BuildOverlay();
    }
    EXPECT_EQ(Testing::Allocations() - before, 0) << "an unchanged pass allocates nothing";

    // Every console component hangs on this object, so switching it off leaves no GUI callback.
    root->SetActive(false);
    FrameLoop::Step();
    const std::int64_t passes = GUI::passCount();
    before = Testing::Allocations();
    for (int i = 0; i < 5; ++i) GUI::RunPass();
    EXPECT_EQ(Testing::Allocations() - before, 0);
    EXPECT_EQ(GUI::passCount(), passes) << "with no GUI callback the pass does not run";

    // The window table is static and outlives the scene, so it is emptied by hand.
    DebugManager::m_windowsDic().clear();
    FrameLoop::Shutdown();
    Log::SetTerminal(true);
}

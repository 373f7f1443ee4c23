// A playing timeline allocates nothing a frame: the director's evaluation, the watching mixers
// and the reports they make. This program counts every allocation.
#include "engine/base/log.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "support/allocation_counter.h"
#include "timeline_frame.h"

#include <gtest/gtest.h>

using namespace Engine;

TEST(TimelineAlloc, APlayingTimelineAllocatesNothingAFrame) {
    Log::SetTerminal(false);
    Time::UseSteppedClock(1.0f / 60);
    SceneManager::CreateScene("Alloc");
    int heard = 0;
    auto manager = Game::DrawCloth::DrawTenEventManager::Instance();
    manager->SetEnterClip([&heard](std::string) { ++heard; });
    manager->SetExitClip([&heard](std::string) { ++heard; });
    auto director = SceneObject::Create("Stage")->AddComponent<PlayableDirector>();
    director->Play(TimelineFrame::SixTracks());
    for (int i = 0; i < 10; ++i) { // the first frames size the lists
        Time::BeginFrame();
        PlayableDirector::UpdateAll();
    }
    const long before = Testing::Allocations();
    for (int i = 0; i < 600; ++i) {
        Time::BeginFrame();
        PlayableDirector::UpdateAll();
    }
    const long made = Testing::Allocations() - before;
    EXPECT_GT(heard, 1000) << "clips started and ended meanwhile";
    if (Testing::CountsAllocations()) EXPECT_EQ(made, 0);
    manager->SetEnterClip(nullptr);
    manager->SetExitClip(nullptr);
    FrameLoop::Shutdown();
}

// A story timeline (dialogue, time-control, custom and effect tracks) read as a data asset
// either reads or throws; one that reads plays in a TimeLineDirector for a few frames, with the
// jumps of its "Ctrl" track, a bound object and a loop, without misbehaving.
#include "engine/assets/asset_lookup.h"
#include "engine/assets/template.h"
#include "engine/base/error.h"
#include "engine/base/log.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "story/dialogue/player/timeline_director.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        Engine::Log::SetTerminal(false);
        Engine::Time::UseSteppedClock(0.1f);
        return true;
    }();
    (void)ready;
    const std::string text(reinterpret_cast<const char*>(data), size);
    Engine::MemoryAssets assets;
    Engine::Ref<Engine::TimelineAsset> timeline;
    try {
        timeline = Engine::Cast<Engine::TimelineAsset>(
            Engine::Template::ParseAsset(text, "fuzz.asset.json", &assets));
    } catch (const Engine::Error&) {
        return 0;
    }
    if (!timeline) return 0;
    Engine::SceneManager::CreateScene("Fuzz");
    auto stage = Engine::SceneObject::Create("Stage");
    auto ball = Engine::SceneObject::Create("Ball");
    auto director = stage->AddComponent<Util::TimelinePlayer::TimeLineDirector>();
    try {
        director->ChangeTimeLineData(timeline);
        director->SetDubAudio("_jp");
        director->BindMoveTrack("Props", ball);
        director->SetMode(1);
        director->Play(0);
    } catch (const Engine::Error&) {
        Engine::FrameLoop::Shutdown();
        return 0;
    }
    for (int i = 0; i < 4; ++i) Engine::FrameLoop::Step();
    try {
        director->DialogueGoTo(0);
        director->GoTo("Battle");
        director->TimeCtrlStatus();
        Engine::SceneObject::DestroyImmediate(Engine::Ref<Engine::Object>(ball));
        for (int i = 0; i < 3; ++i) Engine::FrameLoop::Step();
        director->Skip();
        Engine::FrameLoop::Step();
        director->Stop();
    } catch (const Engine::Error&) {
    }
    Engine::FrameLoop::Shutdown();
    return 0;
}

// A timeline read as a data asset either reads or throws; one that reads plays in a director for
// a few frames, with a seek and a loop, without misbehaving.
#include "engine/assets/asset_lookup.h"
#include "engine/assets/template.h"
#include "engine/base/error.h"
#include "engine/base/log.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/timeline/playable_director.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Runs once per process, on the first input. The stepped clock moves by 0.1 a frame whatever
    // the real time, so an input plays alike on each run.
    static const bool ready = [] {
        Engine::Log::SetTerminal(false);
        Engine::Time::UseSteppedClock(0.1f);
        return true;
    }();
    (void)ready;
    const std::string text(reinterpret_cast<const char*>(data), size);
    Engine::MemoryAssets assets;
    // Gives inputs a clip to refer to by the name Wave: two keys, at 0 and 1, of four numbers
    // each, turning Arm from no rotation to about a quarter turn.
    auto clip = Engine::MakeRef<Engine::AnimationClip>();
    clip->name("Wave");
    clip->bones.push_back(
        {"Arm", Engine::BoneProperty::Rotation, 0, false, {0, 1}, {0, 0, 0, 1, 0, 0.7f, 0, 0.7f}});
    assets.AddAsset("Wave", clip);
    Engine::Ref<Engine::TimelineAsset> timeline;
    try {
        timeline = Engine::Cast<Engine::TimelineAsset>(
            Engine::Template::ParseAsset(text, "fuzz.asset.json", &assets));
    } catch (const Engine::Error&) {
        return 0;
    }
    // The text may hold a valid asset of another class; the cast then gives null, and no scene
    // exists yet that would need a shutdown.
    if (!timeline) return 0;
    Engine::SceneManager::CreateScene("Fuzz");
    auto hero = Engine::SceneObject::Create("Hero");
    // Named like the clip's bone, so the clip has a transform to move.
    Engine::SceneObject::CreateChild("Arm", hero->transform());
    auto director = hero->AddComponent<Engine::PlayableDirector>();
    director->extrapolationMode(Engine::DirectorWrapMode::Loop);
    try {
        director->Play(timeline);
        for (const auto& track : timeline->GetOutputTracks()) director->SetGenericBinding(track, hero);
    } catch (const Engine::Error&) {
        Engine::FrameLoop::Shutdown();
        return 0;
    }
    // Playback stands outside the try, so an exception that escapes from it ends the run as a
    // failure.
    for (int i = 0; i < 4; ++i) Engine::FrameLoop::Step();
    director->time(0.05);
    for (int i = 0; i < 3; ++i) Engine::FrameLoop::Step();
    director->Stop();
    Engine::FrameLoop::Shutdown();
    return 0;
}

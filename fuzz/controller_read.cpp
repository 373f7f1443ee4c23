// An animator controller, override controller or clip read as a data asset either reads or throws;
// one that reads and validates runs in an animator for a few frames without misbehaving.
#include "engine/animation/animator.h"
#include "engine/assets/asset_lookup.h"
#include "engine/assets/template.h"
#include "engine/base/error.h"
#include "engine/base/log.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"

#include <cstdint>
#include <string>

// Treats the input as the text of one asset, parses and validates it, and plays it on a small
// two-object scene if it is a controller. Other assets, such as a plain clip, stop before any
// scene is built. The log and clock are set up once per process, while assets and scene are made
// anew for each input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        Engine::Log::SetTerminal(false);
        Engine::Time::UseSteppedClock(0.1f);
        return true;
    }();
    (void)ready;
    const std::string text(reinterpret_cast<const char*>(data), size);
    Engine::MemoryAssets assets;
    auto clip = Engine::MakeRef<Engine::AnimationClip>();
    clip->name("Walk");
    clip->loop = true;
    // The bone name matches the child "Leg" created below, so a controller that uses this clip has
    // a transform to move.
    clip->bones.push_back({"Leg", Engine::BoneProperty::Position, 0, false, {0, 1}, {0, 0, 0, 1, 0, 0}});
    assets.AddAsset("Walk", clip);
    Engine::Ref<Engine::Object> asset;
    try {
        asset = Engine::Template::ParseAsset(text, "fuzz.asset.json", &assets);
        if (auto* c = dynamic_cast<Engine::AnimationClip*>(asset.Get())) c->Validate();
        if (auto* c = dynamic_cast<Engine::AnimatorController*>(asset.Get())) c->Validate();
    } catch (const Engine::Error&) {
        // Only Engine::Error counts as a refusal; any other exception escapes and is reported by
        // the fuzzer as a crash.
        return 0;
    }
    auto* controller = dynamic_cast<Engine::RuntimeAnimatorController*>(asset.Get());
    if (!controller) return 0;
    Engine::SceneManager::CreateScene("Fuzz");
    auto root = Engine::SceneObject::Create("Hero");
    Engine::SceneObject::Create("Leg")->transform()->SetParent(root->transform(), false);
    auto animator = root->AddComponent<Engine::Animator>();
    animator->runtimeAnimatorController(Engine::Ref<Engine::RuntimeAnimatorController>(controller));
    // The input decides which parameters exist and of what type, so these calls may meet a missing
    // or non-trigger one.
    for (const char* p : {"Speed", "Go", "Mode"}) animator->SetTrigger(p);
    for (int i = 0; i < 5; ++i) Engine::FrameLoop::Step();
    animator->CrossFade("Walk", 0.5f);
    animator->Update(0.3f);
    Engine::FrameLoop::Shutdown();
    return 0;
}

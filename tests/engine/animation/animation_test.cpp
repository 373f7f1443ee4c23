// Animations as templates store them: the clips, the clip to play and playAutomatically; a clone
// plays its own copy of the tree.
#include "engine/animation/animation_clip.h"
#include "engine/assets/template.h"
#include "engine/base/log.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/time.h"

#include <gtest/gtest.h>

using namespace Engine;

namespace {
// At 0.1 seconds a step, ten frames play the one-second clip once.
void Frames(int n) {
    for (int i = 0; i < n; ++i) FrameLoop::Step();
}
} // namespace

TEST(StoredAnimation, ATemplatesAnimationAndItsClonePlayTheirOwnTrees) {
    Log::SetTerminal(false);
    Time::UseSteppedClock(0.1f);
    Time::Reset();
    SceneManager::CreateScene("Animation");
    MemoryAssets assets;
    auto fade = Template::ParseAsset(R"({"$type": "Engine.AnimationClip", "length": 1,
        "curves": [{"path": "Glow", "type": "Engine.AnimatedFloat", "field": "value",
                    "keys": [{"time": 0, "value": 0}, {"time": 1, "value": 10}]}]})",
                                     "fade.json", nullptr);
    // The component asks for its clip by this name, so it has to be set before the template is
    // used.
    dynamic_cast<AnimationClip&>(*fade).name("fade"); // as its bundle names it
    // Registered before the template is parsed, because parsing looks up the clip reference in
    // these assets.
    assets.AddAsset("fade", fade);
    auto t = Template::Parse(R"({"roots": [{"name": "Badge",
        "components": [{"$type": "Engine.Animation", "clips": [{"$asset": "fade"}], "clip": "fade",
                        "playAutomatically": true}],
        "children": [{"name": "Glow", "components": [{"$type": "Engine.AnimatedFloat", "value": -1}]}]}]})",
                             "badge.json", &assets);
    auto badge = t->Instantiate();
    // Goes through the given object's own child, so the original and the clone are read
    // separately.
    auto glowOf = [](const Ref<SceneObject>& o) {
        return o->transform()->GetChild(0)->sceneObject()->GetComponent<AnimatedFloat>();
    };
    auto animation = badge->GetComponent<Animation>();
    ASSERT_EQ(animation->clips.size(), 1u);
    EXPECT_EQ(animation->clip, "fade");
    EXPECT_TRUE(animation->isPlaying());
    Frames(5);
    // A mark for both trees. The clone must fall below it, which shows that its clip began again
    // at 0 instead of going on from the copied value, and the original must rise above it.
    const float at = glowOf(badge)->value;
    EXPECT_GT(at, 3.0f);

    // The clone starts its clip over, on its own child; the original goes on undisturbed.
    auto twin = Template::Clone(badge);
    EXPECT_TRUE(twin->GetComponent<Animation>()->isPlaying());
    EXPECT_EQ(twin->GetComponent<Animation>()->clips[0], animation->clips[0]) << "the clip asset is shared";
    Frames(2);
    EXPECT_LT(glowOf(twin)->value, at);
    EXPECT_GT(glowOf(badge)->value, at);
    // Both are now past one second, the clone after 12 frames and the original after 17. Each
    // holds the last key's value, 10, and the clone's animation has stopped.
    Frames(10);
    EXPECT_EQ(glowOf(badge)->value, 10.0f);
    EXPECT_EQ(glowOf(twin)->value, 10.0f);
    EXPECT_FALSE(twin->GetComponent<Animation>()->isPlaying());

    assets.Clear();
    FrameLoop::Shutdown();
    Log::SetTerminal(true);
}

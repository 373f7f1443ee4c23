// Tweens: one frame of 10,000 running position tweens, against a plain loop that eases and sets
// the same transforms.
#include "engine/base/log.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/tween/shortcuts.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

using namespace Engine;

namespace {

// Runs 10,000 endless yoyo tweens one 60 Hz step per iteration, and has the baseline compute the
// same motion by hand. Both use the same set of transforms and write through localPosition, so the
// gap between them is the tween system's own cost.
constexpr int kTweens = 10000;

struct Objects {
    std::vector<Ref<Transform>> all;
    Objects() {
        Log::SetTerminal(false);
        Time::UseSteppedClock(1.0f / 60);
        SceneManager::CreateScene("Bench");
        for (int i = 0; i < kTweens; ++i) all.push_back(SceneObject::Create("t")->transform());
    }
    // The tweens loop forever and never finish by themselves, so they are killed before the scene
    // holding their transforms is shut down.
    ~Objects() {
        DOTween::KillAll();
        DOTween::Update(UpdateType::Normal, 0, 0);
        FrameLoop::Shutdown();
    }
};

void Tweens(benchmark::State& state) {
    Objects o;
    for (int i = 0; i < kTweens; ++i)
        ShortcutExtensions::DOLocalMove(o.all[static_cast<std::size_t>(i)],
                                        {static_cast<float>(i % 100), 5, 0}, 2)
            ->SetLoops(-1, LoopType::Yoyo);
    DOTween::Update(UpdateType::Normal, 1.0f / 60, 1.0f / 60); // start values read
    for (auto _ : state) DOTween::Update(UpdateType::Normal, 1.0f / 60, 1.0f / 60);
    benchmark::DoNotOptimize(o.all.back()->localPosition());
}
BENCHMARK(Tweens)->Unit(benchmark::kMicrosecond);

void Tweens_Baseline(benchmark::State& state) {
    Objects o;
    std::vector<Vector3> from(kTweens), to(kTweens);
    for (int i = 0; i < kTweens; ++i) to[static_cast<std::size_t>(i)] = {static_cast<float>(i % 100), 5, 0};
    float elapsed = 0;
    for (auto _ : state) {
        elapsed += 1.0f / 60;
        // A full there-and-back takes 4 s, so leg runs from 0 to 2 and its second half is
        // mirrored. At elapsed 3, leg is 1.5, t is 0.5 and eased is -0.5 * (0.5 - 2) = 0.75, which
        // puts a target x of 40 at 30.
        float leg = std::fmod(elapsed, 4.0f) / 2;
        float t = leg > 1 ? 2 - leg : leg;
        float eased = -t * (t - 2);
        for (std::size_t i = 0; i < o.all.size(); ++i)
            o.all[i]->localPosition(from[i] + (to[i] - from[i]) * eased);
    }
    benchmark::DoNotOptimize(o.all.back()->localPosition());
}
BENCHMARK(Tweens_Baseline)->Unit(benchmark::kMicrosecond);

} // namespace

// Instantiate: clone, activate and destroy a template of 100 objects with a component each,
// against building and destroying the same tree by hand-written code.
#include "engine/assets/template.h"
#include "engine/base/log.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/time.h"
#include "instantiate_types.h"

#include <benchmark/benchmark.h>
#include <string>

using namespace Engine;

namespace {
constexpr int kChildren = 99;

struct World {
    World() {
        Log::SetTerminal(false);
        Time::UseSteppedClock(1.0f / 60);
        SceneManager::CreateScene("Bench");
    }
    ~World() { FrameLoop::Shutdown(); }
};

/// Destroyed objects keep their memory until the frame ends: end one outside the measure, so
/// that both sides reuse memory as a game does.
void EndFrame(benchmark::State& state) {
    state.PauseTiming();
    FrameLoop::Step();
    state.ResumeTiming();
}

std::string TreeJson() {
    std::string children;
    for (int i = 0; i < kChildren; ++i) {
        if (i) children += ",";
        children +=
            R"({"name": "Child", "position": [)" + std::to_string(i) +
            R"(, 0, 0], "components": [{"$type": "Bench.Drifter", "speed": 2.5, "direction": [0, 1, 0], "lane": )" +
            std::to_string(i % 4) + "}]}";
    }
    return R"({"name": "Tree", "roots": [{"name": "Root", "components": [{"$type": "Bench.Drifter", "speed": 1}],
               "children": [)" +
           children + "]}]}";
}

void Instantiate(benchmark::State& state) {
    World world;
    Ref<Template> tree = Template::Parse(TreeJson(), "tree.json");
    for (auto _ : state) {
        Ref<SceneObject> root = tree->Instantiate();
        benchmark::DoNotOptimize(root.Get());
        SceneObject::DestroyImmediate(root);
        EndFrame(state);
    }
    FrameLoop::Step(); // releases what was destroyed
}

void Instantiate_Baseline(benchmark::State& state) {
    World world;
    for (auto _ : state) {
        Ref<SceneObject> root = SceneObject::Create("Root");
        root->AddComponent<Bench::Drifter>()->speed = 1;
        for (int i = 0; i < kChildren; ++i) {
            Ref<SceneObject> child = SceneObject::Create("Child");
            child->transform()->SetParent(root->transform(), false);
            child->transform()->localPosition({static_cast<float>(i), 0, 0});
            auto d = child->AddComponent<Bench::Drifter>();
            d->speed = 2.5f;
            d->direction = {0, 1, 0};
            d->lane = i % 4;
        }
        benchmark::DoNotOptimize(root.Get());
        SceneObject::DestroyImmediate(root);
        EndFrame(state);
    }
    FrameLoop::Step();
}

} // namespace

BENCHMARK(Instantiate)->Unit(benchmark::kMicrosecond);
BENCHMARK(Instantiate_Baseline)->Unit(benchmark::kMicrosecond);

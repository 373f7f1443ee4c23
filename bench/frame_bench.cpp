// FrameUpdate: one frame of 10,000 components that update, against a plain loop of virtual
// calls over the same objects. The bare cost of a frame (components that do not update, an idle
// frame) is measured too.
#include "engine/base/log.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/time.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

using namespace Engine;

namespace {
constexpr int kCount = 10000;

class Spinner : public Component {
public:
    float angle = 0;

protected:
    void OnUpdate() override { angle += Time::deltaTime(); }
};

class Idle : public Component {};

struct World {
    World() {
        Log::SetTerminal(false);
        Time::UseSteppedClock(1.0f / 60);
        SceneManager::CreateScene("Bench");
    }
    ~World() { FrameLoop::Shutdown(); }
};

template <class T>
std::vector<Ref<T>> Populate() {
    std::vector<Ref<T>> out;
    for (int i = 0; i < kCount; ++i) out.push_back(SceneObject::Create("o")->AddComponent<T>());
    FrameLoop::Step(); // starts them
    return out;
}

void FrameUpdate(benchmark::State& state) {
    World world;
    auto all = Populate<Spinner>();
    for (auto _ : state) FrameLoop::Step();
    benchmark::DoNotOptimize(all.front()->angle);
}

// The same objects, called through a plain loop of virtual calls.
class Base {
public:
    virtual ~Base() = default;
    virtual void Tick() = 0;
};
class PlainSpinner : public Base {
public:
    float angle = 0;
    void Tick() override { angle += Time::deltaTime(); }
};

void FrameUpdate_Baseline(benchmark::State& state) {
    std::vector<std::unique_ptr<Base>> objects;
    for (int i = 0; i < kCount; ++i) objects.push_back(std::make_unique<PlainSpinner>());
    std::vector<Base*> list;
    for (auto& o : objects) list.push_back(o.get());
    for (auto _ : state) {
        for (Base* b : list) b->Tick();
        benchmark::ClobberMemory();
    }
}

void FrameWithoutUpdates(benchmark::State& state) {
    World world;
    auto all = Populate<Idle>();
    for (auto _ : state) FrameLoop::Step();
}

void FrameIdle(benchmark::State& state) {
    World world;
    for (auto _ : state) FrameLoop::Step();
}
} // namespace

BENCHMARK(FrameUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(FrameUpdate_Baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(FrameWithoutUpdates)->Unit(benchmark::kMicrosecond);
BENCHMARK(FrameIdle)->Unit(benchmark::kMicrosecond);

// Timelines: one frame of a director playing six tracks of 200 clips (each watching its clips
// start and end and reporting them), against a plain loop that computes the same weights from
// the same clips and makes the same reports.
#include "engine/base/log.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "story/dialogue/timeline_frame.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

using namespace Engine;

namespace {

struct Stage {
    int heard = 0;
    Ref<TimelineAsset> timeline;
    Stage() {
        Log::SetTerminal(false);
        Time::UseSteppedClock(1.0f / 60);
        SceneManager::CreateScene("Bench");
        timeline = TimelineFrame::SixTracks();
        auto m = Game::DrawCloth::DrawTenEventManager::Instance();
        m->SetEnterClip([this](std::string) { ++heard; });
        m->SetExitClip([this](std::string) { ++heard; });
    }
    ~Stage() {
        auto m = Game::DrawCloth::DrawTenEventManager::Instance();
        m->SetEnterClip(nullptr);
        m->SetExitClip(nullptr);
        FrameLoop::Shutdown();
    }
};

void TimelineFrame(benchmark::State& state) {
    Stage s;
    auto director = SceneObject::Create("Stage")->AddComponent<PlayableDirector>();
    director->Play(s.timeline);
    for (auto _ : state) {
        Time::BeginFrame();
        PlayableDirector::UpdateAll();
    }
    benchmark::DoNotOptimize(s.heard);
}
BENCHMARK(TimelineFrame)->Unit(benchmark::kMicrosecond);

void TimelineFrame_Baseline(benchmark::State& state) {
    Stage s;
    // The same clips, read from the same (shared, changeable) asset each frame; the last
    // weights and names kept beside them.
    struct Watch {
        float last = 0;
        std::string name;
    };
    std::vector<std::vector<Watch>> watches;
    for (const auto& t : s.timeline->tracks) {
        auto& list = watches.emplace_back();
        for (const auto& c : t->clips)
            list.push_back({0, Cast<Game::DrawCloth::DrawTenEventCtrlClip>(c->asset)->template_->name});
    }
    auto manager = Game::DrawCloth::DrawTenEventManager::Instance();
    double time = 0;
    for (auto _ : state) {
        Time::BeginFrame();
        time = std::fmod(time + Time::deltaTime(), s.timeline->duration());
        for (std::size_t k = 0; k < watches.size(); ++k) {
            const auto& clips = s.timeline->tracks[k]->clips;
            for (std::size_t i = 0; i < clips.size(); ++i) {
                const TimelineClip& c = *clips[i];
                const float w = c.WeightAt(time, c.start, c.end());
                Watch& watch = watches[k][i];
                if (w == 0 && watch.last > 0)
                    manager->OnExitClip(watch.name);
                else if (w > 0 && watch.last == 0)
                    manager->OnEnterClip(watch.name);
                watch.last = w;
            }
        }
    }
    benchmark::DoNotOptimize(s.heard);
}
BENCHMARK(TimelineFrame_Baseline)->Unit(benchmark::kMicrosecond);

} // namespace

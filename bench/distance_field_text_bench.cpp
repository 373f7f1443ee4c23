// DistanceFieldText: 200 chat lines (Chinese, English and an emoji each) whose texts change
// every frame, laid out, built and drawn with a warm atlas, against the same lines as bitmap Text.
#include "engine/base/log.h"
#include "engine/graphics/graphics_device.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/distance_field_text.h"
#include "engine/ui/text.h"

#include <benchmark/benchmark.h>

using Engine::MakeRef;
using Engine::Ref;
using Engine::SpriteAsset;
using Engine::Text;
using Engine::Texture2D;
using Engine::TextureFormat;

namespace {

// Two different texts, so that switching a line from one to the other is a real change.
const char* kLines[2] = {"今天的活动 <sprite=1> starts at eight, 大家一起来玩吧!",
                         "<link=\"u:7\">Ann</link>: 明天见, see you tomorrow <sprite=2>"};

// The same canvas, sprites and 200 lines for either text component, so the two benchmarks differ
// only in T. The constructor warms the world up, and each later Step changes every text and runs
// one frame.
template <class T>
struct ChatWorld {
    std::vector<Ref<T>> lines;
    int frame = 0;

    ChatWorld() {
        Engine::Log::SetTerminal(false);
        Engine::Time::UseSteppedClock(1.0f / 60);
        Engine::GraphicsOptions o;
        o.width = 540;
        o.height = 960;
        Engine::GraphicsDevice::Open(o);
        Engine::SceneManager::CreateScene("Bench");
        auto canvas = Engine::SceneObject::Create("Canvas")->AddComponent<Engine::Canvas>();
        auto sheet = MakeRef<Texture2D>(64, 64, TextureFormat::RGBA32, false);
        // Set before any line exists. The 2 by 2 grid gives four sprites, enough for the numbers 1
        // and 2 that kLines uses.
        SpriteAsset::Default(SpriteAsset::FromGrid(sheet, 2, 2, {"a", "b", "c", "d"}));
        for (int i = 0; i < 200; ++i) {
            auto rt = Engine::UI::CreateObject("Line", canvas->transform());
            rt->anchorMin({0, 0});
            rt->anchorMax({0, 0});
            rt->sizeDelta({500, 60});
            rt->anchoredPosition({270, static_cast<float>(10 + (i % 190) * 5)});
            auto t = rt->sceneObject()->template AddComponent<T>();
            // Only the branch for T is compiled, so each component can be set up through its own
            // setters.
            if constexpr (std::is_same_v<T, Text>) {
                t->fontSize(32);
                // Both draw every line of the wrapped text, as a chat line sized to it shows.
                t->verticalOverflow(Engine::VerticalWrapMode::Overflow);
            } else {
                t->fontSize(32.0f);
            }
            lines.push_back(t);
        }
        // Lines alternate between the two texts, so after two steps each has shown both; the timed
        // frames bring no new characters.
        for (int k = 0; k < 3; ++k) Step(); // warm: every glyph drawn once
    }
    ~ChatWorld() {
        lines.clear();
        Engine::FrameLoop::Shutdown();
        Engine::GraphicsDevice::Close();
    }
    void Step() {
        ++frame;
        for (std::size_t i = 0; i < lines.size(); ++i) lines[i]->text(kLines[(frame + i) % 2]);
        Engine::FrameLoop::Step();
    }
};

void DistanceFieldText(benchmark::State& state) {
    ChatWorld<Engine::DistanceFieldText> w;
    for (auto _ : state) w.Step();
}

void DistanceFieldText_Baseline(benchmark::State& state) {
    ChatWorld<Engine::Text> w;
    for (auto _ : state) w.Step();
}

} // namespace

BENCHMARK(DistanceFieldText)->Unit(benchmark::kMillisecond);
BENCHMARK(DistanceFieldText_Baseline)->Unit(benchmark::kMillisecond);

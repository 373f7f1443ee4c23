// MagicText: a frame of 20 looping 50-character magic texts, each outlined by
// ZWMagicText_Outline, each on the canvas of its own that looping gives it; against the same
// texts rebuilt every frame with the engine's Outline. The counter rootRebuilds shows how often
// the screen's own canvas reassembled its batches during the run (0: the animation stays inside
// the texts' canvases).
#include "engine/base/log.h"
#include "engine/graphics/graphics_device.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "text/magic/zw_magic_text.h"
#include "text/shadow/zw_text_shadow.h"

#include <benchmark/benchmark.h>

using namespace Engine;

namespace {

// Builds one screen of 20 text rows and times whole engine frames over it. MagicWorld's flag picks
// the rows' components: animated text with its outline, or plain text with Outline. Its
// constructor opens the device and the scene and steps three frames before timing starts; its
// destructor shuts them down. MagicText just steps frames, as the animation itself changes the
// letters, while the baseline marks each text dirty before every step.
const char* kLine = "Magic letters run one after another: fifty in all!";

struct MagicWorld {
    Ref<Canvas> root;
    std::vector<Ref<Text>> texts;

    explicit MagicWorld(bool magic) {
        Log::SetTerminal(false);
        Time::UseSteppedClock(1.0f / 60);
        GraphicsOptions o;
        o.width = 1080;
        o.height = 1920;
        GraphicsDevice::Open(o);
        SceneManager::CreateScene("Bench");
        root = SceneObject::Create("Canvas")->AddComponent<Canvas>();
        UI::CreateObject("Backdrop", root->transform())->sceneObject()->AddComponent<Image>();
        for (int i = 0; i < 20; ++i) {
            auto rt = UI::CreateObject("Magic", root->transform());
            rt->sizeDelta({1060, 80});
            // Rows are 80 high and stand 90 apart, from y 900 for i = 0 down to -810 for i = 19,
            // so they do not overlap.
            rt->anchoredPosition({0, 900 - 90.0f * static_cast<float>(i)});
            // The object stays inactive while its components are added and their fields set, so it
            // is activated fully configured.
            rt->sceneObject()->SetActive(false);
            auto t = rt->sceneObject()->AddComponent<Text>();
            t->fontSize(36);
            t->text(kLine);
            if (magic) {
                auto m = rt->sceneObject()->AddComponent<Yarlo::ZWMagicText>();
                m->enableAnim = true;
                m->fadein_1 = true;
                m->loop_1 = true;
                m->loopInterval_1 = 0.2f;
                m->perTextInterval_1 = 0.02f;
                m->type_1 = Yarlo::ZWMagicText::Type::Jump;
                m->animCurve_1 = AnimationCurve::Linear(0, 0, 1, 1);
                m->animFactor_1 = 10;
                rt->sceneObject()->AddComponent<ZWMagicText_Outline>()->effectDistance({2, 2});
            } else {
                rt->sceneObject()->AddComponent<Outline>()->effectDistance({2, 2});
            }
            rt->sceneObject()->SetActive(true);
            texts.push_back(t);
        }
        for (int k = 0; k < 3; ++k) FrameLoop::Step();
    }
    ~MagicWorld() {
        texts.clear();
        FrameLoop::Shutdown();
        GraphicsDevice::Close();
    }
};

void MagicText(benchmark::State& state) {
    MagicWorld w(true);
    // Read after the constructor's three frames, so rebuilds caused by setting up are not counted.
    // The reported difference is a total for the run, not a figure per frame.
    const int before = w.root->batchRebuilds();
    for (auto _ : state) FrameLoop::Step();
    state.counters["rootRebuilds"] = w.root->batchRebuilds() - before;
}

void MagicText_Baseline(benchmark::State& state) {
    MagicWorld w(false);
    for (auto _ : state) {
        // Without the mark an unchanged text would have no reason to rebuild its geometry, and the
        // baseline would time idle frames.
        for (const auto& t : w.texts) t->SetVerticesDirty();
        FrameLoop::Step();
    }
}

} // namespace

BENCHMARK(MagicText)->Unit(benchmark::kMillisecond);
BENCHMARK(MagicText_Baseline)->Unit(benchmark::kMillisecond);

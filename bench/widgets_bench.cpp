// The widgets' pixel work, each beside writing and uploading the same pixels directly:
// AtlasPack packs 225 textures of 64 x 64 into the run-time atlas on the CPU path (their pixels
// copied into the atlas, only each new block sent to the device); PickerDrag is one step of a
// drag on the colour picker's ring (the 256 x 256 square rebuilt with its mips, the three slider
// pictures made anew). Counters: PickerDrag's heap growth over 1,000 steps after 1,000 that fill
// the text caches with the fields' numbers (it stays flat), and
// the canvas rebuilds of an unchanged picker screen (none).
#include "engine/base/log.h"
#include "engine/graphics/graphics_device.h"
#include "engine/graphics/texture.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "ui/atlas/dynamic_atlas_manager.h"
#include "ui/widgets/color_picker.h"
#include "ui/widgets/stock_templates.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

using namespace Engine;

namespace {

struct Device {
    explicit Device(int w = 1080, int h = 1920) {
        Log::SetTerminal(false);
        Time::UseSteppedClock(1.0f / 60);
        GraphicsOptions o;
        o.width = w;
        o.height = h;
        GraphicsDevice::Open(o);
        SceneManager::CreateScene("Bench");
    }
    ~Device() {
        FrameLoop::Shutdown();
        GraphicsDevice::Close();
    }
};

std::vector<Ref<Texture2D>> Icons() {
    std::vector<Ref<Texture2D>> icons;
    for (int i = 0; i < 225; ++i) {
        auto t = MakeRef<Texture2D>(64, 64, TextureFormat::RGBA32, false);
        std::vector<Color32> px(64 * 64);
        for (int p = 0; p < 64 * 64; ++p)
            px[static_cast<std::size_t>(p)] =
                Color32(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(p),
                        static_cast<std::uint8_t>(p >> 6), 255);
        t->SetPixels32(px);
        t->Apply(false);
        icons.push_back(t);
    }
    return icons;
}

void AtlasPack(benchmark::State& state) {
    Device device;
    auto icons = Icons();
    auto atlas = Util::DynamicAtlas::DynamicAtlasManager::Instance();
    atlas->Init();
    int packed = 0;
    for (auto _ : state) {
        atlas->kAtlasPaking()->Clear();
        packed = 0;
        for (const auto& icon : icons) {
            Rect r;
            packed += atlas->AddToAtlas(icon, r) ? 1 : 0;
        }
    }
    state.counters["packed"] = packed;
    atlas->UnInit();
}
BENCHMARK(AtlasPack)->Unit(benchmark::kMicrosecond);

void AtlasPack_Baseline(benchmark::State& state) {
    Device device;
    auto icons = Icons();
    // The same blocks the packer chose, written and sent straight into a texture of the atlas's size.
    auto atlas = Util::DynamicAtlas::DynamicAtlasManager::Instance();
    atlas->Init();
    std::vector<RectInt> blocks;
    for (const auto& icon : icons) {
        Rect r;
        atlas->AddToAtlas(icon, r);
        blocks.push_back({static_cast<int>(r.x), static_cast<int>(r.y), 64, 64});
    }
    atlas->UnInit();
    auto target = MakeRef<Texture2D>(1024, 1024, TextureFormat::RGBA32, false, true);
    target->Apply(false);
    for (auto _ : state)
        for (std::size_t i = 0; i < icons.size(); ++i) {
            const RectInt& b = blocks[i];
            target->SetPixels(b.x, b.y, b.width, b.height, icons[i]->GetPixels());
            target->Apply(b, false);
        }
    state.counters["packed"] = static_cast<double>(blocks.size());
}
BENCHMARK(AtlasPack_Baseline)->Unit(benchmark::kMicrosecond);

struct PickerScreen {
    Device device;
    Ref<ColorManager> manager;
    Ref<Canvas> canvas;
    PickerScreen() {
        auto o = SceneObject::Create("Canvas");
        canvas = o->AddComponent<Canvas>();
        SceneObject::Create("EventSystem")->AddComponent<EventSystem>();
        manager =
            StockTemplates::Load("ColorPicker")->Instantiate(o->transform())->GetComponent<ColorManager>();
        for (int i = 0; i < 3; ++i) FrameLoop::Step();
    }
    // The ring's colour at step i: one of 360 hues between red and blue.
    static Color Hue(int i) {
        return Color::Lerp({1, 0, 0, 1}, {0, 0, 1, 1}, static_cast<float>(i % 360) / 360.0f);
    }
};

void PickerDrag(benchmark::State& state) {
    PickerScreen screen;
    ColorManager::isDrag = true;
    int i = 0;
    for (auto _ : state) screen.manager->OnCRGBValueChanged(PickerScreen::Hue(i++));
    // Memory over 1,000 more steps, a frame each (replaced pictures are freed when a frame ends),
    // and what an unchanged screen rebuilds.
    FrameLoop::Step();
    for (int k = 0; k < 1000; ++k) {
        screen.manager->OnCRGBValueChanged(PickerScreen::Hue(k));
        FrameLoop::Step();
    }
    auto before = mallinfo2().uordblks;
    for (int k = 0; k < 1000; ++k) {
        screen.manager->OnCRGBValueChanged(PickerScreen::Hue(k));
        FrameLoop::Step();
    }
    auto after = mallinfo2().uordblks;
    state.counters["heapGrowthKB"] = (static_cast<double>(after) - static_cast<double>(before)) / 1024.0;
    FrameLoop::Step();
    int rebuilds = screen.canvas->batchRebuilds();
    for (int k = 0; k < 10; ++k) FrameLoop::Step();
    state.counters["unchangedRebuilds"] = screen.canvas->batchRebuilds() - rebuilds;
    ColorManager::isDrag = false;
}
BENCHMARK(PickerDrag)->Unit(benchmark::kMicrosecond);

void PickerDrag_Baseline(benchmark::State& state) {
    PickerScreen screen;
    // The same pixels: the square's 256 x 256 gradient with mips, three slider pictures of the
    // slider's size, each written and sent.
    Rect slider = screen.manager->colorToolsPanel->imageB->rectTransform()->rect();
    const int w = static_cast<int>(slider.width), h = static_cast<int>(slider.height);
    auto square = MakeRef<Texture2D>(256, 256, TextureFormat::RGB24, true);
    std::vector<Color32> grid(256 * 256), strip(static_cast<std::size_t>(w * h));
    int i = 0;
    for (auto _ : state) {
        const Color end = PickerScreen::Hue(i++);
        for (int x = 0; x < 256; ++x) {
            const Color top =
                Color{1, 1, 1, 1} + (end - Color{1, 1, 1, 1}) * (static_cast<float>(x) / 255.0f);
            for (int y = 0; y < 256; ++y)
                grid[static_cast<std::size_t>(y * 256 + x)] =
                    Color32::FromColor(top * (static_cast<float>(y) / 255.0f));
        }
        square->SetPixels32(grid);
        square->Apply();
        for (int k = 0; k < 3; ++k) {
            auto t = MakeRef<Texture2D>(w, h, TextureFormat::RGBA32, false);
            for (int x = 0; x < w; ++x) {
                Color c = end;
                (k == 0 ? c.r : k == 1 ? c.g : c.b) = static_cast<float>(x) / static_cast<float>(w);
                const Color32 p = Color32::FromColor(c);
                for (int y = 0; y < h; ++y) strip[static_cast<std::size_t>(y * w + x)] = p;
            }
            t->SetPixels32(strip);
            t->Apply(false);
            t->Destroy();
        }
    }
}
BENCHMARK(PickerDrag_Baseline)->Unit(benchmark::kMicrosecond);

} // namespace

// GuiPass: one frame of the debug console's immediate-mode GUI (the GM window, the frame-rate
// and memory read-outs and a 200-line channel log window): every step of the pass and the
// overlay's mesh. The baseline lays the same texts out with the text generator into one mesh.
#include "core/log/console/debug_console.h"
#include "core/log/console/read_outs.h"
#include "core/log/debug_manager.h"
#include "engine/base/log.h"
#include "engine/graphics/mesh.h"
#include "engine/gui/gui.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/ui/font.h"
#include "engine/ui/text_generator.h"

#include <benchmark/benchmark.h>

using namespace Engine;
using namespace Util::DebugTools;

namespace {

// A scene with the console's windows open and filled. Both benchmarks build it: one times the GUI
// pass over it, the other takes the list of texts it drew.
struct Console {
    Ref<SceneObject> root;
    Console() {
        Log::SetTerminal(false);
        Time::UseSteppedClock(1.0f / 60);
        SceneManager::CreateScene("Bench");
        ConnectDebugConsole();
        root = SceneObject::Create("DebugLogCanvas");
        root->AddComponent<DebugManager>()->OnAwake();
        // Half the lines are Chinese and half English, each with its own number, so no two texts
        // are equal.
        for (int i = 0; i < 200; ++i)
            DebugManager::AddData(DebugTypeEnum::Base,
                                  i % 2 ? "资源加载完成 bundle " + std::to_string(i)
                                        : "connected to the server, line " + std::to_string(i));
        // Has to come before the GM window is fetched by name, as the result is used at once.
        DebugManager::CreateDebugWindow();
        DebugManager::GetWindow("GM")->m_isShow = true;
        auto log = MakeRef<DebugWindows>(Rect{0, 500, 1080, 900});
        log->m_isShow = true;
        DebugManager::m_windowsDic()["Log"] = log;
        root->AddComponent<ShowFPS>();
        auto memory = root->AddComponent<ShowMemory>();
        memory->totalPss = 512 * 1024;
        memory->totalUss = 300 * 1024;
        // Three full rounds put first-time work outside the timing and leave a list of drawn texts
        // for the baseline to read.
        for (int i = 0; i < 3; ++i) {
            FrameLoop::Step();
            GUI::BuildOverlay();
        }
    }
    ~Console() {
        // The dictionary is static and outlives this object; left filled, it would carry these
        // windows into the next benchmark's console.
        DebugManager::m_windowsDic().clear();
        FrameLoop::Shutdown();
    }
};

void GuiPass(benchmark::State& state) {
    Console c;
    for (auto _ : state) {
        // Runs the pass directly instead of a whole frame, so the rest of the frame loop is not
        // measured. The overlay is built second, from what the pass has just drawn.
        GUI::RunPass();
        GUI::BuildOverlay();
    }
    state.counters["texts"] = static_cast<double>(GUI::drawnTexts().size());
    state.counters["vertices"] = GUI::overlayVertexCount();
}
BENCHMARK(GuiPass)->Unit(benchmark::kMicrosecond);

void GuiPass_Baseline(benchmark::State& state) {
    Console c;
    // A copy taken once, so the loop lays out a fixed list and no window code runs inside it.
    const auto texts = GUI::drawnTexts();
    auto generator = MakeRef<TextGenerator>();
    auto mesh = MakeRef<Mesh>();
    std::vector<Vector3> positions;
    std::vector<Color> colors;
    std::vector<Vector2> uvs;
    std::vector<int> indices;
    for (auto _ : state) {
        // Clearing keeps the vectors' capacity, so iterations after the first seldom allocate for
        // them.
        positions.clear();
        colors.clear();
        uvs.clear();
        indices.clear();
        for (const auto& t : texts) {
            TextGenerationSettings s;
            s.font = Font::Default();
            s.fontSize = static_cast<float>(t.fontSize);
            s.richText = false;
            // Overflow in both directions keeps text that is larger than its rectangle from being
            // wrapped or cut.
            s.horizontalOverflow = HorizontalWrapMode::Overflow;
            s.verticalOverflow = VerticalWrapMode::Overflow;
            s.generationExtents = {t.rect.width, t.rect.height};
            s.compact = true;
            generator->Populate(t.text, s);
            for (const UIVertex& v : generator->Verts()) {
                int b = static_cast<int>(positions.size());
                // Moves the vertex from the text's own space to its rectangle's place on the
                // screen, since all texts share one mesh.
                positions.push_back({t.rect.x + v.position.x, t.rect.y + v.position.y, 0});
                colors.push_back(t.color);
                uvs.push_back(v.uv0);
                // Every fourth vertex closes a quad: at b = 7 the indices are 4, 5, 6, 6, 7, 4.
                // This relies on each text giving its vertices in fours; a stray one would shift
                // all the quads after it.
                if (b % 4 == 3) indices.insert(indices.end(), {b - 3, b - 2, b - 1, b - 1, b, b - 3});
            }
        }
        // Positions go in before the triangles, which refer to them by index.
        mesh->vertices(positions);
        mesh->colors(colors);
        mesh->uv(uvs);
        mesh->triangles(indices);
    }
    state.counters["texts"] = static_cast<double>(texts.size());
    // The vectors still hold the last iteration, so this counts the vertices of one pass, not a
    // sum.
    state.counters["vertices"] = static_cast<double>(positions.size());
}
BENCHMARK(GuiPass_Baseline)->Unit(benchmark::kMicrosecond);

} // namespace

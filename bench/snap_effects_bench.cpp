// SnapEffects: a frame of a snapping view of 50 panels, held by a finger while its content moves,
// applying four effects (scale x and y, a turn about y and the alpha of every graphic) to every
// panel; against the same frame with a plain loop that works out the same displacements and
// curve values and sets them on the same panels.
#include "engine/base/log.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/scroll_rect.h"
#include "ui/scroll/snapping_scroll_view.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <vector>

using namespace Engine;

namespace {

constexpr int kPanels = 50;
constexpr float kPitch = 400; // panel width 300 plus a third of it

AnimationCurve Bell(float low, float high) {
    AnimationCurve c;
    c.keys = {{-kPitch * 2, low}, {0, high}, {kPitch * 2, low}};
    return c;
}

struct Carousel {
    Ref<RectTransform> viewport, content;
    std::vector<Ref<RectTransform>> panels;
    std::vector<AnimationCurve> curves{Bell(0.7f, 1), Bell(0.7f, 1), Bell(-40, 0), Bell(0.4f, 1)};
    float x = 0;

    explicit Carousel(bool withView) {
        Log::SetTerminal(false);
        Time::UseSteppedClock(1.0f / 60);
        SceneManager::CreateScene("Bench");
        auto root = SceneObject::Create("UI");
        root->AddComponent<Canvas>();
        auto snap = UI::CreateObject("Snap", root->transform());
        snap->sizeDelta({1080, 800});
        viewport = UI::CreateObject("Viewport", snap);
        viewport->anchorMin({0, 0});
        viewport->anchorMax({1, 1});
        viewport->sizeDelta({});
        content = UI::CreateObject("Content", viewport);
        for (int i = 0; i < kPanels; ++i) {
            auto p = UI::CreateObject("Panel", content);
            p->sizeDelta({300, 400});
            p->anchoredPosition({static_cast<float>(i) * kPitch, 0});
            p->sceneObject()->AddComponent<Image>();
            UI::CreateObject("Face", p)->sceneObject()->AddComponent<Image>();
            panels.push_back(p);
        }
        auto scroll = snap->sceneObject()->AddComponent<ScrollRect>();
        scroll->content(content);
        scroll->viewport(viewport);
        scroll->vertical(false);
        if (withView) {
            auto view = snap->sceneObject()->AddComponent<SnappingScrollView>();
            view->sizeControl = SnappingScrollView::SizeControl::Manual;
            view->size = {300, 400};
            view->automaticLayoutSpacing = 1.0f / 3;
            const char* labels[] = {"localScale.x", "localScale.y", "localRotation.y", "color.a"};
            for (int e = 0; e < 4; ++e)
                view->transitionEffects.emplace_back(labels[e], 0, 1, -kPitch * 2, kPitch * 2,
                                                     curves[static_cast<std::size_t>(e)], view);
            FrameLoop::Step(); // sets itself up
            view->OnBeginDrag(MakeRef<PointerEventData>());
        }
        FrameLoop::Step();
    }
    ~Carousel() { FrameLoop::Shutdown(); }

    /// The finger's move: the content slides a little each frame, to and fro across the row.
    void Slide() {
        x -= 7;
        if (x < -kPitch * (kPanels - 1)) x = 0;
        content->anchoredPosition({x, 0});
    }
};

void SnapEffects(benchmark::State& state) {
    Carousel c(true);
    for (auto _ : state) {
        c.Slide();
        FrameLoop::Step();
    }
    // The effects ran: the panel at the centre stands full size, its far neighbours shrunk.
    float smallest = 1, largest = 0;
    for (auto& p : c.panels) {
        smallest = std::min(smallest, p->localScale().x);
        largest = std::max(largest, p->localScale().x);
    }
    if (!(smallest < 0.75f && largest > 0.9f)) state.SkipWithError("the view applied no effects");
}
BENCHMARK(SnapEffects)->Unit(benchmark::kMicrosecond);

void SnapEffects_Baseline(benchmark::State& state) {
    Carousel c(false);
    std::vector<std::vector<Ref<Graphic>>> graphics;
    for (auto& p : c.panels) graphics.push_back(p->sceneObject()->GetComponentsInChildren<Graphic>(false));
    for (auto _ : state) {
        c.Slide();
        const float centre = c.viewport->position().x;
        for (std::size_t i = 0; i < c.panels.size(); ++i) {
            Transform& t = *c.panels[i];
            const float d = t.position().x - centre;
            t.localScale({c.curves[0].Evaluate(d), t.localScale().y, 0});
            t.localScale({t.localScale().x, c.curves[1].Evaluate(d), 0});
            Vector3 e = t.localEulerAngles();
            e.y = c.curves[2].Evaluate(d);
            t.localRotation(Quaternion::Euler(e));
            const float a = c.curves[3].Evaluate(d);
            for (auto& g : graphics[i]) {
                Color col = g->color();
                col.a = a;
                g->color(col);
            }
        }
        FrameLoop::Step();
    }
    benchmark::DoNotOptimize(c.panels.back()->localScale());
}
BENCHMARK(SnapEffects_Baseline)->Unit(benchmark::kMicrosecond);

} // namespace

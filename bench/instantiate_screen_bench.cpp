// InstantiateScreen: a screen of 200 UI objects (a scaled canvas, a backdrop, a title and 49
// cards of an image, a label, an icon and a button) instantiated from its template, drawn once
// and destroyed, against the same screen built, drawn and destroyed by C++ calls.
#include "engine/assets/template.h"
#include "engine/base/log.h"
#include "engine/graphics/graphics_device.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace Engine;

namespace {

// Each card is four objects (card, label, icon, button), so 49 * 4 + 4 = 200. CardPlace lays them
// out as seven rows of seven.
constexpr int kCards = 49; // with the canvas, the backdrop, the title and the grid: 200 objects

// Holds the engine state for one benchmark run. Declared first in each benchmark, it is destroyed
// last, after the template and the screens have let go of their objects.
struct ScreenWorld {
    ScreenWorld() {
        Log::SetTerminal(false);
        Time::UseSteppedClock(1.0f / 60);
        GraphicsOptions o;
        // A quarter of the 1080 x 1920 reference resolution on both axes, so width and height both
        // ask the canvas scaler for a factor of 0.25.
        o.width = 270;
        o.height = 480;
        GraphicsDevice::Open(o);
        SceneManager::CreateScene("Bench");
    }
    ~ScreenWorld() {
        // The frame loop goes down before the device that its frames draw with.
        FrameLoop::Shutdown();
        GraphicsDevice::Close();
    }
};

// Columns are 130 apart and centred on zero, rows 170 apart going down, which leaves 10 units
// between cards of 120 x 160. The integer division picks the row: card 8 is column 1, row 1, at
// (-260, 430), and card 48 ends the grid at (390, -420).
Vector2 CardPlace(int i) {
    return {-390.0f + static_cast<float>(i % 7) * 130, 600.0f - static_cast<float>(i / 7) * 170};
}

std::string Vec(Vector2 v) {
    return "[" + std::to_string(v.x) + ", " + std::to_string(v.y) + "]";
}

// Describes the same screen as BuildScreen. A change to a size, colour, component or flag belongs
// in both, or the two benchmarks stop measuring equal work.
std::string ScreenJson() {
    // The fields are appended straight after the type, so a non-empty argument must begin with a
    // comma; an empty one leaves a transform with default values.
    auto rect = [](const std::string& fields) {
        return R"({"$type": "Engine.RectTransform")" + fields + "}";
    };
    std::string cards;
    for (int i = 0; i < kCards; ++i) {
        if (i) cards += ",";
        // The index keeps the id unique, because the card's own button refers back to it through
        // $ref as the target to deactivate.
        const std::string id = "card" + std::to_string(i);
        cards +=
            R"({"$id": ")" + id + R"(", "name": "Card", "components": [)" +
            rect(R"(, "sizeDelta": [120, 160], "anchoredPosition": )" + Vec(CardPlace(i))) +
            R"(, {"$type": "Engine.Image", "color": [0.2, 0.3, 0.5, 1]}], "children": [)" +
            R"({"name": "Label", "components": [)" +
            rect(
                R"(, "anchorMin": [0, 1], "anchorMax": [1, 1], "sizeDelta": [0, 40], "anchoredPosition": [0, -20])") +
            R"(, {"$type": "Engine.Text", "text": "Card )" + std::to_string(i) +
            R"(", "fontSize": 24, "alignment": "MiddleCenter", "raycastTarget": false}]},)" +
            R"({"name": "Icon", "components": [)" + rect(R"(, "sizeDelta": [64, 64])") +
            R"(, {"$type": "Engine.Image", "color": [1, 0.8, 0.2, 1], "raycastTarget": false}]},)" +
            R"({"name": "Go", "components": [)" +
            rect(
                R"(, "anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "sizeDelta": [100, 30], "anchoredPosition": [0, 20])") +
            R"(, {"$type": "Engine.Image", "color": [0.9, 0.3, 0.3, 1]}, {"$type": "Engine.Button", "onClick": {"calls": [{"target": {"$ref": ")" +
            id + R"("}, "method": "SetActive", "argument": false}]}}]}]})";
    }
    return R"({"name": "Screen", "roots": [{"name": "Screen", "components": [)" + rect("") +
           R"(, {"$type": "Engine.Canvas"}, {"$type": "Engine.CanvasScaler", "uiScaleMode": "ScaleWithScreenSize", "referenceResolution": [1080, 1920]}, {"$type": "Engine.GraphicRaycaster"}],
    "children": [
      {"name": "Backdrop", "components": [)" +
           rect(R"(, "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0])") +
           R"(, {"$type": "Engine.Image", "color": [0.1, 0.1, 0.15, 1], "raycastTarget": false}]},
      {"name": "Title", "components": [)" +
           rect(
               R"(, "anchorMin": [0.5, 1], "anchorMax": [0.5, 1], "sizeDelta": [900, 120], "anchoredPosition": [0, -80])") +
           R"(, {"$type": "Engine.Text", "text": "Cards", "fontSize": 64, "alignment": "MiddleCenter", "raycastTarget": false}]},
      {"name": "Grid", "components": [)" +
           rect("") + R"(], "children": [)" + cards + "]}]}]}";
}

// Sets size and position only. Callers that need other anchors set them afterwards, and then give
// the position that belongs to those anchors.
Ref<RectTransform> Node(const char* name, const Ref<Transform>& parent, Vector2 size, Vector2 at = {}) {
    auto rt = UI::CreateObject(name, parent);
    rt->sizeDelta(size);
    rt->anchoredPosition(at);
    return rt;
}

// Pass false for hits on pure decoration, such as the backdrop and the icons; cards and buttons
// keep the default and take part in raycasts.
Ref<Image> Paint(const Ref<RectTransform>& rt, Color c, bool hits = true) {
    auto img = rt->sceneObject()->AddComponent<Image>();
    img->color(c);
    img->raycastTarget(hits);
    return img;
}

Ref<Text> Words(const Ref<RectTransform>& rt, std::string text, int size) {
    auto t = rt->sceneObject()->AddComponent<Text>();
    t->text(std::move(text));
    t->fontSize(size);
    t->alignment(TextAnchor::MiddleCenter);
    t->raycastTarget(false);
    return t;
}

// The hand-written counterpart of ScreenJson. The parent links hold the tree together, so the root
// alone is returned and destroying it takes the whole screen along.
Ref<SceneObject> BuildScreen() {
    auto root = UI::CreateObject("Screen", nullptr);
    root->sceneObject()->AddComponent<Canvas>();
    auto scaler = root->sceneObject()->AddComponent<CanvasScaler>();
    scaler->uiScaleMode(CanvasScaler::ScaleMode::ScaleWithScreenSize);
    scaler->referenceResolution({1080, 1920});
    root->sceneObject()->AddComponent<GraphicRaycaster>();
    // The size is added to the span between the anchors. With anchors from (0, 0) to (1, 1), a
    // size of zero therefore fills the canvas.
    auto backdrop = Node("Backdrop", root, {0, 0});
    backdrop->anchorMin({0, 0});
    backdrop->anchorMax({1, 1});
    Paint(backdrop, {0.1f, 0.1f, 0.15f, 1}, false);
    auto title = Node("Title", root, {900, 120});
    title->anchorMin({0.5f, 1});
    title->anchorMax({0.5f, 1});
    title->anchoredPosition({0, -80});
    Words(title, "Cards", 64);
    auto grid = Node("Grid", root, {100, 100});
    for (int i = 0; i < kCards; ++i) {
        auto card = Node("Card", grid, {120, 160}, CardPlace(i));
        Paint(card, {0.2f, 0.3f, 0.5f, 1});
        // Stretched across the card's top edge: the width is the card's 120 plus 0, the height 0
        // plus 40.
        auto label = Node("Label", card, {0, 40});
        label->anchorMin({0, 1});
        label->anchorMax({1, 1});
        label->anchoredPosition({0, -20});
        Words(label, "Card " + std::to_string(i), 24);
        Paint(Node("Icon", card, {64, 64}), {1, 0.8f, 0.2f, 1}, false);
        auto go = Node("Go", card, {100, 30});
        go->anchorMin({0.5f, 0});
        go->anchorMax({0.5f, 0});
        go->anchoredPosition({0, 20});
        Paint(go, {0.9f, 0.3f, 0.3f, 1});
        // The call is stored as target, method name and argument, as the template's onClick entry
        // does, instead of as a C++ closure. Each button targets its own card.
        go->sceneObject()->AddComponent<Button>()->onClickCalls.Add(card->sceneObject(), "SetActive", false);
    }
    return root->sceneObject();
}

/// Shown for one frame (laid out and drawn), then destroyed; the frame that frees it is not
/// measured, on both sides.
void ShowOnce(benchmark::State& state, Ref<SceneObject> screen) {
    // The screen is built while the argument of this function is evaluated, inside the timed loop,
    // so the measure covers building, this frame and the destruction.
    FrameLoop::Step();
    SceneObject::DestroyImmediate(screen);
    state.PauseTiming();
    FrameLoop::Step();
    state.ResumeTiming();
}

void InstantiateScreen(benchmark::State& state) {
    ScreenWorld world;
    // The JSON is written and parsed once, before the loop; an iteration pays for Instantiate but
    // not for parsing.
    Ref<Template> screen = Template::Parse(ScreenJson(), "screen.json");
    for (auto _ : state) ShowOnce(state, screen->Instantiate());
    // Reports the template's own object count, which should read 200 and shows at once if the JSON
    // and kCards drift apart.
    state.counters["objects"] = screen->objectCount();
}

void InstantiateScreen_Baseline(benchmark::State& state) {
    ScreenWorld world;
    // Label strings and component setters run again for each screen, so their cost is part of the
    // baseline.
    for (auto _ : state) ShowOnce(state, BuildScreen());
}

} // namespace

BENCHMARK(InstantiateScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(InstantiateScreen_Baseline)->Unit(benchmark::kMillisecond);

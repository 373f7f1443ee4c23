#include "hub/startup/hub_scenes.h"

#include "engine/assets/bundle/packaged_resources.h"
#include "engine/assets/template.h"
#include "engine/graphics/camera.h"
#include "engine/media/audio_source.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/default_controls.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/layout.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "hub/startup/yarlo_launchers.h"
#include "hub/startup/zw_start_loading.h"

using namespace Engine;

namespace Yarlo {

namespace {

// The palette of the loading screen: a night sky over a warm horizon.
const Color kSkyTop{0.07f, 0.09f, 0.22f, 1};
const Color kSkyLow{0.27f, 0.17f, 0.42f, 1};
const Color kGlow{0.98f, 0.62f, 0.42f, 1};
const Color kInk{0.96f, 0.96f, 1, 1};
const Color kSoft{0.78f, 0.8f, 0.92f, 1};
const Color kTrack{1, 1, 1, 0.16f};

Ref<RectTransform> Node(const char* name, const Ref<Transform>& parent) {
    return UI::CreateObject(name, parent);
}

void Fill(const Ref<RectTransform>& rt) {
    rt->anchorMin({0, 0});
    rt->anchorMax({1, 1});
    rt->sizeDelta({0, 0});
    rt->anchoredPosition({0, 0});
}

// Anchored at (ax, ay) of the parent, size w x h, moved by (x, y).
void Place(const Ref<RectTransform>& rt, float ax, float ay, float w, float h, float x = 0, float y = 0) {
    rt->anchorMin({ax, ay});
    rt->anchorMax({ax, ay});
    rt->sizeDelta({w, h});
    rt->anchoredPosition({x, y});
}

Ref<Image> Paint(const Ref<RectTransform>& rt, Color c, bool rounded = false, float corner = 1) {
    auto img = rt->sceneObject()->AddComponent<Image>();
    if (rounded) {
        img->sprite(DefaultControls::roundedSprite());
        img->type(Image::Type::Sliced);
        img->pixelsPerUnitMultiplier(corner);
    }
    img->color(c);
    img->raycastTarget(false);
    return img;
}

Ref<Text> Words(const Ref<Transform>& parent, const char* name, std::string text, int size, Color c,
                TextAnchor a) {
    auto rt = Node(name, parent);
    Fill(rt);
    auto t = rt->sceneObject()->AddComponent<Text>();
    t->text(std::move(text));
    t->fontSize(size);
    t->color(c);
    t->alignment(a);
    t->raycastTarget(false);
    return t;
}

// A sky: bands from the top colour down to the horizon glow.
void Sky(const Ref<RectTransform>& parent) {
    constexpr int bands = 96;
    for (int i = 0; i < bands; ++i) {
        const float t0 = static_cast<float>(i) / bands, t1 = static_cast<float>(i + 1) / bands;
        auto band = Node("Band", parent);
        band->anchorMin({0, 1 - t1});
        band->anchorMax({1, 1 - t0});
        band->sizeDelta({0, 1});
        const Color c = t0 < 0.7f ? Color::Lerp(kSkyTop, kSkyLow, t0 / 0.7f)
                                  : Color::Lerp(kSkyLow, kGlow, (t0 - 0.7f) / 0.3f * 0.55f);
        Paint(band, c);
    }
    // A few stars.
    const float stars[][3] = {{0.12f, 0.91f, 6}, {0.31f, 0.84f, 4}, {0.52f, 0.95f, 5}, {0.74f, 0.88f, 7},
                              {0.88f, 0.79f, 4}, {0.22f, 0.72f, 3}, {0.63f, 0.76f, 4}, {0.93f, 0.94f, 3},
                              {0.06f, 0.63f, 4}, {0.43f, 0.68f, 3}};
    for (const auto& s : stars) {
        auto star = Node("Star", parent);
        Place(star, s[0], s[1], s[2], s[2]);
        Paint(star, {1, 1, 1, 0.75f}, true, 8);
    }
    // A soft glow rising from the horizon.
    auto glow = Node("Glow", parent);
    Place(glow, 0.5f, 0, 1400, 700, 0, -200);
    Paint(glow, {kGlow.r, kGlow.g, kGlow.b, 0.18f}, true, 0.05f);
}

Ref<SceneObject> PillButton(const char* name, const Ref<Transform>& parent, std::string label, Color fill,
                            Color ink) {
    auto o = DefaultControls::CreateButton(label, parent);
    o->name(name);
    auto img = o->GetComponent<Image>();
    img->color(fill);
    img->pixelsPerUnitMultiplier(1.2f);
    auto text = o->transform()->Find("Text")->GetComponent<Text>();
    text->color(ink);
    text->fontSize(38);
    return o;
}

// A line of text in its own box, anchored at the bottom centre of the screen, (0, y) above it.
Ref<Text> Line(const Ref<RectTransform>& screen, const char* name, float w, float h, float y, int size,
               Color c, TextAnchor a) {
    auto t = Words(screen, name, "", size, c, a);
    Place(Cast<RectTransform>(t->transform()), 0.5f, 0, w, h, 0, y);
    return t;
}

// The title over the sky, and the hidden place for a downloaded background.
void Backdrop(const Ref<RectTransform>& screen) {
    auto bg = Node("ImageBg", screen);
    Fill(bg);
    Sky(bg);
    auto special = Node("specialBg", screen);
    Fill(special);
    auto specialImg = special->sceneObject()->AddComponent<Image>();
    specialImg->preserveAspect(false);
    specialImg->raycastTarget(false);
    special->sceneObject()->SetActive(false);

    auto welcome = Node("WelcomeNote", screen);
    Place(welcome, 0.5f, 0.62f, 900, 360);
    auto title = Words(welcome, "Title", "Yarlo", 150, kInk, TextAnchor::MiddleCenter);
    title->fontStyle(FontStyle::Bold);
    Cast<RectTransform>(title->transform())->offsetMin({0, 120});
    auto glow = title->sceneObject()->AddComponent<Shadow>();
    glow->effectColor({kGlow.r, kGlow.g, kGlow.b, 0.55f});
    glow->effectDistance({0, -6});
}

// The bar: a soft card with the track, the percentage and the stage text.
void ProgressBar(const Ref<RectTransform>& screen) {
    auto card = Node("BarCard", screen);
    Place(card, 0.5f, 0, 680, 190, 0, 400);
    Paint(card, {0.05f, 0.05f, 0.15f, 0.45f}, true, 0.6f);

    auto sliderObject = DefaultControls::CreateSlider(screen);
    auto slider = sliderObject->GetComponent<Slider>();
    auto srt = Cast<RectTransform>(sliderObject->transform());
    // 550 wide: the loading screen stretches the bar's background by (value - 1) * 550.
    Place(srt, 0.5f, 0, 550, 44, 0, 380);
    slider->interactable(false);
    if (auto handle = sliderObject->transform()->Find("Handle Slide Area"))
        handle->sceneObject()->SetActive(false);
    sliderObject->transform()->Find("Background")->GetComponent<Image>()->color(kTrack);
    auto area = Cast<RectTransform>(sliderObject->transform()->Find("Fill Area"));
    auto fill = area->Find("Fill");
    fill->GetComponent<Image>()->color(kGlow);
    // The coloured background behind the fill, which the bar stretches by its right edge.
    auto fillBg = Node("FillBg", area);
    Fill(fillBg);
    fillBg->SetAsFirstSibling();
    auto bgBar = Node("bg", fillBg);
    bgBar->anchorMin({0, 0});
    bgBar->anchorMax({1, 1});
    bgBar->offsetMin({0, 0});
    bgBar->offsetMax({-550, 4.6f});
    Paint(bgBar, {kGlow.r, kGlow.g, kGlow.b, 0.25f}, true, 3);
    auto percent =
        Words(sliderObject->transform(), "TextProgress", "0.00%", 34, kInk, TextAnchor::MiddleRight);
    Cast<RectTransform>(percent->transform())->offsetMin({0, 56});
    Cast<RectTransform>(percent->transform())->offsetMax({0, 56});
    slider->value(0);

    Line(screen, "Note", 550, 60, 436, 34, kSoft, TextAnchor::MiddleLeft);
    Line(screen, "NetSpeed", 550, 50, 320, 28, kSoft, TextAnchor::MiddleRight)
        ->sceneObject()
        ->SetActive(false);
    Line(screen, "TextVersion", 900, 50, 60, 26, {1, 1, 1, 0.5f}, TextAnchor::MiddleCenter)
        ->sceneObject()
        ->SetActive(false);
}

// The way out, the cache button, and the configuration chooser: a column of buttons made from its
// hidden template.
void Buttons(const Ref<RectTransform>& screen) {
    auto exit = PillButton("exitLoadButton", screen, "", {1, 1, 1, 0.14f}, kInk);
    Place(Cast<RectTransform>(exit->transform()), 1, 1, 400, 96, -240, -120);
    exit->transform()->Find("Text")->GetComponent<Text>()->fontSize(34);

    auto clear = PillButton("clearButton", screen, "清除缓存", {1, 1, 1, 0.1f}, kSoft);
    Place(Cast<RectTransform>(clear->transform()), 0, 1, 260, 80, 170, -120);
    clear->SetActive(false);

    auto list = Node("List", screen);
    Place(list, 0.5f, 0.5f, 720, 900, 0, -140);
    auto column = list->sceneObject()->AddComponent<VerticalLayoutGroup>();
    column->spacing(24);
    column->childAlignment(TextAnchor::UpperCenter);
    column->childControlHeight(false);
    column->childControlWidth(false);
    column->childForceExpandHeight(false);
    auto choice = PillButton("Button", list, "", {1, 1, 1, 0.92f}, {0.13f, 0.12f, 0.3f, 1});
    Cast<RectTransform>(choice->transform())->sizeDelta({620, 110});
    choice->SetActive(false);
}

// The health advice of the mainland rating, shown over everything for a few seconds.
void HealthAdvice(const Ref<RectTransform>& screen) {
    auto advice = Node("HealthAdvice", screen);
    Fill(advice);
    Paint(advice, {0.04f, 0.05f, 0.12f, 0.96f})->raycastTarget(true);
    auto adviceText = Words(advice, "Text",
                            "健康游戏忠告\n\n抵制不良游戏，拒绝盗版游戏。\n注意自我保护，谨防受骗上当。\n"
                            "适度游戏益脑，沉迷游戏伤身。\n合理安排时间，享受健康生活。",
                            44, kInk, TextAnchor::MiddleCenter);
    adviceText->lineSpacing(1.4f);
    advice->sceneObject()->SetActive(false);
}

void BuildLoadingScreen(const Ref<Transform>& canvas) {
    auto screen = Node("ZWStartLoading", canvas);
    Fill(screen);
    auto hit = Paint(screen, {0, 0, 0, 0});
    hit->raycastTarget(true); // the host's UI below gets no touches while the hub loads
    Backdrop(screen);
    ProgressBar(screen);
    Buttons(screen);
    HealthAdvice(screen);
    screen->sceneObject()->AddComponent<ZWStartLoading>();
}

void BuildYarlo() {
    auto root = SceneObject::Create("ZWGameRoot");
    auto cameraObject = SceneObject::Create("ZWCamera");
    cameraObject->transform()->SetParent(root->transform(), false);
    auto camera = cameraObject->AddComponent<Camera>();
    camera->clearFlags(CameraClearFlags::SolidColor);
    camera->backgroundColor(kSkyTop);
    camera->enabled(false);
    cameraObject->AddComponent<AudioListener>()->enabled(false);
    auto events = SceneObject::Create("ZWEventSystem");
    events->transform()->SetParent(root->transform(), false);
    events->SetActive(false);
    events->AddComponent<EventSystem>();

    auto canvasObject = SceneObject::Create("ZWLoadingCanvas");
    canvasObject->transform()->SetParent(root->transform(), false);
    auto canvas = canvasObject->AddComponent<Canvas>();
    canvas->renderMode(RenderMode::ScreenSpaceOverlay);
    canvas->sortingOrder(1000);
    auto scaler = canvasObject->AddComponent<CanvasScaler>();
    scaler->uiScaleMode(CanvasScaler::ScaleMode::ScaleWithScreenSize);
    scaler->referenceResolution({1080, 1920});
    scaler->matchWidthOrHeight(0.5f);
    canvasObject->AddComponent<GraphicRaycaster>();
    BuildLoadingScreen(canvasObject->transform());
}

} // namespace

bool BuildHubScene(const std::string& name, const Ref<Scene>& scene) {
    const auto previous = SceneManager::GetActiveScene();
    SceneManager::SetActiveScene(scene);
    bool known = true;
    if (PackagedResources::Exists(name)) {
        if (auto own = Cast<Template>(PackagedResources::Load(name))) own->InstantiateAll(nullptr, scene);
    } else if (name == "Yarlo") {
        BuildYarlo();
    } else if (name == "YarloAppStart" || name == "YarloDemoStart") {
        BuildLauncherScene(name == "YarloAppStart");
    } else {
        known = false;
    }
    if (previous && previous != scene) SceneManager::SetActiveScene(previous);
    return known;
}

} // namespace Yarlo

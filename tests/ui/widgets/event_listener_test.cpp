// The hub's event listener driven from JavaScript by injected touches: taps in a scrolling list
// click (once per 0.3 s, not when the finger moved 22 pixels, none while CanClick is off), drags
// that the listener does not take scroll the list, a quick swipe on a pager is a flick, and press
// feedback moves or scales the button and comes back.
#include "engine/ui/ui_fixture.h"

#include "engine/js/environment.h"
#include "engine/tween/tween.h"
#include "engine/ui/mask.h"
#include "engine/ui/scroll_rect.h"
#include "ui/widgets/zw_ui_event_listener.h"

using namespace UiTesting;

namespace {

struct NoFiles final : Js::Loader {
    bool FileExists(const std::string&) override { return false; }
    std::string ReadFile(const std::string& specifier, std::string&) override { return specifier; }
};

class Listener : public UiFixture {
protected:
    std::unique_ptr<Js::Environment> js;
    Ref<ScrollRect> scroll;
    void SetUp() override {
        UiFixture::SetUp();
        auto canvas = MakeCanvas();
        MakeEventSystem();
        // A list 400 x 300 at (70, 500) whose content holds five rows of 100.
        auto view = UI::CreateObject("List", canvas->transform());
        view->anchorMin({0, 0});
        view->anchorMax({0, 0});
        view->pivot({0, 0});
        view->anchoredPosition({70, 500});
        view->sizeDelta({400, 300});
        view->sceneObject()->AddComponent<Image>()->color(Color(0.1f, 0.1f, 0.1f, 1));
        view->sceneObject()->AddComponent<RectMask2D>();
        auto content = UI::CreateObject("Content", view);
        content->anchorMin({0, 1});
        content->anchorMax({1, 1});
        content->pivot({0, 1});
        content->sizeDelta({0, 500});
        scroll = view->sceneObject()->AddComponent<ScrollRect>();
        scroll->content(content);
        scroll->horizontal(false);
        scroll->vertical(true);
        for (int i = 0; i < 5; ++i) {
            auto row = UI::CreateObject("Row" + std::to_string(i), content);
            row->anchorMin({0, 1});
            row->anchorMax({1, 1});
            row->pivot({0, 1});
            row->sizeDelta({0, 96});
            row->anchoredPosition({0, -100.0f * static_cast<float>(i)});
            row->sceneObject()->AddComponent<Image>()->color(Color(0.3f, 0.5f, 0.8f, 1));
        }
        auto pager =
            MakeImage(canvas->transform(), {270, 200}, {400, 200}, Color(0.8f, 0.4f, 0.2f, 1), "Pager");
        pager->sceneObject()->AddComponent<CanvasGroup>();
        js = std::make_unique<Js::Environment>(MakeRef<NoFiles>());
        js->Eval(R"(
            const E = Native.Engine, L = Native.Yarlo.ZWUIEventListener;
            globalThis.log = [];
            const content = E.SceneObject.Find("Canvas/List/Content").transform;
            for (let i = 0; i < 5; i++) {
                const row = content.GetChild(i).sceneObject;
                L.Get(row, 0, null).onClick.Add((go) => log.push("click " + go.name));
            }
            const pager = L.Get(E.SceneObject.Find("Canvas/Pager"), 1, null);
            pager.onClick.Add((go) => log.push("click pager"));
            pager.onDragStart.Add((go) => log.push("drag start"));
            pager.onDragEnd.Add((go, data, up, down) => log.push("drag end " + up + " " + down));
        )",
                 "listener.js");
        Frames(12); // past the first 0.3 s, in which no click counts
    }
    void TearDown() override {
        Yarlo::ZWUIEventListener::CanClick = true;
        DOTween::KillAll();
        js->Dispose();
        scroll = nullptr;
        UiFixture::TearDown();
    }
    std::vector<std::string> Log() { return js->Eval<std::vector<std::string>>("log.splice(0)"); }
    static void Tap(Vector2 p, Vector2 release) {
        Input::PressTouch(1, p);
        Frames(1);
        Input::ReleaseTouch(1, release);
        Frames(1);
    }
    static void Swipe(Vector2 from, Vector2 to, int steps) {
        Input::PressTouch(1, from);
        Frames(1);
        for (int i = 1; i <= steps; ++i) {
            Input::MoveTouch(1, from + (to - from) * (static_cast<float>(i) / static_cast<float>(steps)));
            Frames(1);
        }
        Input::ReleaseTouch(1, to);
        Frames(1);
    }
};

TEST_F(Listener, TapsClickOncePerThrottleAndNotWhenTheFingerMoved) {
    const Vector2 row0{270, 750};
    Tap(row0, row0);
    EXPECT_EQ(Log(), std::vector<std::string>{"click Row0"});
    Tap(row0, row0); // within 0.3 s of the click
    EXPECT_TRUE(Log().empty());
    Frames(10);
    Tap(row0, row0 + Vector2(21.9f, 21.9f));
    EXPECT_EQ(Log(), std::vector<std::string>{"click Row0"});
    Frames(10);
    Tap(row0, row0 + Vector2(0, 22)); // one row's scroll nudged, but no click
    EXPECT_TRUE(Log().empty());
    Frames(10);
    js->Eval("Native.Yarlo.ZWUIEventListener.CanClick = false");
    Tap(row0, row0);
    EXPECT_TRUE(Log().empty());
}

TEST_F(Listener, DragsTheListenerDoesNotTakeScrollTheListAndSwipesFlick) {
    float before = scroll->verticalNormalizedPosition();
    Swipe({270, 650}, {270, 780}, 10); // up on a row: the list scrolls
    Frames(30);
    EXPECT_LT(scroll->verticalNormalizedPosition(), before);
    EXPECT_TRUE(Log().empty());
    // A quick swipe right on the pager: a flick up; slowly, none.
    Swipe({150, 200}, {260, 200}, 4);
    EXPECT_EQ(Log(), (std::vector<std::string>{"drag start", "drag end true false"}));
    Frames(10);
    Swipe({260, 200}, {150, 200}, 12);
    EXPECT_EQ(Log(), (std::vector<std::string>{"drag start", "drag end false false"}));
    // The pager's canvas group stops blocking while dragged and blocks again after.
    EXPECT_TRUE(SceneObject::Find("Canvas/Pager")->GetComponent<CanvasGroup>()->blocksRaycasts());
}

TEST_F(Listener, PressFeedbackComesBackAndAThrottledPressLeavesNoStep) {
    auto pager = Cast<RectTransform>(SceneObject::Find("Canvas/Pager")->transform());
    const float y = pager->localPosition().y;
    Input::PressTouch(1, {270, 200});
    Frames(1);
    EXPECT_FLOAT_EQ(pager->localPosition().y, y + 10); // mode 1 moves it up while pressed
    Input::ReleaseTouch(1, {270, 200});
    Frames(1);
    EXPECT_FLOAT_EQ(pager->localPosition().y, y);
    EXPECT_EQ(Log(), std::vector<std::string>{"click pager"});
    // Pressed again within 0.3 s (no feedback), released after it: it must not go down.
    Input::PressTouch(1, {270, 200});
    Frames(1);
    Frames(12);
    Input::ReleaseTouch(1, {270, 200});
    Frames(1);
    EXPECT_FLOAT_EQ(pager->localPosition().y, y);
    EXPECT_EQ(Log(), std::vector<std::string>{"click pager"}); // released 0.43 s after the click
}

} // namespace

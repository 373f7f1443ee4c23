// Drag and drop from JavaScript by injected touches: an item in a vertical list moves with a
// sideways drag and reports its drop on a target before the end of the drag, or one frame after
// it when dropped elsewhere; a downward drag scrolls the list and reports nothing.
#include "engine/ui/ui_fixture.h"

#include "engine/js/environment.h"
#include "engine/ui/mask.h"
#include "engine/ui/scroll_rect.h"
#include "ui/widgets/zw_drag_ctrl.h"

using namespace UiTesting;

namespace {

struct NoFiles final : Js::Loader {
    bool FileExists(const std::string&) override { return false; }
    std::string ReadFile(const std::string& specifier, std::string&) override { return specifier; }
};

class DragDrop : public UiFixture {
protected:
    std::unique_ptr<Js::Environment> js;
    Ref<ScrollRect> scroll;
    void SetUp() override {
        UiFixture::SetUp();
        auto canvas = MakeCanvas();
        MakeEventSystem();
        auto view = UI::CreateObject("List", canvas->transform());
        view->anchorMin({0, 0});
        view->anchorMax({0, 0});
        view->pivot({0, 0});
        view->anchoredPosition({70, 500});
        view->sizeDelta({400, 300});
        view->sceneObject()->AddComponent<Image>()->color(Color(0.1f, 0.1f, 0.1f, 1));
        auto content = UI::CreateObject("Content", view);
        content->anchorMin({0, 1});
        content->anchorMax({1, 1});
        content->pivot({0, 1});
        content->sizeDelta({0, 600});
        scroll = view->sceneObject()->AddComponent<ScrollRect>();
        scroll->content(content);
        scroll->horizontal(false);
        auto item = UI::CreateObject("Item", content);
        item->anchorMin({0.5f, 1});
        item->anchorMax({0.5f, 1});
        item->sizeDelta({120, 80});
        item->anchoredPosition({0, -60});
        item->sceneObject()->AddComponent<Image>()->color(Color(0.9f, 0.7f, 0.2f, 1));
        MakeImage(canvas->transform(), {270, 200}, {200, 100}, Color(0.3f, 0.8f, 0.4f, 1), "Slot");
        js = std::make_unique<Js::Environment>(MakeRef<NoFiles>());
        js->Eval(R"(
            const E = Native.Engine, D = Native.ZWDragCtrl;
            globalThis.log = [];
            const item = E.SceneObject.Find("Canvas/List/Content/Item");
            D.Init(item, Native.ZWDragDirection.Horizontal, 7);
            Native.ZWDropCtrl.Init(E.SceneObject.Find("Canvas/Slot"), 1);
            D.onBeginDrag.Add((e) => log.push("begin"));
            D.onEndDrag.Add((e) => log.push("end"));
            D.OnDroped.Add((it, target) => log.push("dropped " + it.name + " " + (target ? target.name : "none")));
        )",
                 "drag.js");
        Frames(2);
    }
    void TearDown() override {
        ZWDragCtrl::onBeginDrag.Clear();
        ZWDragCtrl::onDrag.Clear();
        ZWDragCtrl::onEndDrag.Clear();
        ZWDragCtrl::OnDroped.Clear();
        js->Dispose();
        scroll = nullptr;
        UiFixture::TearDown();
    }
    std::vector<std::string> Log() { return js->Eval<std::vector<std::string>>("log.splice(0)"); }
    /// A finger along the points, one frame each, released at the last.
    static void Path(std::initializer_list<Vector2> points) {
        auto it = points.begin();
        Input::PressTouch(1, *it);
        Frames(1);
        for (++it; it != points.end(); ++it) {
            Input::MoveTouch(1, *it);
            Frames(1);
        }
        Input::ReleaseTouch(1, *(points.end() - 1));
    }
};

TEST_F(DragDrop, ADropOnATargetComesBeforeTheEndAndElsewhereOneFrameAfter) {
    // Dropped on empty space: the end, then a frame later a drop on nothing.
    const Vector2 item{270, 740};
    Path({item, item + Vector2(30, 2), item + Vector2(100, 80), {420, 880}});
    Frames(1);
    EXPECT_EQ(Log(), (std::vector<std::string>{"begin", "end"}));
    Frames(1);
    EXPECT_EQ(Log(), (std::vector<std::string>{"dropped Item none"}));
    Frames(5);
    // From there onto the slot: the drop first, then the end, and nothing a frame later.
    const Vector2 moved{420, 880};
    Path({moved, moved + Vector2(-30, 0), moved + Vector2(-100, -300), {270, 400}, {270, 210}});
    Frames(1);
    EXPECT_EQ(Log(), (std::vector<std::string>{"begin", "dropped Item Slot", "end"}));
    Frames(3);
    EXPECT_TRUE(Log().empty());
    // The item followed the finger onto the slot.
    EXPECT_NEAR(SceneObject::Find("Canvas/List/Content/Item")->transform()->position().y, 210, 1);
}

TEST_F(DragDrop, ADragThatStartsDownwardsScrollsTheListAndReportsNothing) {
    float before = scroll->content()->anchoredPosition().y;
    const Vector2 item{270, 740};
    Path({item, item + Vector2(2, -30), item + Vector2(4, -80), item + Vector2(4, -120)});
    Frames(1);
    EXPECT_NE(scroll->content()->anchoredPosition().y, before);
    Frames(30);
    EXPECT_TRUE(Log().empty());
}

} // namespace

// A UI trigger on a button inside a focus carousel: the trigger takes the drags that start on the
// button, and hands them on to the carousel above it, so the row still follows the finger and
// the drag is no click.
#include "engine/base/file.h"
#include "engine/lua/lua_env.h"
#include "engine/ui/ui_fixture.h"
#include "scripting/ui_events/ui_event_mediator.h"
#include "ui/scroll/fy_scroll_view.h"

using namespace UiTesting;

namespace {

std::string Source(const std::string& rel) {
    const char* root = std::getenv("KALVET_SOURCE_DIR");
    return std::string(root ? root : ".") + "/" + rel;
}

struct HandOver : UiFixture {
    Ref<LuaEnv> env;
    void SetUp() override {
        UiFixture::SetUp();
        env = MakeRef<LuaEnv>();
        try {
            env->DoString(ReadFile(Source("tests/ui/scroll/focus/scripts/carousel.lua")), "carousel");
            // Every shown card's button reports clicks through the mediator.
            env->DoString(R"(
                local M = Native.UIEventMediator
                clicks = 0
                M.OnButtonClickedAction = function() clicks = clicks + 1 end
                for k = 0, view.transform.childCount - 1 do
                  local card = view.transform:GetChild(k)
                  if card.sceneObject.activeSelf then M.RegisterButtonClicked(card:Find("Button"), 0) end
                end
            )",
                          "triggers");
        } catch (const Error& e) {
            FAIL() << e.Message();
        }
        Frames(1);
    }
    void TearDown() override {
        UIEventMediator::OnButtonClickedAction = nullptr;
        env->Dispose();
        UiFixture::TearDown();
    }
    float Position() {
        return static_cast<float>(env->DoString("return view.Scroller.position")[0].AsFloat());
    }
};

} // namespace

TEST_F(HandOver, ADragFromAButtonWithATriggerMovesTheCarouselAndIsNoClick) {
    EXPECT_TRUE(env->DoString("return view.transform:GetChild(1):Find('Button').sceneObject:GetComponent("
                              "Native.UIEventTrigger).parentSv == view")[0]
                    .AsBool());
    // Card 1's button stands at x 450; two cards to the left, 25 pixels a frame.
    Input::PressTouch(0, {450, 480});
    Frames(1);
    for (float x = 425; x >= 65; x -= 25) {
        Input::MoveTouch(0, {x, 480});
        Frames(1);
    }
    Input::MoveTouch(0, {65, 480});
    Frames(15);
    Input::ReleaseTouch(0, {65, 480});
    Frames(12);
    EXPECT_FLOAT_EQ(Position(), 2.0f) << "the carousel followed the finger from where the drag began";
    EXPECT_EQ(env->DoString("return clicks")[0].AsInt(), 0);
    // A plain tap on the focused card's button still clicks.
    Input::PressTouch(0, {270, 480});
    Frames(1);
    Input::ReleaseTouch(0, {270, 480});
    Frames(1);
    EXPECT_EQ(env->DoString("return clicks")[0].AsInt(), 1);
}

// A carousel built from Lua (scripts/snapping.lua) paged by fingers: swipes and taps on its
// buttons and dots page it across the wrap seam, Add, Remove and the 1-based helpers keep the
// right card centred, and the picture, left as snapping_540x960.png (support/pictures.h says
// where), shows the neighbours shrunk, dimmed and turned.
#include "engine/ui/ui_fixture.h"

#include "engine/base/file.h"
#include "engine/lua/lua_env.h"
#include "ui/scroll/snapping_scroll_view.h"

using namespace UiTesting;

namespace {

std::string Source(const std::string& rel) {
    const char* root = std::getenv("KALVET_SOURCE_DIR");
    return std::string(root ? root : ".") + "/" + rel;
}

class Paging : public UiFixture {
protected:
    Ref<LuaEnv> env;
    Ref<SnappingScrollView> view;
    std::vector<std::string> errors;
    Callback<void(const std::string&, const std::string&, LogLevel)> listen =
        [this](const std::string& text, const std::string&, LogLevel level) {
            if (level == LogLevel::Error || level == LogLevel::Exception) errors.push_back(text);
        };

    void SetUp() override {
        UiFixture::SetUp();
        Log::Notice().Add(listen);
        env = MakeRef<LuaEnv>();
        env->DoString(ReadFile(Source("tests/ui/scroll/scripts/snapping.lua")), "snapping");
        view = env->Global<Ref<SnappingScrollView>>("view");
        Frames(3);
    }
    void TearDown() override {
        view = nullptr;
        env->Dispose();
        Log::Notice().Remove(listen);
        UiFixture::TearDown();
    }

    std::string Centred() { return env->DoString("return Centred()").at(0).AsString(); }
    void Run(const std::string& lua) { env->DoString(lua, "test"); }

    /// A finger across the cards (the view's centre is 555 pixels up), with the jitter of a real
    /// finger: a move along one axis alone tells no direction.
    static void Swipe(float fromX, float toX) {
        const float y = 555;
        Input::PressTouch(0, {fromX, y});
        Frames(1);
        for (int i = 1; i <= 6; ++i) {
            Input::MoveTouch(0,
                             {fromX + (toX - fromX) * static_cast<float>(i) / 6, y + (i % 2 ? 1.0f : -1.0f)});
            Frames(1);
        }
        Input::ReleaseTouch(0, {toX, y});
        Frames(90);
    }
    static void Tap(Vector2 at) {
        Input::PressTouch(0, at);
        Frames(1);
        Input::ReleaseTouch(0, at);
        Frames(90);
    }
    /// The dot of the 0-based panel, with n dots in the row.
    static Vector2 Dot(int i, int n = 7) {
        return {270 + (static_cast<float>(i) - (n - 1) / 2.0f) * 60, 240};
    }
};

} // namespace

TEST_F(Paging, SwipesAndTapsPageAcrossTheSeamAndEditsKeepTheCentredCard) {
    ASSERT_TRUE(view);
    EXPECT_EQ(Centred(), "P1");
    EXPECT_EQ(view->CurrentPanel(), 0);

    Swipe(330, 230);
    EXPECT_EQ(Centred(), "P2") << "a swipe to the left goes to the next card";
    EXPECT_EQ(view->CurrentPanel(), 1);
    Swipe(230, 330);
    Swipe(230, 330);
    EXPECT_EQ(Centred(), "P7") << "two to the right cross the seam";
    EXPECT_EQ(view->CurrentPanel(), 6);
    Tap({420, 130});
    EXPECT_EQ(Centred(), "P1") << "the next button crosses it back";
    Tap({120, 130});
    Tap({120, 130});
    EXPECT_EQ(Centred(), "P6") << "the previous button";
    Tap(Dot(4));
    EXPECT_EQ(Centred(), "P5") << "a dot goes to its card";
    EXPECT_EQ(view->CurrentPanel(), 4);
    EXPECT_TRUE(view->Toggles()[4]->isOn());
    EXPECT_FALSE(view->Toggles()[3]->isOn());
    Tap({270, 430});
    EXPECT_EQ(env->DoString("return likes.P5").at(0).AsInt(), 1) << "the centred card's own button";
    EXPECT_EQ(env->DoString("return changes").at(0).AsInt(), 7);

    Run("AddToFront('P0')");
    Frames(30);
    EXPECT_EQ(Centred(), "P5") << "a card added in front leaves the shown card centred";
    EXPECT_EQ(view->TargetPanel(), 5);
    Run("GoTo(1)");
    Frames(150);
    EXPECT_EQ(Centred(), "P0") << "the helper counts from 1";
    Run("RemoveAt(3)");
    Frames(30);
    EXPECT_EQ(Centred(), "P0");
    Run("RemoveAt(0)");
    Frames(30);
    EXPECT_EQ(Centred(), "P1") << "removing the centred card shows the one after it";
    EXPECT_EQ(view->NumberOfPanels(), 6);
    Swipe(230, 330);
    EXPECT_EQ(Centred(), "P7") << "the seam after the edits";
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(Paging, TheNeighboursShowShrunkDimmedAndTurned) {
    Run("GoTo(4)");
    Frames(150);
    ASSERT_EQ(Centred(), "P4");
    Save("snapping_540x960.png");
    auto shot = Shot();
    auto bright = [&](int x, int y) {
        Color c = shot->GetPixel(x, y);
        return (c.r + c.g + c.b) / 3;
    };
    // The centred card's white face, and the right neighbour's face seen at 40 %.
    EXPECT_GT(bright(270, 475), 0.9f);
    auto right = view->Panels()[4]->transform()->Find("Root@/Card");
    auto corners = dynamic_cast<RectTransform*>(right.Get())->GetWorldCorners();
    const float left = std::min(corners[0].x, corners[2].x), rightEdge = std::max(corners[0].x, corners[2].x);
    ASSERT_GT(left, 400) << "the right neighbour stands at the edge";
    const int mid = static_cast<int>((left + std::min(rightEdge, 539.0f)) / 2);
    EXPECT_LT(bright(mid, 483), 0.75f) << "dimmed";
    EXPECT_GT(bright(mid, 483), 0.25f) << "but there";
    EXPECT_LT(rightEdge - left, 0.85f * 220 * 0.7f) << "narrowed by its scale and its turn";

    // Skewed: the far edge of the turned card is shorter than the near one.
    const Color backdrop = shot->GetPixel(static_cast<int>(left) - 6, 555);
    auto top = [&](int x) {
        for (int y = 790; y > 555; --y)
            if (!Near(shot->GetPixel(x, y), backdrop, 0.04f)) return y;
        return 555;
    };
    const int nearTop = top(static_cast<int>(left) + 4);
    const int farTop = top(static_cast<int>(std::min(rightEdge, 539.0f)) - 4);
    EXPECT_GT(nearTop - farTop, 3) << "near edge top " << nearTop << ", far edge top " << farTop;
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// Long lists as a game drives them: Lua builds a pooled grid of 10,000 cells, the same list as a
// loop grid, a loop column, a focus carousel, a number picker and a slider switch; injected
// touches drag them on the stepped clock, and every cell on screen shows its own index where the
// cell geometry puts it. Then the bad input that scripts and templates can give.
#include "engine/base/file.h"
#include "engine/lua/lua_env.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui_fixture.h"
#include "ui/scroll/kalvet_scroll_view.h"
#include "ui/scroll/loop_layouts.h"

#include <cmath>

using namespace UiTesting;

namespace {

std::string Source(const std::string& rel) {
    const char* root = std::getenv("KALVET_SOURCE_DIR");
    return std::string(root ? root : ".") + "/" + rel;
}

struct Lists : UiFixture {
    Ref<LuaEnv> env;
    std::vector<std::string> errors;
    Callback<void(const std::string&, const std::string&, LogLevel)> listen;

    void SetUp() override {
        UiFixture::SetUp(); // 540 x 960
        listen = [this](const std::string& text, const std::string&, LogLevel level) {
            if (level == LogLevel::Error || level == LogLevel::Exception) errors.push_back(text);
        };
        Log::Notice().Add(listen);
        env = MakeRef<LuaEnv>();
        try {
            env->DoString(ReadFile(Source("tests/ui/scroll/lists/scripts/lists.lua")), "lists");
        } catch (const Error& e) {
            FAIL() << e.Message();
        }
    }
    void TearDown() override {
        Log::Notice().Remove(listen);
        env->Dispose();
        UiFixture::TearDown();
    }
    void Run(const std::string& code) {
        try {
            env->DoString(code, "step");
        } catch (const Error& e) {
            ADD_FAILURE() << code << ": " << e.Message();
        }
    }
    Value Lua(const std::string& expression) {
        try {
            auto v = env->DoString("return " + expression, "probe");
            return v.empty() ? Value() : v[0];
        } catch (const Error& e) {
            ADD_FAILURE() << expression << ": " << e.Message();
            return Value();
        }
    }
    /// Errors logged since the last call, other than the view's own creation line.
    std::vector<std::string> TakeErrors() {
        std::vector<std::string> out;
        for (auto& e : errors)
            if (e != "KalvetScrollView已废弃，请使用LoopGridLayout") out.push_back(e);
        errors.clear();
        return out;
    }

    /// A finger down at from, moved in steps of at most 25 pixels a frame to to, held still for
    /// hold frames and lifted.
    static void Drag(Vector2 from, Vector2 to, int hold = 20) {
        Input::PressTouch(0, from);
        Frames(1);
        const Vector2 d = to - from;
        const int steps = std::max(1, static_cast<int>(std::ceil(d.magnitude() / 25)));
        for (int k = 1; k <= steps; ++k) {
            Input::MoveTouch(0, from + d * (static_cast<float>(k) / steps));
            Frames(1);
        }
        Frames(hold);
        Input::ReleaseTouch(0, to);
        Frames(1);
    }
    static void Tap(Vector2 at) {
        Input::PressTouch(0, at);
        Frames(1);
        Input::ReleaseTouch(0, at);
        Frames(1);
    }

    /// Every active cell of the pooled grid stands where cell i goes and shows i; the shown ones
    /// are exactly the window of the first visible line. Returns the first shown index.
    int CheckGrid(int count) {
        auto cells = env->DoString("local c, ok = GridCells(); return c, ok", "probe");
        EXPECT_TRUE(cells[1].AsBool()) << "each cell's label and name are its index";
        const auto& list = cells[0].AsList();
        const float y = static_cast<float>(Lua("gridContent.anchoredPosition.y").AsFloat());
        const int line = static_cast<int>(std::floor(std::max(y, 0.0f) / 80));
        const int first = line * 3, last = std::min(first + 27 - 1, count - 1);
        EXPECT_EQ(static_cast<int>(list.size()), last - first + 1) << "at y " << y;
        int expect = first;
        for (const Value& c : list) {
            const auto& v = c.AsList();
            const int i = static_cast<int>(v[0].AsInt());
            EXPECT_EQ(i, expect++);
            EXPECT_FLOAT_EQ(static_cast<float>(v[1].AsFloat()), 10 + 160.0f * static_cast<float>(i % 3)) << i;
            EXPECT_FLOAT_EQ(static_cast<float>(v[2].AsFloat()), -10 - 80.0f * static_cast<float>(i / 3)) << i;
        }
        return first;
    }
};

} // namespace

TEST_F(Lists, InjectedTouchesDragATenThousandCellGridAndEveryCellShowsItsIndexWhereItStands) {
    Run("BuildGrid(10000)");
    EXPECT_TRUE(Lua("Cells.inited").AsBool()) << "AfterInitCallback";
    EXPECT_EQ(Lua("grid.maxShowdCellCount").AsInt(), 27) << "ceil(600 / 80 + 1) lines of 3";
    EXPECT_FLOAT_EQ(static_cast<float>(Lua("gridContent.sizeDelta.y").AsFloat()), 20 + 70 * 3334 + 10 * 3333);
    // The first screenful comes one cell a frame, then the notice.
    Frames(10);
    EXPECT_EQ(Lua("results.activations").AsInt(), 10);
    EXPECT_EQ(Lua("results.notices").AsInt(), 0);
    Frames(20);
    EXPECT_EQ(Lua("results.notices").AsInt(), 1);
    EXPECT_EQ(CheckGrid(10000), 0);

    // A drag of 400 pixels upwards: the content follows the finger from where the drag began.
    Drag({270, 300}, {270, 700});
    const float y = static_cast<float>(Lua("gridContent.anchoredPosition.y").AsFloat());
    EXPECT_NEAR(y, 375, 1) << "400 less the 25 before the drag began";
    EXPECT_EQ(CheckGrid(10000), 12);
    EXPECT_LE(Lua("grid.PoolSize").AsInt(), 27 + 4) << "clones stay at one screenful";
    Frames(1);
    Save("kalvet_grid_540x960.png");
    // On screen: the cell at line 5, column 1 (index 16) sits in the view at its place.
    auto shot = Shot();
    // The grid's top-left corner is at (30, 780) on screen; cell 16's middle is 10 + 160 + 75 to
    // the right and 10 + 400 + 35 - 375 down.
    EXPECT_TRUE(Near(shot->GetPixel(30 + 245 + 50, 780 - 70 + 25), Color(1, 0.8f, 0.5f)))
        << "cell 16 is the orange of index 16 % 3";

    // A flick coasts far down the list, and the window follows it.
    Input::PressTouch(0, {270, 200});
    Frames(1);
    for (float p = 260; p <= 800; p += 90) {
        Input::MoveTouch(0, {270, p});
        Frames(1);
    }
    Input::ReleaseTouch(0, {270, 800});
    Frames(120);
    const float coasted = static_cast<float>(Lua("gridContent.anchoredPosition.y").AsFloat());
    EXPECT_GT(coasted, y + 1000) << "inertia carried it on";
    CheckGrid(10000);

    // Jumps by code, at once and gliding, and to the end.
    Run("grid:ScrollTo(5000, false)");
    EXPECT_EQ(CheckGrid(10000), 4998);
    EXPECT_EQ(Lua("grid:GetItemByIndex(5000).name").AsString(), "5000");
    EXPECT_TRUE(Lua("grid:GetItemByIndex(4000) == nil").AsBool());
    Run("grid:ScrollTo(9999, true)");
    Frames(12);
    EXPECT_FLOAT_EQ(static_cast<float>(Lua("gridContent.anchoredPosition.y").AsFloat()),
                    20 + 70 * 3334 + 10 * 3333 - 600.0f);
    EXPECT_EQ(CheckGrid(10000), 9978) << "the last 22 cells";
    Frames(1);
    Save("kalvet_grid_end_540x960.png");
    EXPECT_LE(Lua("grid.PoolSize").AsInt(), 27 + 4);
    EXPECT_FALSE(Lua("results.bad").AsBool());
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
}

TEST_F(Lists, CountsStartIndexesAndShortContent) {
    // A start index counts cells from 1: cell 31 is on line 10.
    Run("g = BuildGrid(nil, 0); g:SetCellCount(9)");
    // 9 cells fit (3 lines of 80 in 600): all stay, and the view stays at the top.
    EXPECT_EQ(Lua("results.notices").AsInt(), 1) << "with deferral off the notice comes at the last cell";
    EXPECT_EQ(CheckGrid(9), 0);
    // Lowering the count hides the clones at and beyond it, raising shows them again.
    Run("g:SetCellCount(4)");
    EXPECT_EQ(CheckGrid(4), 0);
    Run("g:SetCellCount(0)");
    EXPECT_EQ(Lua("#GridCells()").AsInt(), 0);
    Run("g:SetCellCount(100000)");
    Run("g:ScrollTo(99999, false)");
    CheckGrid(100000);
    // Shrinking under the scrolled place jumps back to the top.
    Run("g:SetCellCount(30)");
    EXPECT_FLOAT_EQ(static_cast<float>(Lua("gridContent.anchoredPosition.y").AsFloat()), 0);
    EXPECT_EQ(CheckGrid(30), 0);
    // Both axes on: a vertical list all the same.
    Run("Native.Engine.SceneObject.Find('Grid'):GetComponent(Native.Engine.ScrollRect).horizontal = true;"
        "g:SetCellCount(31)");
    EXPECT_EQ(CheckGrid(31), 0);
    // A second Init is ignored.
    Run("g:Init(nil, nil, 0, 0)");
    EXPECT_TRUE(Lua("g.LuaClass == Cells").AsBool()) << "the class table comes back as itself";
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
}

TEST_F(Lists, AStartIndexShowsItsLineFirstAndZeroCellsNoticeAtOnce) {
    Run("BuildGrid(0)");
    EXPECT_EQ(Lua("results.notices").AsInt(), 1) << "zero cells: the notice at once";
    Run("Native.Engine.SceneObject.DestroyImmediate(grid.sceneObject)");
    // startIndex 31 with 3 a line: line 10 comes first.
    Run(R"(
        local E = Native.Engine
        local g = Native.Engine.DefaultControls.CreateScrollView(root.transform)
        g.transform.sizeDelta = E.Vector2(480, 600)
        g:GetComponent(E.ScrollRect).horizontal = false
        gridContent = g:GetComponent(E.ScrollRect).content
        v = g:AddComponent(Native.KalvetScrollView)
        v.cellWidth, v.cellHeight, v.cellWidthSpace, v.cellHeightSpace = 150, 70, 10, 10
        v.maskAdjustX, v.maskAdjustY, v.perLineMaxCount = 10, 10, 3
        local cell = E.UI.CreateObject("Cell", root.transform)
        cell.sizeDelta = E.Vector2(150, 70)
        cell.sceneObject:AddComponent(E.Image)
        local l = E.UI.CreateObject("Label", cell)
        l.sceneObject:AddComponent(E.Text)
        v:Init(Cells, cell.sceneObject, 0, 31)
    )");
    Run("v:SetCellCount(1000)");
    Frames(30);
    EXPECT_FLOAT_EQ(static_cast<float>(Lua("gridContent.anchoredPosition.y").AsFloat()), 800);
    EXPECT_EQ(CheckGrid(1000), 30);
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
}

// A count lowered before the first screen is full used to leave the notice waiting for a cell
// beyond the count: it now comes at the new last cell.
TEST_F(Lists, ACountLoweredBeforeTheFirstScreenIsFullStillGivesTheNotice) {
    Run("BuildGrid(100)");
    Frames(6); // cells 0 to 5 or so shown, the rest waiting
    EXPECT_EQ(Lua("results.notices").AsInt(), 0);
    Run("grid:SetCellCount(3)");
    EXPECT_EQ(Lua("results.notices").AsInt(), 1) << "cell 2 already shows: at once";
    Frames(5);
    EXPECT_EQ(Lua("results.notices").AsInt(), 1);
    EXPECT_EQ(CheckGrid(3), 0);

    // And when the new last cell has not shown yet, the notice comes with it.
    Run("BuildGrid(100)");
    Frames(1);
    Run("results.notices = 0; grid:SetCellCount(6)");
    EXPECT_EQ(Lua("results.notices").AsInt(), 0);
    Frames(8);
    EXPECT_EQ(Lua("results.notices").AsInt(), 1);
    EXPECT_EQ(CheckGrid(6), 0);
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
}

TEST_F(Lists, TheLoopGridShowsTheSameListWithTwentySevenChildren) {
    Run("BuildLoopGrid(10000)");
    Frames(1);
    EXPECT_FLOAT_EQ(static_cast<float>(Lua("loopView.content.sizeDelta.y").AsFloat()), 20 + 80 * 3334 - 10.0f)
        << "the group takes the whole list's height";
    // Children stand where the entries of a full grid stand: entry g at column g % 3, line g / 3.
    auto check = [&](const char* when) {
        const int start = static_cast<int>(Lua("loopStart").AsInt());
        for (int i = 1; i <= 27; ++i) {
            const std::string c = "loopChildren[" + std::to_string(i) + "]";
            if (!Lua(c + ".sceneObject.activeSelf").AsBool()) continue;
            const int g = start + i - 2;
            EXPECT_EQ(Lua(c + ".sceneObject.name").AsString(), std::to_string(g)) << when;
            EXPECT_FLOAT_EQ(static_cast<float>(Lua(c + ".anchoredPosition.x").AsFloat()),
                            10 + 160.0f * static_cast<float>(g % 3) + 75)
                << when << " entry " << g;
            EXPECT_FLOAT_EQ(static_cast<float>(Lua(c + ".anchoredPosition.y").AsFloat()),
                            -10 - 80.0f * static_cast<float>(g / 3) - 35)
                << when << " entry " << g;
        }
    };
    check("at the top");
    Drag({270, 300}, {270, 700});
    EXPECT_GT(Lua("loopStart").AsInt(), 1);
    check("after a drag");
    // Dragged to the end: the last entry stands at the bottom of the list.
    Run("loopView.verticalNormalizedPosition = 0");
    Frames(2);
    check("at the end");
    EXPECT_EQ(Lua("loopChildren[1].sceneObject.name").AsString(), "9975");
    Save("loop_grid_end_540x960.png");
    // SetMaxCount with the same value changes nothing, with another it resizes at once.
    Run("loopGrid:SetMaxCount(30)");
    EXPECT_FLOAT_EQ(static_cast<float>(Lua("loopView.content.sizeDelta.y").AsFloat()), 20 + 80 * 10 - 10.0f);
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
}

TEST_F(Lists, LoopGridCornersAndAxesMirrorAgainstTheWholeList) {
    Run(R"(
        local E = Native.Engine
        local host = E.UI.CreateObject("G", root.transform)
        host.sizeDelta = E.Vector2(400, 400)
        g = host.sceneObject:AddComponent(Native.LoopGridLayoutGroup)
        g.cellSize = E.Vector2(100, 50)
        g.constraint = E.GridLayoutGroup.Constraint.FixedColumnCount
        g.constraintCount = 4
        kids = {}
        for i = 1, 8 do kids[i] = E.UI.CreateObject("K" .. i, host) end
        g:SetMaxCount(40)
        g:SetStartIndex(31)
        E.LayoutRebuilder.ForceRebuildLayoutImmediate(host)
    )");
    // Entry 31 (0-based 30) of four columns: row 7, column 2.
    EXPECT_FLOAT_EQ(static_cast<float>(Lua("kids[1].anchoredPosition.x").AsFloat()), 250);
    EXPECT_FLOAT_EQ(static_cast<float>(Lua("kids[1].anchoredPosition.y").AsFloat()), -375);
    // A lower-right start corner mirrors against the ten rows and four columns of all 40.
    Run("g.startCorner = Native.Engine.GridLayoutGroup.Corner.LowerRight;"
        "Native.Engine.LayoutRebuilder.ForceRebuildLayoutImmediate(g.transform)");
    EXPECT_FLOAT_EQ(static_cast<float>(Lua("kids[1].anchoredPosition.x").AsFloat()), 150);
    EXPECT_FLOAT_EQ(static_cast<float>(Lua("kids[1].anchoredPosition.y").AsFloat()), -125);
    // maxCount 0: a plain grid of the children, shifted by the start index.
    Run("g.startCorner = Native.Engine.GridLayoutGroup.Corner.UpperLeft; g:SetMaxCount(0); "
        "g:SetStartIndex(2);"
        "Native.Engine.LayoutRebuilder.ForceRebuildLayoutImmediate(g.transform)");
    EXPECT_FLOAT_EQ(static_cast<float>(Lua("kids[1].anchoredPosition.x").AsFloat()), 150);
    EXPECT_FLOAT_EQ(static_cast<float>(Lua("kids[8].anchoredPosition.y").AsFloat()), -125);
    EXPECT_FLOAT_EQ(static_cast<float>(Lua("kids[8].anchoredPosition.x").AsFloat()), 50);
    EXPECT_FLOAT_EQ(static_cast<float>(Lua("g.transform.sizeDelta.y").AsFloat()), 100);
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
}

TEST_F(Lists, TheLoopColumnPutsItsChildrenWhereAFullColumnPutsTheEntries) {
    Run("lengths = {}; for i = 1, 40 do lengths[i] = 40 + (i % 3) * 30 end; BuildLoopColumn(lengths, 6, 11)");
    // 40 entries and their spacing after each, 20 + 20 padding.
    double total = 40;
    for (int i = 1; i <= 40; ++i) total += 40 + (i % 3) * 30 + 10;
    EXPECT_FLOAT_EQ(static_cast<float>(Lua("loopColumn.transform.sizeDelta.y").AsFloat()),
                    static_cast<float>(total));
    for (int c = 1; c <= 6; ++c) {
        const std::string child = "loopColumn.transform:GetChild(" + std::to_string(c - 1) + ")";
        const std::string entry = "fullColumn:GetChild(" + std::to_string(c + 9) + ")";
        EXPECT_FLOAT_EQ(static_cast<float>(Lua(child + ".anchoredPosition.y").AsFloat()),
                        static_cast<float>(Lua(entry + ".anchoredPosition.y").AsFloat()))
            << "child " << c << " stands where entry " << c + 10 << " does";
        EXPECT_FLOAT_EQ(static_cast<float>(Lua(child + ".sizeDelta.y").AsFloat()),
                        static_cast<float>(Lua(entry + ".sizeDelta.y").AsFloat()));
        EXPECT_FLOAT_EQ(static_cast<float>(Lua(child + ".anchoredPosition.x").AsFloat()), 5 + 100);
    }
    // Three entries of 100 with spacing 10 and no padding: 330.
    Run("loopColumn.padding = Native.Engine.RectOffset(0, 0, 0, 0); loopColumn.LengthList = {100, 100, 100};"
        "loopColumn:OnLengthChange()");
    EXPECT_FLOAT_EQ(static_cast<float>(Lua("loopColumn.transform.sizeDelta.y").AsFloat()), 330);
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
}

TEST_F(Lists, InjectedDragsTakeALoopColumnEndToEndWithEveryRowWhereItsEntryStands) {
    Run("BuildDraggedColumn(60, 12)");
    Frames(1);
    // Entry i (from 1) has height 60 + (i % 3) * 30; its top is 20 + the heights and gaps before.
    std::vector<float> top(62, 0);
    top[1] = 20;
    for (int i = 1; i <= 60; ++i) top[i + 1] = top[i] + static_cast<float>(60 + (i % 3) * 30) + 10;
    const float total = top[61] + 20; // the spacing after the last entry counts too
    EXPECT_FLOAT_EQ(static_cast<float>(Lua("draggedView.content.sizeDelta.y").AsFloat()), total);
    auto check = [&](const std::string& when) {
        const float y = static_cast<float>(Lua("draggedView.content.anchoredPosition.y").AsFloat());
        const int first = static_cast<int>(Lua("draggedFirst").AsInt());
        for (int k = 1; k <= 12; ++k) {
            const std::string row = "draggedRows[" + std::to_string(k) + "]";
            const int entry = first + k - 1;
            EXPECT_EQ(Lua(row + ".sceneObject.name").AsString(), std::to_string(entry)) << when;
            const float h = static_cast<float>(60 + (entry % 3) * 30);
            EXPECT_FLOAT_EQ(static_cast<float>(Lua(row + ".anchoredPosition.y").AsFloat()),
                            -top[entry] - h / 2)
                << when << " entry " << entry;
            EXPECT_FLOAT_EQ(static_cast<float>(Lua(row + ".sizeDelta.y").AsFloat()), h) << when;
        }
        // The rows cover the view: the first starts at or above its top, the last ends below it.
        const int last = first + 11;
        EXPECT_LE(top[first] - 10, std::max(y, 20.0f)) << when; // or the gap above it
        EXPECT_GE(top[last] + static_cast<float>(60 + (last % 3) * 30), std::min(y + 600, top[61] - 10))
            << when;
        return y;
    };
    check("at the top");
    float y = 0;
    for (int k = 0; k < 12; ++k) {
        Drag({270, 250}, {270, 750});
        Frames(30); // past the end it springs back
        y = check("drag " + std::to_string(k));
    }
    EXPECT_NEAR(y, total - 600, 1) << "at the end";
    EXPECT_EQ(Lua("draggedFirst").AsInt(), 49);
    Frames(1);
    Save("loop_column_end_540x960.png");
    for (int k = 0; k < 12; ++k) {
        Drag({270, 750}, {270, 250});
        Frames(30);
        y = check("back " + std::to_string(k));
    }
    EXPECT_NEAR(y, 0, 1) << "back at the top";
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
}

TEST_F(Lists, TheFocusCarouselStepsAtItsPixelBands) {
    Run("BuildCarousel(6)");
    EXPECT_EQ(Lua("table.concat(carousel.updates, ' ')").AsString(), "1:0>0@1 2:0>1@1 3:0>2@1");
    const Vector2 at{270, 480};
    // Holders grow upwards; a finger moving down brings the next entry.
    // 150 pixels within 0.1 s: a step (100 needed up to 0.3 s).
    Drag(at, at + Vector2{0, -150}, 0);
    EXPECT_EQ(Lua("focus.CurDataIndex").AsInt(), 2);
    EXPECT_EQ(Lua("carousel.updates[4]").AsString(), "1:0>3@2") << "the holder that left shows entry 3";
    Frames(10);
    EXPECT_EQ(Lua("carousel.finished").AsInt(), 1);
    EXPECT_FLOAT_EQ(static_cast<float>(Lua("focus.FocusTransform.localPosition.y").AsFloat()), 0);
    EXPECT_EQ(Lua("focus.FocusTransform.sceneObject.name").AsString(), "3");
    // The same distance held to 0.4 s needs 300: it glides back.
    Drag(at, at + Vector2{0, -150}, 6);
    EXPECT_EQ(Lua("focus.CurDataIndex").AsInt(), 2);
    Frames(10);
    EXPECT_FLOAT_EQ(static_cast<float>(Lua("focus.FocusTransform.localPosition.y").AsFloat()), 0);
    // After 0.6 s, 350 is not enough (400 needed); 425 is.
    Drag(at, at + Vector2{0, -350}, 6);
    EXPECT_EQ(Lua("focus.CurDataIndex").AsInt(), 2);
    Frames(10);
    Drag(at, at + Vector2{0, -425}, 2);
    EXPECT_EQ(Lua("focus.CurDataIndex").AsInt(), 3);
    Frames(10);
    Save("focus_carousel_540x960.png");
    // Back up to entry 1, then further: the holder stays at rest and the limit is reported.
    Drag(at, at + Vector2{0, 150}, 0);
    Frames(10);
    Drag(at, at + Vector2{0, 150}, 0);
    Frames(10);
    EXPECT_EQ(Lua("focus.CurDataIndex").AsInt(), 1);
    Input::PressTouch(0, at);
    Frames(1);
    Input::MoveTouch(0, at + Vector2{0, 150});
    Frames(1);
    EXPECT_FLOAT_EQ(static_cast<float>(Lua("focus.FocusTransform.localPosition.y").AsFloat()), 0)
        << "at entry 1 it does not move that way";
    Input::ReleaseTouch(0, at + Vector2{0, 150});
    Frames(1);
    EXPECT_EQ(Lua("table.concat(carousel.limits, ',')").AsString(), "1");
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
}

TEST_F(Lists, TheFocusCarouselWithAStepLimitStopsBeforeTheLastEntry) {
    Run("BuildCarousel(4, 3)");
    const Vector2 at{270, 480};
    for (int k = 0; k < 4; ++k) {
        Drag(at, at + Vector2{0, -150}, 0);
        Frames(10);
    }
    EXPECT_EQ(Lua("focus.CurDataIndex").AsInt(), 3) << "the last reachable entry is m_maxDataIndex - 1";
    EXPECT_EQ(Lua("carousel.limits[#carousel.limits]").AsInt(), 3);
}

// A press that began over UI used to leave its flag set, since the release step that clears it
// was skipped: the carousel then never moved again.
TEST_F(Lists, APressOverUIDoesNotLockTheCarousel) {
    Run("BuildCarousel(6)");
    Frames(1);
    const Vector2 button{270 - 180, 480 + 400};
    Drag(button, button + Vector2{0, -150}, 0);
    EXPECT_EQ(Lua("focus.CurDataIndex").AsInt(), 1) << "a press over UI never moves it";
    EXPECT_FALSE(Lua("focus.PointUI").AsBool());
    Frames(5);
    Drag({270, 480}, {270, 330}, 0);
    EXPECT_EQ(Lua("focus.CurDataIndex").AsInt(), 2) << "the next press moves it again";
}

TEST_F(Lists, ThePickerCommitsItsWheelsNumberAndTheSwitchFlipsOnEachTap) {
    Run("BuildPicker(1, 9, '3'); BuildSwitch(true)");
    Frames(2);
    EXPECT_FALSE(Lua("picker.IsOpen").AsBool());
    // The field is at the screen's (270, 680).
    Tap({270, 680});
    EXPECT_TRUE(Lua("picker.IsOpen").AsBool());
    EXPECT_EQ(Lua("picker.RowCount").AsInt(), 9);
    EXPECT_EQ(Lua("picker.Reading").AsInt(), 3) << "the wheel opens at the field's number";
    Frames(1);
    Save("number_picker_open_540x960.png");
    // A drag of 160 pixels up the wheel turns it by 2.25 rows; it snaps to whole rows as it slows.
    Drag({270, 600}, {270, 760});
    Frames(60);
    EXPECT_EQ(Lua("picker.Reading").AsInt(), 5);
    const float scrolled =
        static_cast<float>(Lua("(1 - pickerWheel.verticalNormalizedPosition) * 480").AsFloat());
    EXPECT_NEAR(scrolled, 240, 0.01) << "the wheel rests on a whole row";
    // A tap inside the wheel keeps it open; one outside commits.
    Tap({270, 700});
    EXPECT_TRUE(Lua("picker.IsOpen").AsBool());
    Tap({60, 100});
    EXPECT_FALSE(Lua("picker.IsOpen").AsBool());
    EXPECT_EQ(Lua("pickerField.text").AsString(), "5");

    // The switch: each tap flips it; a drag across sets it without the flip.
    EXPECT_EQ(Lua("switchLabel.text").AsString(), "OFF");
    const Vector2 knob{270 - 80 + 10, 480 - 300};
    for (const char* want : {"ON", "OFF", "ON"}) {
        Tap(knob);
        EXPECT_EQ(Lua("switchLabel.text").AsString(), want);
    }
    EXPECT_GT(Lua("switchHandle.color.g").AsFloat(), 0.7) << "the on colour";
    Frames(1);
    Save("slider_switch_on_540x960.png");
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
}

// The release's own flip, or a change by code, used to leave the change flag set, so that the
// next plain tap did nothing: only changes made during a press count now.
TEST_F(Lists, EveryPlainTapFlipsTheSwitch) {
    Run("BuildSwitch(true)");
    Frames(2);
    const Vector2 left{270 - 80 + 10, 480 - 300}, right{270 + 80 - 10, 480 - 300};
    Tap(left);
    EXPECT_EQ(Lua("switchSlider.value").AsFloat(), 1) << "a tap where it stands flips it";
    Tap(right);
    EXPECT_EQ(Lua("switchSlider.value").AsFloat(), 0) << "the tap after a flip flips it again";
    Run("switchSlider.value = 1");
    EXPECT_EQ(Lua("switchLabel.text").AsString(), "ON");
    Tap(right);
    EXPECT_EQ(Lua("switchSlider.value").AsFloat(), 0) << "the tap after a change by code flips it";
    // A drag from 0 to 1 stays at 1 on release.
    Drag(left, right);
    EXPECT_EQ(Lua("switchSlider.value").AsFloat(), 1);
    EXPECT_EQ(Lua("switchLabel.text").AsString(), "ON");
    // Without a label neither text nor colour changes.
    Run("BuildSwitch(false)");
    Frames(2);
    const std::string before = Lua("tostring(switchHandle.color)").AsString();
    Tap(left);
    EXPECT_EQ(Lua("switchSlider.value").AsFloat(), 1);
    EXPECT_EQ(Lua("tostring(switchHandle.color)").AsString(), before);
}

// What careless scripts do: each either does nothing or logs, never crashes, and no cell or
// holder ends at a not-a-number place.
TEST_F(Lists, BadInputLogsOrDoesNothing) {
    // Before Init, without a template, with a class that lacks its functions.
    Run(R"(
        local E = Native.Engine
        local g = E.DefaultControls.CreateScrollView(root.transform)
        g:GetComponent(E.ScrollRect).horizontal = false
        early = g:AddComponent(Native.KalvetScrollView)
        early:SetCellCount(10)
        noClass = early.LuaClass
        early:Init({}, nil, 3, 0)
        early:SetCellCount(10)
    )");
    auto logged = TakeErrors();
    EXPECT_EQ(logged,
              (std::vector<std::string>{
                  "[KalvetScrollView] 初始化不正确:", "None lua class", "没有正确的传入itemObj",
                  "KalvetScrollView AfterInitCallback: the table has no method 'AfterInitCallback'"}));
    EXPECT_TRUE(Lua("noClass == nil").AsBool());

    Run("BuildGrid(50, 0)");
    Run("saved = Cells.ActiveCellCallback; Cells.ActiveCellCallback = nil; grid:ScrollTo(40, false)");
    logged = TakeErrors();
    ASSERT_FALSE(logged.empty()) << "the missing function is logged";
    EXPECT_NE(logged[0].find("ActiveCellCallback"), std::string::npos) << logged[0];
    Run(R"(
        Cells.ActiveCellCallback = saved
        grid:ScrollTo(-5, false); grid:ScrollTo(1000000, true)
        bad = {grid:GetItemByIndex(-1), grid:GetItemByIndex(50), grid:GetItemByIndex(1000000)}
        grid:SetCellCount(-3)
        grid.perLineMaxCount = 0
        grid:SetCellCount(20)
        grid.cellHeight, grid.cellHeightSpace = 0, 0
        grid:SetCellCount(20); grid:ScrollTo(19, false)
    )");
    EXPECT_EQ(Lua("#bad").AsInt(), 0);
    Frames(12);
    // Destroyed things: a shown clone, the template, then the content.
    Run(R"(
        grid.perLineMaxCount, grid.cellHeight, grid.cellHeightSpace = 3, 70, 10
        grid:SetCellCount(300)
        Native.Engine.SceneObject.Destroy(grid:GetItemByIndex(0))
    )");
    Frames(1);
    Run("grid:ScrollTo(150, true); "
        "Native.Engine.SceneObject.Destroy(Native.Engine.SceneObject.Find('Cell'))");
    Frames(12);
    Run("grid:ScrollTo(0, false)");
    CheckGrid(300);
    Run("Native.Engine.SceneObject.Destroy(gridContent.sceneObject)");
    Frames(1);
    Run("grid:SetCellCount(10); grid:ScrollTo(5, true)");
    Frames(12);
    EXPECT_FALSE(Lua("results.bad").AsBool());
    TakeErrors();

    // The carousel with its holders destroyed under it, and a jump before any set-up.
    Run("BuildCarousel(6); Native.Engine.SceneObject.DestroyImmediate(focus.FocusTransform.sceneObject)");
    Input::PressTouch(0, {270, 480});
    Frames(1);
    Input::MoveTouch(0, {270, 300});
    Frames(1);
    Input::ReleaseTouch(0, {270, 300});
    Frames(10);
    Run("focus:InitScrollView(function() end, function() end, 1, 6)");
    EXPECT_EQ(Lua("#focus.m_cellList").AsInt(), 3) << "the lost holder is made again";
    Run(R"(
        local lone = Native.Engine.SceneObject.Create("Lone"):AddComponent(Native.LoopFocusScrollView3D)
        lone:JumpToIndex(4)
        lone.m_pixelPercent = 0
    )");
    Frames(2);
    // The loop column with start indexes outside its list, and no lengths.
    Run("BuildLoopColumn({}, 3, 1); loopColumn:SetStartIndex(-4); loopColumn:OnLengthChange();"
        "loopColumn:SetStartIndex(99); loopColumn:OnLengthChange()");
    EXPECT_FLOAT_EQ(static_cast<float>(Lua("loopColumn.transform.sizeDelta.y").AsFloat()), 40);
    Run("loopGrid = nil; BuildLoopGrid(0); loopGrid:SetMaxCount(-5); loopGrid:SetStartIndex(-100)");
    Frames(2);
    EXPECT_TRUE(std::isfinite(Lua("loopChildren[1].anchoredPosition.y").AsFloat()));
    Frames(1);
}

// The layout components: a packed template holding all of them instantiates and clones intact,
// and one layout pass (with the flow layout built) gives the rectangles worked out by hand; the
// arithmetic's edge cases, bad numbers included.
#include "engine/assets/bundle/packaged_resources.h"
#include "engine/assets/template.h"
#include "engine/base/log.h"
#include "engine/lua/lua_env.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/layout.h"
#include "pack.h"
#include "ui/layout/circle_layout_group.h"
#include "ui/layout/content_size_fitter_ex.h"
#include "ui/layout/zw_layout_controller.h"
#include "ui/layout/zw_relation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

using namespace Engine;
namespace fs = std::filesystem;

namespace {

// Every test starts with an empty scene on a stepped clock, so a frame lasts 1/30 s whatever the
// machine's speed. The terminal setting outlives a single test, which is why TearDown turns it on
// again after SetUp turned it off.
struct Layouts : ::testing::Test {
    void SetUp() override {
        Log::SetTerminal(false);
        Time::UseSteppedClock(1.0f / 30);
        SceneManager::CreateScene("Layouts");
    }
    void TearDown() override {
        PackagedResources::UnloadAll();
        FrameLoop::Shutdown();
        Log::SetTerminal(true);
    }
    // Looks up a descendant by its slash-separated path and hands back the object itself, not a
    // copy, so a caller can resize it or compare its address. The path is printed when the lookup
    // fails.
    static RectTransform& R(const Ref<SceneObject>& root, const char* path) {
        auto t = root->transform()->Find(path);
        EXPECT_TRUE(t) << path;
        return *Cast<RectTransform>(t);
    }
    static Ref<RectTransform> Child(const Ref<RectTransform>& parent, Vector2 size, const char* name = "C") {
        auto rt = UI::CreateObject(name, parent);
        rt->sizeDelta(size);
        return rt;
    }
};

// The stream is a temporary that closes at the end of the statement, so the text is fully on disk
// before the packer reads it.
void Write(const fs::path& p, const char* text) {
    std::ofstream(p, std::ios::binary) << text;
}

// Compares with a tolerance because the positions come from float sines and cosines: 100 * cos(90
// degrees) gives a few millionths, not an exact 0.
void ExpectAt(const RectTransform& r, float x, float y, const char* what) {
    EXPECT_NEAR(r.localPosition().x, x, 1e-3f) << what;
    EXPECT_NEAR(r.localPosition().y, y, 1e-3f) << what;
}

// Each child of Screen is a separate case, apart from Owner and Row, which work together: Owner
// refers to Row's Follower by an id that is defined further down, so references have to resolve
// forward. Follower is listed twice on purpose, to test duplicates. N alone gets corner anchors,
// so that the layout's change to them can be seen. The numbers expected in the test below are
// worked out from these sizes; change both together.
constexpr const char* kTemplate = R"({"name": "Layouts", "roots": [{"name": "Screen",
  "components": [{"$type": "Engine.RectTransform", "sizeDelta": [1080, 1920]}, {"$type": "Engine.Canvas"}],
  "children": [
    {"name": "Ring", "components": [{"$type": "Engine.RectTransform", "sizeDelta": [10, 10]},
       {"$type": "CircleLayoutGroup", "radius": 100, "initAngle": 90}],
     "children": [
       {"name": "N", "components": [{"$type": "Engine.RectTransform", "sizeDelta": [20, 20], "anchorMin": [0, 0], "anchorMax": [0, 0]}]},
       {"name": "W", "components": [{"$type": "Engine.RectTransform", "sizeDelta": [20, 20]}]},
       {"name": "S", "components": [{"$type": "Engine.RectTransform", "sizeDelta": [20, 20]}]},
       {"name": "E", "components": [{"$type": "Engine.RectTransform", "sizeDelta": [20, 20]}]}]},
    {"name": "Arc", "components": [{"$type": "Engine.RectTransform"},
       {"$type": "CircleLayoutGroup", "mode": "Sector", "radius": 200, "sectorAngle": 90}],
     "children": [
       {"name": "A", "components": [{"$type": "Engine.RectTransform", "sizeDelta": [10, 10]}]},
       {"name": "B", "components": [{"$type": "Engine.RectTransform", "sizeDelta": [10, 10]}]},
       {"name": "C", "components": [{"$type": "Engine.RectTransform", "sizeDelta": [10, 10]}]}]},
    {"name": "FitEx", "components": [{"$type": "Engine.RectTransform"},
       {"$type": "Engine.LayoutElement", "preferredWidth": 500, "preferredHeight": 80},
       {"$type": "ContentSizeFitterEx", "horizontalFit": "PreferredSize", "verticalFit": "PreferredSize",
        "m_HorizontalMaxSize": 300}]},
    {"name": "FitOffset", "components": [{"$type": "Engine.RectTransform"},
       {"$type": "Engine.LayoutElement", "preferredWidth": 50, "preferredHeight": 90},
       {"$type": "ContentSizeFitterWithOffset", "horizontalFit": "PreferredSize", "verticalFit": "PreferredSize",
        "m_Offset": [20, 20], "m_MinSize": [100, 100]}]},
    {"name": "Flow", "components": [{"$type": "Engine.RectTransform", "sizeDelta": [330, 200]},
       {"$type": "Yarlo.ZWLayoutController", "spacing": [10, 10]}],
     "children": [
       {"name": "F0", "components": [{"$type": "Engine.RectTransform", "sizeDelta": [100, 40]}]},
       {"name": "F1", "components": [{"$type": "Engine.RectTransform", "sizeDelta": [100, 40]}]},
       {"name": "F2", "components": [{"$type": "Engine.RectTransform", "sizeDelta": [100, 40]}],
        "children": [{"name": "Tall", "components": [{"$type": "Engine.RectTransform", "sizeDelta": [60, 50]}]}]},
       {"name": "F3", "components": [{"$type": "Engine.RectTransform", "sizeDelta": [100, 40]}]}]},
    {"name": "Owner", "components": [{"$type": "Engine.RectTransform", "sizeDelta": [200, 50]},
       {"$type": "Yarlo.ZWRelation", "relatedRectTransforms": [{"$ref": "follower"}, {"$ref": "follower"}],
        "relationTypes": ["WIDTH", "WIDTH"]}]},
    {"name": "Row", "components": [{"$type": "Engine.RectTransform", "sizeDelta": [400, 40]},
       {"$type": "Engine.HorizontalLayoutGroup", "spacing": 10, "childControlWidth": false, "childControlHeight": false,
        "childForceExpandWidth": false, "childForceExpandHeight": false}],
     "children": [
       {"$id": "follower", "name": "Follower", "components": [{"$type": "Engine.RectTransform", "sizeDelta": [80, 30]}]},
       {"name": "Next", "components": [{"$type": "Engine.RectTransform", "sizeDelta": [50, 30]}]}]}]}]})";

} // namespace

// Takes the template the whole way, from JSON source through the packer and the resource loader to
// live objects, then puts the instance and its clone through the same checks.
TEST_F(Layouts, APackedTemplateOfTheLayoutsInstantiatesClonesAndLaysOutAsWorkedByHand) {
    // The process id keeps test processes running side by side out of each other's folders;
    // remove_all then clears anything left under the same name.
    const fs::path work = fs::temp_directory_path() / ("layouts-" + std::to_string(::getpid()));
    fs::remove_all(work);
    fs::create_directories(work / "src" / "resources" / "ui");
    Write(work / "src" / "app.json",
          R"({"name": "Layouts", "id": "com.example.layouts", "version": "1.0.0"})");
    Write(work / "src" / "resources" / "ui" / "Layouts.template.json", kTemplate);
    Pack::PackApp(work / "src", work / "app");
    // Load resolves names against this folder, so it has to be set first. The name is the path
    // below resources without the .template.json ending.
    PackagedResources::SetFolder(work / "app" / "resources");
    auto tpl = Cast<Template>(PackagedResources::Load("ui/Layouts"));
    ASSERT_TRUE(tpl);
    auto made = tpl->Instantiate();
    // Cloned before any layout has run, so the clone's rectangles must come from its own
    // components and not from positions copied off a finished layout.
    auto clone = Template::Clone(made);

    for (const auto& screen : {made, clone}) {
        LayoutRebuilder::ForceRebuildLayoutImmediate(Cast<RectTransform>(screen->transform()));
        // Four round the ring from the top, anticlockwise; the ring spans 220 across.
        ExpectAt(R(screen, "Ring/N"), 0, 100, "N");
        // Four children share 360 degrees, 90 each from initAngle 90: N at 90, W at 180, S at 270,
        // E at 360. W is therefore 100 * (cos 180, sin 180) = (-100, 0).
        ExpectAt(R(screen, "Ring/W"), -100, 0, "W");
        ExpectAt(R(screen, "Ring/S"), 0, -100, "S");
        ExpectAt(R(screen, "Ring/E"), 100, 0, "E");
        // The template gave N anchors of (0, 0), so this value can only have been set by the
        // layout.
        EXPECT_EQ(R(screen, "Ring/N").anchorMin(), Vector2(0.5f, 0.5f)) << "centred anchors";
        auto ring = screen->transform()->Find("Ring")->sceneObject()->GetComponent<CircleLayoutGroup>();
        // Two radii of 100 plus one child's width of 20. The minimum checked next is only 100.
        EXPECT_NEAR(ring->preferredWidth(), 220, 1e-3f);
        EXPECT_NEAR(ring->minWidth(), 100, 1e-3f);
        // Three on a quarter arc: 0, 45 and 90 degrees.
        ExpectAt(R(screen, "Arc/A"), 200, 0, "A");
        // Both ends of the arc are occupied, so the step is 90 / (3 - 1) = 45 degrees, and B
        // stands at 200 * cos 45 = 141.4214 on both axes.
        ExpectAt(R(screen, "Arc/B"), 141.4214f, 141.4214f, "B");
        ExpectAt(R(screen, "Arc/C"), 0, 200, "C");
        // The capped fitter takes 300 of 500, the padded one 50 + 20 < 100 and 90 + 20.
        EXPECT_EQ(R(screen, "FitEx").rect().size(), Vector2(300, 80));
        EXPECT_EQ(R(screen, "FitOffset").rect().size(), Vector2(100, 110));

        // The flow: cells of 100 x 50 (F2's child is the tallest), (330 + 10) / 110 -> 3 a row.
        screen->transform()
            ->Find("Flow")
            ->sceneObject()
            ->GetComponent<Yarlo::ZWLayoutController>()
            ->BuildLayout();
        const char* flow[] = {"Flow/F0", "Flow/F1", "Flow/F2", "Flow/F3"};
        // A column is 100 + 10 wide, and 340 / 110 = 3.09 leaves room for three. F3 wraps to the
        // next line, at -(50 + 10) = -60; the line is 50 high because of Tall, although the items
        // themselves are 40.
        const Vector2 at[] = {{0, 0}, {110, 0}, {220, 0}, {0, -60}};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(R(screen, flow[i]).anchoredPosition(), at[i]) << flow[i];
            // The template sets no pivot; the flow moves it to the top left, so the positions
            // above are those of each item's top left corner.
            EXPECT_EQ(R(screen, flow[i]).pivot(), Vector2(0, 1));
        }

        // The owner's 40 extra width reaches its follower once (listed twice), and the row.
        auto relation = screen->transform()->Find("Owner")->sceneObject()->GetComponent<Yarlo::ZWRelation>();
        ASSERT_EQ(relation->relationItems.size(), 1u);
        // Comparing addresses shows that the reference was redirected on cloning: the clone's
        // Owner must point at the clone's Follower, not at the first instance's.
        EXPECT_EQ(relation->relationItems[0]->owner.Get(), &R(screen, "Row/Follower")) << "its own follower";
        // The template gives the relation no size. This starting size is what later growth is
        // measured from.
        EXPECT_EQ(relation->size, Vector2(200, 50)) << "a zero size takes the rectangle's";
        LayoutRebuilder::ForceRebuildLayoutImmediate(Cast<RectTransform>(screen->transform()));
        // The width grows by 240 - 200 = 40, so the follower goes from 80 to 120. Were the
        // duplicate entry kept, it would reach 160. Both relations are WIDTH, so the height stays
        // at 30.
        R(screen, "Owner").sizeDelta({240, 50});
        EXPECT_EQ(R(screen, "Row/Follower").sizeDelta(), Vector2(120, 30));
        // Distance between centres: half of 120, the spacing of 10, half of 50, so 95; before the
        // resize it was 40 + 10 + 25 = 75. No rebuild is requested after the resize, so the resize
        // itself must bring the row up to date.
        EXPECT_NEAR(R(screen, "Row/Next").localPosition().x - R(screen, "Row/Follower").localPosition().x,
                    60 + 10 + 25, 1e-3f)
            << "the row laid out again around the wider follower";
    }
    fs::remove_all(work);
}

// One ring is reconfigured from case to case, so settings not assigned again carry over:
// sectorAngle stays 90 throughout. CalculateRadial is called directly, without waiting for a
// frame.
TEST_F(Layouts, CircleArithmeticAndBadNumbers) {
    auto group = UI::CreateObject("G");
    auto ring = group->sceneObject()->AddComponent<CircleLayoutGroup>();
    std::vector<Ref<RectTransform>> kids;
    for (int i = 0; i < 3; ++i) kids.push_back(Child(group, {10, 10}));
    ring->mode = CircleLayoutGroup::LayoutMode::Sector;
    ring->radius = 100;
    ring->sectorAngle = 90;
    ring->sectorAlignCenter = true;
    ring->sectorClockwise = false;
    ring->CalculateRadial();
    // c = 90 / 4 degrees, stepped negatively from -22.5.
    const float c = 22.5f * 3.14159265f / 180;
    // Centring leaves a gap at both ends, hence 90 / (3 + 1) = 22.5 and not 90 / 2. The children
    // stand at -22.5, -45 and -67.5 degrees, the first at (92.39, -38.27).
    for (int i = 0; i < 3; ++i)
        ExpectAt(*kids[i], 100 * std::cos(-c * (i + 1)), 100 * std::sin(-c * (i + 1)), "centred arc");

    // One child on an arc stands at the first angle, or at its middle when centred with an arc length.
    for (int i = 1; i < 3; ++i) SceneObject::DestroyImmediate(kids[i]->sceneObject());
    ring->sectorAlignCenter = false;
    ring->initAngle = 30;
    ring->CalculateRadial();
    // c * 4 / 3 is 22.5 * 4 / 3 = 30 degrees, the initAngle, which gives (86.60, 50). A lone child
    // has no step: 90 / (1 - 1) would divide by zero.
    ExpectAt(*kids[0], 100 * std::cos(c * 4 / 3), 100 * std::sin(c * 4 / 3), "one child");
    ring->keepRadLen = true;
    ring->keepRadLenVal = 50;
    ring->sectorAlignCenter = true;
    ring->sectorClockwise = true;
    ring->initAngle = 0;
    ring->CalculateRadial();
    // 2 * c is 45 degrees, half of sectorAngle, giving (70.71, 70.71). The arc length of 50, about
    // 28.6 degrees at radius 100, does not move a lone child. The angle is positive now because
    // sectorClockwise is set.
    ExpectAt(*kids[0], 100 * std::cos(2 * c), 100 * std::sin(2 * c), "the middle of the arc");

    // An arc length with no radius has no angle: every child at the centre, never NaN.
    kids.resize(1);
    // The destroyed children have been dropped from the list, so the loop below touches live ones
    // only. Three children again make the step between them count.
    kids.push_back(Child(group, {10, 10}));
    kids.push_back(Child(group, {10, 10}));
    // keepRadLen is still on with a length of 50, so the angle would be 50 / 0, infinite, and its
    // cosine times the radius NaN.
    ring->radius = 0;
    ring->CalculateRadial();
    for (auto& k : kids) {
        EXPECT_TRUE(std::isfinite(k->localPosition().x) && std::isfinite(k->localPosition().y));
        ExpectAt(*k, 0, 0, "radius 0");
    }
    EXPECT_TRUE(std::isfinite(ring->preferredWidth()));

    // A zero-width flow and an empty one: one item a line, nothing to place.
    auto flow = UI::CreateObject("Flow");
    flow->sizeDelta({0, 0});
    auto controller = flow->sceneObject()->AddComponent<Yarlo::ZWLayoutController>();
    controller->BuildLayout();
    auto a = Child(flow, {0, 0}), b = Child(flow, {0, 0});
    // An empty cell counts as 1, and 1 + (-1) makes a step of 0, so the number per line cannot
    // come from dividing by it and has to fall back to one.
    controller->spacing = {-1, -1};
    controller->BuildLayout();
    // b is on the second line, one step of 0 below a. As floats, -0 and 0 compare equal, so the
    // sign does not matter.
    EXPECT_EQ(b->anchoredPosition(), Vector2(0, -0.0f)) << "cells of at least 1, a line each";
    EXPECT_EQ(controller->ContentSize(), Vector2(0, 0));
}

// The game's Lua builds a ring and a capped label box, and the frame's layout pass places them.
TEST_F(Layouts, LuaBuildsARingAndACappedBoxThatTheFrameLaysOut) {
    // In the script kids, boxRect and padRect are deliberately globals: the later DoString calls
    // are separate chunks and could not see its locals.
    auto env = MakeRef<LuaEnv>();
    env->DoString(R"(
        local E = Native.Engine
        local root = E.SceneObject.Create("Screen")
        root:AddComponent(E.Canvas)
        local ring = E.UI.CreateObject("Ring", root.transform)
        local group = ring.sceneObject:AddComponent(Native.CircleLayoutGroup)
        group.mode = Native.CircleLayoutGroup.LayoutMode.Sector
        group.radius = 150
        group.sectorAngle = 180
        group.sectorAlignCenter = true
        kids = {}
        for i = 1, 3 do kids[i] = E.UI.CreateObject("K" .. i, ring) end
        local box = E.UI.CreateObject("Box", root.transform)
        local element = box.sceneObject:AddComponent(E.LayoutElement)
        element.preferredWidth = 900
        element.preferredHeight = 40
        local fit = box.sceneObject:AddComponent(Native.ContentSizeFitterEx)
        fit.horizontalFit = E.ContentSizeFitter.FitMode.PreferredSize
        fit.m_HorizontalMaxSize = 400
        local pad = E.UI.CreateObject("Pad", root.transform)
        local padElement = pad.sceneObject:AddComponent(E.LayoutElement)
        padElement.preferredHeight = 30
        local padFit = pad.sceneObject:AddComponent(Native.ContentSizeFitterWithOffset)
        padFit.verticalFit = E.ContentSizeFitter.FitMode.PreferredSize
        padFit.m_Offset = E.Vector2(0, 24)
        boxRect, padRect = box, pad
    )",
                  "layouts");
    // Nothing asks for a rebuild here; a single frame must lay out everything the script has just
    // created.
    FrameLoop::Step();
    // c = 180 / 4 = 45 degrees: the three at 45, 90 and 135.
    auto at = [&](int i) {
        // Both returned numbers arrive in one result list, x first. The index is Lua's, so the
        // children run from 1 to 3.
        auto v = env->DoString("local p = kids[" + std::to_string(i) + "].localPosition return p.x, p.y");
        return Vector2{static_cast<float>(v.at(0).AsFloat()), static_cast<float>(v.at(1).AsFloat())};
    };
    // 150 * cos 45 = 106.066; the third child, at 135 degrees, mirrors it on the negative side.
    EXPECT_NEAR(at(1).x, 106.066f, 1e-3f);
    EXPECT_NEAR(at(2).x, 0, 1e-3f);
    EXPECT_NEAR(at(2).y, 150, 1e-3f);
    EXPECT_NEAR(at(3).x, -106.066f, 1e-3f);
    EXPECT_EQ(env->DoString("return boxRect.rect.width").at(0).AsFloat(), 400);
    // The preferred 30 plus the vertical offset of 24. The box above wanted 900 and was held at
    // its maximum of 400.
    EXPECT_EQ(env->DoString("return padRect.rect.height").at(0).AsFloat(), 54);
    // The script's globals still refer to scene objects, so the environment is closed before
    // TearDown shuts the frame loop down.
    env->Dispose();
}

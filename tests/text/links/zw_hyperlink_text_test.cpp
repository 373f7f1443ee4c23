// The hub's link text, driven from JavaScript: the rewriting and its vertex ranges, taps on both
// lines of a wrapped link that set linkUrl and fire the event once each, a tap outside that
// changes nothing, and the underline placed once the scripts answer.
#include "text/links/zw_hyperlink_text.h"

#include "core/settings/zw_player_prefs.h"
#include "engine/assets/bundle/packaged_resources.h"
#include "engine/platform/folders.h"
#include "hub/script_host/zw_puerts_manager.h"

#include "engine/ui/ui_fixture.h"

#include <filesystem>
#include <fstream>

using namespace UiTesting;
namespace fs = std::filesystem;

namespace {

// The underline's template comes a frame after the request.
const char* kFunctionCaller = R"(
globalThis.answers = [];
export function jSUpdate() { const a = globalThis.answers; globalThis.answers = []; for (const f of a) f(); }
export function jSFixedUpdate() {}
export function appDestroy() {}
export function CSharpZWEmoji(path, text, done) {
    globalThis.asked = path + " for " + text.sceneObject.name;
    globalThis.answers.push(() => done(text.sceneObject));
}
)";

// Runs the real script host on two small modules written to a temporary folder, so the text, the
// host and the scripts meet as they do in the hub. The folder name carries the running test's
// name, which keeps the tests of this fixture from sharing files.
struct ZWLinks : UiFixture {
    Ref<Canvas> canvas;
    fs::path dir;
    void SetUp() override {
        UiFixture::SetUp();
        canvas = MakeCanvas();
        MakeEventSystem();
        // The backdrop covers the whole 540 by 960 canvas, so it is taken out of raycasts; a tap
        // that misses the link then has no image to land on.
        MakeImage(canvas->transform(), {270, 480}, {540, 960}, {1, 1, 1, 1}, "Paper")->raycastTarget(false);
        dir = fs::temp_directory_path() /
              ("kalvet_zwlinks_" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir / "res" / "puerts");
        fs::create_directories(dir / "res" / "zwCode");
        std::ofstream(dir / "res" / "puerts" / "appInit.mjs") << "Native.ZWPuertsManager.inited = true;\n";
        std::ofstream(dir / "res" / "zwCode" / "functionCaller.mjs") << kFunctionCaller;
        // The modules are on disk and both folders are set before Init, so they are in place when
        // the host starts and looks for its scripts.
        Engine::Folders::Setup(dir / "app", "hub.links", dir / "data");
        Engine::PackagedResources::SetFolder(dir / "res");
        ZWPuertsManager::Init(false);
    }
    void TearDown() override {
        // The host goes first, while the canvas and the packaged files still exist. The folder is
        // deleted last, after the resources read from it are unloaded. The check on inst() covers
        // a set-up that failed before there was a host.
        if (auto host = ZWPuertsManager::inst()) host->DestroySelf();
        UiFixture::TearDown();
        Engine::PackagedResources::UnloadAll();
        fs::remove_all(dir);
    }
    template <class T = std::string>
    T Js(const std::string& code) {
        return ZWPuertsManager::inst()->ZWEval<T>(code, "");
    }
    // Press and release are a frame apart, so the event system sees two separate states of touch 1
    // rather than one that cancels itself.
    void Tap(Vector2 p) {
        Input::PressTouch(1, p);
        Frames(1);
        Input::ReleaseTouch(1, p);
        Frames(1);
    }
};

} // namespace

TEST_F(ZWLinks, RewritingCountsEveryCharacterOfTheShownText) {
    ZWPuertsManager::inst()->ZWEval(R"(
        const E = Native.Engine;
        const rt = E.UI.CreateObject("Line", E.SceneObject.Find("Canvas").transform);
        globalThis.t = rt.sceneObject.AddComponent(Native.Yarlo.ZWHyperlinkText);
    )");
    EXPECT_EQ(Js("t.GetOutputText('go <a href=shop>Shop</a> now')"), "go <color=#62b6de>Shop</color> now");
    // The indices count vertices, four to a character, and the colour tag counts too. "go " is 3
    // characters and "<color=#62b6de>" is 15, so S is character 18 and 18 * 4 = 72. The last
    // letter, p, is character 21, and its fourth vertex is 21 * 4 + 3 = 87.
    EXPECT_EQ(Js<int>("t.hrefInfos[0].startIndex"), 72);
    EXPECT_EQ(Js<int>("t.hrefInfos[0].endIndex"), 87);
    EXPECT_EQ(Js("t.hrefInfos[0].name"), "shop");
    // A space inside the address stops the match: the text comes back as it was given, and the
    // entry left by the previous call is gone from hrefInfos.
    EXPECT_EQ(Js("t.GetOutputText('go <a href=sh op>Shop</a>')"), "go <a href=sh op>Shop</a>");
    EXPECT_EQ(Js<int>("t.hrefInfos.length"), 0);
}

TEST_F(ZWLinks, TapsOnBothLinesOfAWrappedLinkReachTheScriptsOnceEach) {
    ZWPuertsManager::inst()->ZWEval(R"(
        const E = Native.Engine;
        const rt = E.UI.CreateObject("Link", E.SceneObject.Find("Canvas").transform);
        rt.anchorMin = new E.Vector2(0, 0);
        rt.anchorMax = new E.Vector2(0, 0);
        rt.pivot = new E.Vector2(0, 1);
        rt.sizeDelta = new E.Vector2(300, 400);
        rt.anchoredPosition = new E.Vector2(40, 900);
        globalThis.t = rt.sceneObject.AddComponent(Native.Yarlo.ZWHyperlinkText);
        t.fontSize = 40;
        t.color = new E.Color(0, 0, 0, 1);
        t.text = "Tap <a href=https://e/shop>the big shop today</a> ok";
        globalThis.clicks = [];
        t.onHrefClick.Add(() => clicks.push(t.linkUrl));
        const line = E.UI.CreateObject("Underline", E.SceneObject.Find("Canvas").transform);
        E.UI.CreateObject("Line", line);
        line.sceneObject.SetActive(false);
        t.linkLine = line.sceneObject;
    )");
    // The boxes come from the laid-out mesh, so they are read after the canvas has had frames to
    // build it.
    Frames(2);
    ASSERT_EQ(Js<int>("t.hrefInfos[0].boxes.length"), 2) << "the link wraps onto a second line";
    auto centre = [&](int box) {
        auto v = Js<std::vector<float>>("(() => { const b = t.hrefInfos[0].boxes[" + std::to_string(box) +
                                        "]; return [b.x + b.width / 2, b.y + b.height / 2]; })()");
        // Boxes are relative to the text's pivot, its top left corner. The 40 and 900 repeat the
        // anchoredPosition set in the script and must change with it.
        return Vector2{40 + v.at(0), 900 + v.at(1)};
    };
    const Vector2 first = centre(0), second = centre(1);
    EXPECT_GT(first.y, second.y);
    Tap(first);
    Tap(second);
    // The text covers x 40 to 340 and y 500 to 900, so this point misses the whole rectangle, not
    // just the link.
    Tap({500, 100}); // outside every box
    EXPECT_EQ(Js("clicks.join('|')"), "https://e/shop|https://e/shop");
    EXPECT_EQ(Js("t.linkUrl"), "https://e/shop");

    // The underline goes under the last line of the link once the scripts answer.
    ZWPuertsManager::inst()->ZWEval("t.CreateLine()");
    EXPECT_EQ(Js("asked"), "UIs/tip/HyperlinkTextLine for Link");
    // The scripts have taken the request but hold the answer in a queue until their next jSUpdate,
    // so the line must still be hidden here.
    EXPECT_FALSE(Js<bool>("t.linkLine.activeSelf"));
    Frames(2);
    EXPECT_TRUE(Js<bool>("t.linkLine.activeSelf"));
    EXPECT_EQ(Js("t.linkLine.transform.parent.sceneObject.name"), "Link");
    EXPECT_FLOAT_EQ(Js<float>("t.linkLine.transform.Find('Line').sizeDelta.y"), 3);
    // Box 1 is the second and last line of the link, so the underline takes its width and not that
    // of the first line.
    EXPECT_FLOAT_EQ(Js<float>("t.linkLine.transform.Find('Line').sizeDelta.x"),
                    Js<float>("t.hrefInfos[0].boxes[1].width"));
    Save("zw_hyperlink_text.png");
    // A text destroyed while the scripts load its underline is left alone by the answer.
    ZWPuertsManager::inst()->ZWEval("t.CreateLine(); Native.Engine.SceneObject.Destroy(t.sceneObject);");
    // The queued answer runs in these frames and calls back for a text that no longer exists.
    EXPECT_NO_THROW(Frames(2));
}

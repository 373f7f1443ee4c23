// Alerts on a phone-sized canvas: the box's buttons and mask (also pressed by a finger), nested
// wait boxes and spinners, stacking toasts, an app's own template in place of the framework's;
// their pictures go to the test's temporary folder.
#include "engine/assets/bundle/packaged_resources.h"
#include "engine/base/file.h"
#include "engine/base/log.h"
#include "engine/graphics/graphics_device.h"
#include "engine/graphics/screen.h"
#include "engine/js/environment.h"
#include "engine/platform/input/input.h"
#include "engine/platform/scratch.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/time.h"
#include "engine/tween/tween.h"
#include "engine/ui/default_controls.h"
#include "engine/ui/event_system.h"
#include "ui/widgets/stock_templates.h"
#include "ui/widgets/zw_alert.h"

#include <gtest/gtest.h>

#include "support/pictures.h"
#include <filesystem>

using namespace Engine;

namespace {

// Gives each test a fresh 540x960 device, a scene with one canvas and an event system, and a clock
// that moves only when Frames steps it. Touches are injected through Input and take effect in the
// next stepped frame, so a test controls exactly when the alerts see them. The alerts keep static
// state, which TearDown has to empty because it outlives the fixture.
struct Alerts : ::testing::Test {
    void SetUp() override {
        Log::SetTerminal(false);
        // Each stepped frame counts as 1/30 s however long it really takes, so Frames(60) is two
        // seconds of tween time on any machine.
        Time::UseSteppedClock(1.0f / 30);
        GraphicsOptions o;
        o.width = 540;
        o.height = 960;
        GraphicsDevice::Open(o);
        SceneManager::CreateScene("Hub");
        Input::Reset();
        auto root = SceneObject::Create("Canvas");
        auto canvas = root->AddComponent<Canvas>();
        auto scaler = root->AddComponent<CanvasScaler>();
        scaler->uiScaleMode(CanvasScaler::ScaleMode::ScaleWithScreenSize);
        // Both axes give the same scale, 540 / 1080 = 960 / 1920 = 0.5, so one canvas unit is half
        // a pixel whichever axis the scaler follows.
        scaler->referenceResolution({1080, 1920});
        root->AddComponent<GraphicRaycaster>();
        SceneObject::Create("EventSystem")->AddComponent<EventSystem>();
        ZWAlert::DefaultCanvas(canvas);
    }
    void TearDown() override {
        // The default canvas and the toast list are static. Left filled, they would hand the next
        // test a canvas and toasts from a scene that has been shut down.
        ZWAlert::_defaultCanvas = nullptr;
        ZWAlertMini::_instances.clear();
        DOTween::KillAll();
        FrameLoop::Shutdown();
        Input::Reset();
        GraphicsDevice::Close();
        Log::SetTerminal(true);
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) FrameLoop::Step();
    }
    // Touches the centre of the object, taken as the midpoint of two opposite corners: (100, 200)
    // and (300, 260) give (200, 230). World corners are used directly as touch positions, which
    // holds only while the canvas's world units are screen pixels. Press and release each get a
    // frame of their own, so the event system sees both states.
    static void Tap(const Ref<SceneObject>& o) {
        Vector3 c[4];
        Cast<RectTransform>(o->transform())->GetWorldCorners(c);
        Vector2 at{(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
        Input::PressTouch(1, at);
        Frames(1);
        Input::ReleaseTouch(1, at);
        Frames(1);
    }
    // Touches near the screen's corner, well outside the centred box, so that the touch lands on
    // the mask behind it.
    static void TapCorner() {
        Input::PressTouch(1, {10, 10});
        Frames(1);
        Input::ReleaseTouch(1, {10, 10});
        Frames(1);
    }
};

} // namespace

TEST_F(Alerts, AModalBoxIgnoresTheMaskAndRunsItsCallbacksOnceAfterHiding) {
    int ok = 0, cancel = 0;
    auto box = ZWAlertBox::GetInstance();
    ZWAlert::ShowModal("first", [&] { ++ok; }, [&] { ++cancel; });
    // The second call takes over the box that the first one opened. The two pairs of callbacks add
    // different amounts, so the final cancel of 10, not 1 or 11, shows that only the later pair is
    // kept.
    ZWAlert::ShowModal(
        "网络连接失败，请检查网络后重试。", [&] { ok += 10; },
        [&] {
            EXPECT_FALSE(box->sceneObject()->activeSelf()) << "the box hides before the callback";
            cancel += 10;
        });
    Frames(20);
    EXPECT_EQ(box->LabelContent->text(), "网络连接失败，请检查网络后重试。");
    EXPECT_EQ(box->OKBtnText->text(), "确定");
    TapCorner(); // the mask: modal, so nothing
    EXPECT_TRUE(box->sceneObject()->activeSelf());
    EXPECT_EQ(cancel, 0);
    Tap(box->BtnCancel);
    EXPECT_FALSE(box->sceneObject()->activeSelf());
    EXPECT_EQ(cancel, 10);
    EXPECT_EQ(ok, 0);
}

TEST_F(Alerts, APlainBoxClosesOnTheMaskWithoutCallbacks) {
    int ok = 0;
    ZWAlert::Show("Saved.");
    auto box = ZWAlertBox::GetInstance();
    // Set after Show, so that a tap on the mask that wrongly ran the callback would be counted in
    // ok.
    box->onOk = [&] { ++ok; };
    Frames(20);
    EXPECT_FALSE(box->BtnCancel->activeSelf());
    TapCorner();
    EXPECT_FALSE(box->sceneObject()->activeSelf());
    EXPECT_EQ(ok, 0);
    // The same box instance is reused, so the pointer taken above stays good. ok is still 0 here,
    // and a final 1 means exactly one call.
    ZWAlert::ShowModalWithOnlyOk("Retry?", [&] { ++ok; });
    Frames(20);
    Tap(box->BtnOk);
    EXPECT_EQ(ok, 1);
}

TEST_F(Alerts, NestedWaitBoxesAndSpinners) {
    auto a = ZWAlert::ShowWaitBox("a");
    auto b = ZWAlert::ShowWaitBox("b");
    auto wait = ZWAlertWaitBox::GetInstance();
    // Hiding by id removes just that entry, and the box shows the text of one still open. Here the
    // newer entry goes first; further down the older one does, and the newer text must stay.
    ZWAlert::HideWaitBox(b);
    EXPECT_TRUE(wait->sceneObject()->activeSelf());
    EXPECT_EQ(wait->tipsWaitText->text(), "a");
    ZWAlert::HideWaitBox(a);
    EXPECT_FALSE(wait->sceneObject()->activeSelf());
    a = ZWAlert::ShowWaitBox("a");
    b = ZWAlert::ShowWaitBox("b");
    ZWAlert::HideWaitBox(a);
    EXPECT_EQ(wait->tipsWaitText->text(), "b");
    // The id has the text form of a random UUID, 8-4-4-4-12 hex digits with four hyphens, 36
    // characters. Index 14 (8 + 1 + 4 + 1) is the first digit of the third group, which holds the
    // version, 4.
    EXPECT_EQ(a.size(), 36u);
    EXPECT_EQ(a[14], '4');

    auto s = ZWAlert::ShowLoading();
    // Hiding without an id does not end a spinner that was opened with one; only its own id does.
    ZWAlert::HideLoading(std::nullopt);
    EXPECT_TRUE(ZWAlertLoading::GetInstance()->sceneObject()->activeSelf());
    ZWAlert::HideLoading(s);
    EXPECT_FALSE(ZWAlertLoading::GetInstance()->sceneObject()->activeSelf());
}

TEST_F(Alerts, ToastsStackUpwardsAndGo) {
    ZWAlert::ShowMini("one");
    ZWAlert::ShowMini("two");
    ZWAlert::ShowMini("three");
    // Fatal on failure, because the lambdas below index the list from 0 to 2. Index 0 is the
    // oldest toast.
    ASSERT_EQ(ZWAlertMini::_instances.size(), 3u);
    // Each toast has its own scale tween; the older ones one move more per newer toast.
    auto tweens = [](int i) {
        return DOTween::TweensByTarget(
                   Ref<Object>(ZWAlertMini::_instances[static_cast<std::size_t>(i)]->transform()))
            .size();
    };
    // One scale tween plus a move for each of the two newer toasts makes 3.
    EXPECT_EQ(tweens(0), 3u);
    EXPECT_EQ(tweens(1), 2u);
    EXPECT_EQ(tweens(2), 1u);
    Frames(60); // two seconds: the moves are done
    auto y = [](int i) {
        return ZWAlertMini::_instances[static_cast<std::size_t>(i)]->transform()->localPosition().y;
    };
    EXPECT_NEAR(y(2), 200, 0.01f) << "the newest does not move";
    EXPECT_NEAR(y(1), 280, 0.01f);
    // All three toasts were shown within one frame, so both moves started from y 200 and aim at
    // 280. Had the second built on the first, the oldest would stand at 360.
    EXPECT_NEAR(y(0), 280, 0.01f) << "both moves of the oldest went 80 up from where it was when they began";
    // Together with the 60 frames above this is 100 frames, about 3.3 s, just past the toasts'
    // lifetime.
    Frames(40);
    EXPECT_TRUE(ZWAlertMini::_instances.empty()) << "after about 3 s they destroy themselves";
}

TEST_F(Alerts, TheyLookRight) {
    ZWAlert::ShowModal("确定要离开Yarlo吗？\nYour progress is saved.", nullptr, nullptr, std::string("离开"),
                       std::nullopt);
    ZWAlertBox::GetInstance()->Title->text("提示 Notice");
    Frames(12);
    ScreenCapture::WriteScreenshot(::Testing::Picture("alerts.png"));
    auto shot = ScreenCapture::CaptureScreenshotAsTexture();
    // The point lies close to half height (480) and left of the middle column (270), so it samples
    // the card's body.
    Color card = shot->GetPixel(120, 490);
    EXPECT_GT(card.r, 0.9f) << "the white card in the middle";
    // Closes the box by calling the handler directly, without a touch. The callbacks given above
    // were null, so this also covers a cancel that has nothing to run.
    ZWAlertBox::GetInstance()->OnBtnClickCancel();
    ZWAlert::ShowWaitBox("正在加载 Loading...");
    ZWAlert::ShowMini("已复制到剪贴板 Copied");
    Frames(12);
    ScreenCapture::WriteScreenshot(::Testing::Picture("alerts_wait.png"));
}

TEST_F(Alerts, AnAppsOwnTemplateReplacesTheStockOne) {
    // The app packs its own box: one OK button whose stored call reaches the box.
    Engine::Testing::ScratchFolder dir;
    CreateFolders(dir / "ZWAlertsPrefabs");
    // The box component refers to "ok" and "label", which are declared only later among the
    // children, so references have to resolve forwards. It names no BtnCancel, which is why that
    // field is expected to be null below.
    WriteFileAtomically(dir / "ZWAlertsPrefabs/ZWAlertBox.template.json", R"({
      "name": "ZWAlertBox",
      "roots": [{
        "name": "MyBox", "active": false, "layer": "UI",
        "components": [
          {"$type": "Engine.RectTransform", "sizeDelta": [600, 400]},
          {"$type": "Engine.Image", "color": [0.2, 0.6, 0.3, 1]},
          {"$type": "ZWAlertBox", "$id": "box", "BtnOk": {"$ref": "ok"}, "LabelContent": {"$ref": "label"}}
        ],
        "children": [
          {"$id": "label", "name": "Label", "components": [{"$type": "Engine.Text", "fontSize": 40}]},
          {"$id": "ok", "name": "Ok", "components": [
            {"$type": "Engine.RectTransform", "anchoredPosition": [0, -120], "sizeDelta": [300, 100]},
            {"$type": "Engine.Image"},
            {"$type": "Engine.Button", "onClick": {"calls": [{"target": {"$ref": "box"}, "method": "OnBtnClickOk"}]}}
          ]}
        ]
      }]
    })");
    // Must come before the first alert is shown, since the box is built from whichever template is
    // found at that moment.
    PackagedResources::SetFolder(dir.Path());
    int ok = 0;
    ZWAlert::ShowModalWithOnlyOk("mine", [&] { ++ok; });
    auto box = ZWAlertBox::GetInstance();
    EXPECT_EQ(box->sceneObject()->name(), "MyBox");
    EXPECT_EQ(box->LabelContent->text(), "mine");
    EXPECT_FALSE(box->BtnCancel) << "the app's box has no Cancel button";
    Frames(2);
    Tap(box->BtnOk);
    EXPECT_EQ(ok, 1);
    EXPECT_FALSE(box->sceneObject()->activeSelf());
    // What the app does not pack still comes from the framework.
    auto wait = ZWAlertWaitBox::GetInstance();
    EXPECT_EQ(wait->sceneObject()->name(), "ZWAlertWaitBox");
    EXPECT_TRUE(wait->rotateImage);
    // The folder setting is static too and would otherwise still name the scratch folder in later
    // tests.
    PackagedResources::SetFolder({});
}

TEST_F(Alerts, TheStockTemplatesLoadWithTheirAssets) {
    const std::vector<std::string> names = StockTemplates::Names();
    for (const char* alert :
         {"ZWAlertBox", "ZWWorkOrderAlertBox", "ZWAlertMini", "ZWAlertWaitBox", "ZWAlertLoading"}) {
        // Templates are listed and loaded under their folder's path, while the loaded template
        // carries the bare name.
        const std::string name = std::string("ZWAlertsPrefabs/") + alert;
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
        auto t = StockTemplates::Load(name);
        ASSERT_TRUE(t) << name;
        EXPECT_EQ(t->name(), alert);
    }
    // Compares object identity: the asset key must give the very sprite that DefaultControls hands
    // out, not an equal copy.
    EXPECT_EQ(StockTemplates::Assets().FindAsset("Kalvet/UI/Spinner", nullptr),
              Ref<Object>(DefaultControls::spinnerSprite()));
    EXPECT_FALSE(StockTemplates::Load("ZWAlertsPrefabs/Nothing"));
}

namespace {
// A loader for scripts that import nothing: it reports every file as absent, and the test passes
// its source straight to Eval.
struct NoFiles final : Js::Loader {
    bool FileExists(const std::string&) override { return false; }
    std::string ReadFile(const std::string& specifier, std::string&) override { return specifier; }
};
} // namespace

TEST_F(Alerts, JavaScriptShowsBoxesToastsAndNestedWaitsAndClicksReachIt) {
    Js::Environment js(MakeRef<NoFiles>());
    // log, a and b are put on globalThis so that the later Eval calls, which are separate scripts,
    // can reach them.
    js.Eval(R"(
        globalThis.log = [];
        const A = Native.ZWAlert;
        A.ShowModal("离开Yarlo吗？", () => log.push("ok"), () => log.push("cancel"), "离开", null);
        A.ShowMini("one");
        A.ShowMini("two");
        globalThis.a = A.ShowWaitBox("a");
        globalThis.b = A.ShowWaitBox("b");
        A.HideWaitBox(b);
    )",
            "alerts.js");
    Frames(20);
    auto box = ZWAlertBox::GetInstance();
    EXPECT_EQ(box->OKBtnText->text(), "离开");
    EXPECT_EQ(js.Eval<std::string>("Native.ZWAlertWaitBox.GetInstance().tipsWaitText.text"), "a")
        << "the older wait box shows again";
    EXPECT_EQ(js.Eval<int>("Native.ZWAlertMini._instances.length"), 2);
    js.Eval("Native.ZWAlert.HideWaitBox(a)"); // the wait box lies over the box and takes its touches
    EXPECT_FALSE(ZWAlertWaitBox::GetInstance()->sceneObject()->activeSelf());
    TapCorner();
    EXPECT_TRUE(box->sceneObject()->activeSelf()) << "modal: the mask does nothing";
    Tap(box->BtnOk);
    // Comparing the whole list checks that ok ran exactly once and that cancel never ran.
    EXPECT_EQ(js.Eval<std::vector<std::string>>("log"), std::vector<std::string>{"ok"});
    js.Dispose();
}

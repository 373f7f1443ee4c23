// The hub's effects driven from JavaScript (scripts/effects.mjs) in the frame loop on stepped
// frames, photographed on the software driver and checked at chosen pixels: an effect template
// in a world canvas sorted at its base plus the authored remainder, finished on time at speeds 1
// and 2, clipped to a rectangle and a circle through the scripts' shader load; a missile volley
// that repeats by seed and lands as its clip ends; fading motion shadows; a line that draws
// itself. The pictures are left as effects_*.png (support/pictures.h says where).
#include "engine/assets/bundle/packaged_resources.h"
#include "engine/base/file.h"
#include "engine/base/log.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/graphics_device.h"
#include "engine/graphics/render_texture.h"
#include "engine/graphics/texture.h"
#include "engine/platform/folders.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/ui/canvas.h"
#include "hub/script_host/zw_puerts_manager.h"
#include "support/pictures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace Engine;

namespace {

fs::path Scripts() {
    const char* root = std::getenv("KALVET_SOURCE_DIR");
    return fs::path(root ? root : ".") / "tests" / "effects" / "scripts";
}

constexpr float kStep = 0.02f;

class EffectsJs : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetTerminal(std::getenv("KALVET_TEST_LOG") != nullptr);
        listen = [this](const std::string& text, const std::string&, LogLevel level) {
            if (level == LogLevel::Error || level == LogLevel::Exception) errors.push_back(text);
        };
        Log::Notice().Add(listen);
        Time::UseSteppedClock(kStep);
        Time::Reset();
        GraphicsOptions o;
        o.width = o.height = 128;
        GraphicsDevice::Open(o);
        SceneManager::CreateScene("Effects");
        auto camObject = SceneObject::Create("Camera");
        auto cam = camObject->AddComponent<Camera>();
        rt = MakeRef<RenderTexture>(128, 128, 24);
        cam->targetTexture(rt);
        cam->clearFlags(CameraClearFlags::SolidColor);
        cam->backgroundColor(Color(0, 0, 0, 1));
        cam->orthographic(true);
        cam->orthographicSize(5);
        camObject->transform()->position({0, 0, -10});
        auto ui = SceneObject::Create("UI")->AddComponent<Canvas>();
        ui->renderMode(RenderMode::WorldSpace);
        ui->worldCamera(cam);
        dir = fs::temp_directory_path() /
              ("kalvet_effects_js_" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir / "res" / "puerts");
        fs::create_directories(dir / "res" / "zwCode");
        std::ofstream(dir / "res" / "puerts" / "appInit.mjs") << "Native.ZWPuertsManager.inited = true;\n";
        fs::copy_file(Scripts() / "functionCaller.mjs", dir / "res" / "zwCode" / "functionCaller.mjs");
        fs::copy_file(Scripts() / "effects.mjs", dir / "res" / "zwCode" / "effects.mjs");
        Folders::Setup(dir / "app", "hub.effects", dir / "data");
        PackagedResources::SetFolder(dir / "res");
        ZWPuertsManager::Init(false);
        ZWPuertsManager::inst()->ZWExecuteModule("zwCode/effects.mjs");
    }
    void TearDown() override {
        if (auto host = ZWPuertsManager::inst()) host->DestroySelf();
        Log::Notice().Remove(listen);
        FrameLoop::Shutdown();
        GraphicsDevice::Close();
        PackagedResources::UnloadAll();
        fs::remove_all(dir);
        Log::SetTerminal(true);
    }
    template <class T = std::string>
    T Js(const std::string& code) {
        return ZWPuertsManager::inst()->ZWEval<T>(code, "");
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) FrameLoop::Step();
    }
    // The picture now, read back and kept beside the other test pictures.
    Ref<Texture2D> Shot(const std::string& name) {
        FrameLoop::Step();
        RenderTexture::active(rt);
        auto back = MakeRef<Texture2D>(128, 128, TextureFormat::RGBA32, false);
        back->ReadPixels(Rect(0, 0, 128, 128), 0, 0);
        RenderTexture::active(nullptr);
        std::ofstream(Testing::Picture("effects_" + name + ".png"), std::ios::binary) << back->EncodeToPNG();
        return back;
    }
    // 12.8 pixels a unit, the origin in the middle.
    static Color At(const Ref<Texture2D>& t, float x, float y) {
        return t->GetPixel(static_cast<int>(64 + x * 12.8f), static_cast<int>(64 + y * 12.8f));
    }
    static bool Red(Color c) { return c.r > 0.9f && c.g < 0.1f && c.b < 0.1f; }
    static bool Green(Color c) { return c.g > 0.9f && c.r < 0.1f && c.b < 0.1f; }
    static bool Black(Color c) { return c.r < 0.05f && c.g < 0.05f && c.b < 0.05f; }
    fs::path dir;
    Ref<RenderTexture> rt;
    std::vector<std::string> errors;
    Event<const std::string&, const std::string&, LogLevel>::Handler listen;
};

} // namespace

TEST_F(EffectsJs, AnEffectTemplateSortsFinishesOnTimeAndClipsToARectangleAndACircle) {
    Js("effect()");
    Frames(2);
    // The card is authored at 205: at base 1000 it draws at 1005, over the wall at 1003.
    Js("sortAt(1000)");
    auto shot = Shot("sorted_over");
    EXPECT_TRUE(Red(At(shot, 1.5f, 0))) << "over the wall";
    EXPECT_TRUE(Green(At(shot, 4.2f, 0))) << "the wall beyond the card";
    EXPECT_EQ(Js<int>("sparksOrder()"), 1000) << "a system without a canvas sorts at the base";
    Js("sortAt(990)");
    shot = Shot("sorted_under");
    EXPECT_TRUE(Green(At(shot, 1.5f, 0))) << "995, under the wall";
    EXPECT_TRUE(Red(At(shot, -2, 0)));

    // The particles last a second: the finish comes after 1 s at speed 1 and 0.5 s at speed 2.
    for (auto [speed, seconds] : {std::pair{1, 1.0f}, std::pair{2, 0.5f}}) {
        Js("play(" + std::to_string(speed) + ", " + (speed == 1 ? "true" : "false") + ")");
        for (int i = 0; i < 200 && Js<double>("finishedAfter") < 0; ++i) Frames(1);
        EXPECT_NEAR(Js<double>("finishedAfter"), seconds, kStep * 1.5) << "speed " << speed;
    }
    EXPECT_EQ(Js<int>("extraFinishes"), 1)
        << "added for the first play; the next play replaces every handler";

    // Clipped to the 4 x 4 window about the origin, then also to a circle of 1.5.
    Js("sortAt(1000); clip(0)");
    Frames(4);
    shot = Shot("clip_rect");
    EXPECT_TRUE(Red(At(shot, 0, 0)));
    EXPECT_TRUE(Red(At(shot, 1.8f, 1.8f))) << "a corner of the window";
    EXPECT_TRUE(Black(At(shot, -3, 0))) << "the card outside the window";
    EXPECT_TRUE(Green(At(shot, 3, 0))) << "the wall, not clipped";
    Js("clip(1.5)");
    Frames(4);
    shot = Shot("clip_circle");
    EXPECT_TRUE(Red(At(shot, 0.5f, 0.5f)));
    EXPECT_TRUE(Black(At(shot, -1.6f, 1.6f))) << "in the window, outside the circle";
    EXPECT_TRUE(Black(At(shot, -1.8f, 0)));
    EXPECT_GE(Js<int>("shaderAsks"), 2);

    // A failed shader load keeps the materials' shader; they still get the clip values.
    Js("removeEffect(); effect(); sortAt(1000); failLoad = true; clip(0)");
    Frames(4);
    EXPECT_EQ(Js("cardShader()"), "Kalvet/Sprite -2");
    shot = Shot("clip_failed_load");
    EXPECT_TRUE(Red(At(shot, -3, 0))) << "drawn unclipped by its own shader";

    // Answers after the region or the effect have gone do nothing.
    Js("lateClip()");
    Frames(4);
    Js("clip(0); removeEffect()");
    Frames(4);
    EXPECT_EQ(errors, std::vector<std::string>{});
}

TEST_F(EffectsJs, AVolleyRepeatsBySeedAndLandsOnTime) {
    Js("volley(7)");
    Frames(1);
    Js("dressMissiles()");
    Frames(49); // 1 s into the clip
    const std::string first = Js("JSON.stringify(missiles())");
    auto shot = Shot("volley");
    int shown = 0;
    for (int i = 0; i < 3; ++i) {
        const std::string m = "missiles()[" + std::to_string(i) + "]";
        if (!Js<bool>(m + ".shown")) continue;
        ++shown;
        const Color c =
            At(shot, static_cast<float>(Js<double>(m + ".x")), static_cast<float>(Js<double>(m + ".y")));
        EXPECT_GT(c.r, 0.9f);
        EXPECT_GT(c.g, 0.9f);
        EXPECT_LT(c.b, 0.1f) << "a yellow missile where it flies";
    }
    EXPECT_EQ(shown, 3) << "all three are in flight at 1 s";
    Frames(46); // 1.94 s: the last one, launched at 0.4 s, has nearly landed
    EXPECT_NEAR(Js<double>("missiles()[2].progress"), (1.94 - 0.4) / 1.6, 0.03);
    Frames(10);
    EXPECT_FALSE(Js<bool>("missiles().some((m) => m.shown)")) << "all landed by the clip's end";

    Js("replay()");
    Frames(1);
    Js("dressMissiles()");
    Frames(49);
    EXPECT_EQ(Js("JSON.stringify(missiles())"), first) << "the same seed, the same volley";
    EXPECT_EQ(errors, std::vector<std::string>{});
}

TEST_F(EffectsJs, MotionShadowsFadeBehindAMovingSquareAndALineDrawsItself) {
    Js("shadows()");
    for (int i = 0; i <= 30; ++i) {
        Js("moveHero(" + std::to_string(-3 + 6 * kStep * i) + ")");
        Frames(1);
    }
    // 0.6 s: the first shadow stayed at -3 and is three quarters faded; the square is at 0.6.
    auto shot = Shot("shadows");
    const Color first = At(shot, -3.5f, 0);
    EXPECT_GT(first.r, 0.1f);
    EXPECT_LT(first.r, 0.5f) << "fading";
    EXPECT_TRUE(Red(At(shot, 1.2f, 0))) << "the square itself";
    EXPECT_EQ(Js("shadowNames()[0]"), "shadow 0@-3.00");
    EXPECT_EQ(Js<int>("shadowNames().length"), 2) << "the second came at 0.495 s";
    Frames(60);
    shot = Shot("shadows_gone");
    EXPECT_TRUE(Black(At(shot, -3.5f, 0)));
    EXPECT_EQ(Js("shadowNames().join()"), "");

    Js("line()");
    Frames(10);
    shot = Shot("line_drawing");
    const Color start = At(shot, -3.9f, 0.05f), end = At(shot, 3.9f, 0);
    EXPECT_GT(start.g, 0.9f);
    EXPECT_GT(start.b, 0.9f);
    EXPECT_TRUE(Black(end)) << "not drawn yet";
    EXPECT_EQ(Js<int>("lineDone"), 0);
    Frames(20);
    shot = Shot("line_whole");
    EXPECT_GT(At(shot, 3.9f, 0).b, 0.9f);
    EXPECT_EQ(Js<int>("lineDone"), 1);
    Js("straighten()");
    shot = Shot("line_straight");
    EXPECT_GT(At(shot, 0, 3).b, 0.9f) << "along the script's spline";
    EXPECT_TRUE(Black(At(shot, 2, -1.6f))) << "no longer along the default one";
    EXPECT_EQ(errors, std::vector<std::string>{});
}

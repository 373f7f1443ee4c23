// Particle systems and trails from both languages, photographed on the software driver.
// scripts/particles.lua builds effects, plays, pauses, restarts and retimes them and checks its
// pictures at chosen pixels; scripts/particles.mjs builds a fountain, a sorted pair and a trail,
// and this file checks those pictures. The pictures are left as cpu_particles_*.png
// (support/pictures.h says where).
#include "engine/base/file.h"
#include "engine/base/log.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/graphics_device.h"
#include "engine/graphics/render_texture.h"
#include "engine/graphics/texture.h"
#include "engine/js/environment.h"
#include "engine/js/loader.h"
#include "engine/lua/lua_env.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/scene/transform.h"
#include "support/pictures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace Engine;

namespace {

fs::path Scripts() {
    const char* root = std::getenv("KALVET_SOURCE_DIR");
    return fs::path(root ? root : ".") / "tests" / "engine" / "cpu_particles" / "scripts";
}

template <class R, class... A, class F>
Value Native(F f) {
    return Value(Ref<Function>(MakeRef<Reflect::NativeFunction<R, A...>>(Callback<R(A...)>(std::move(f)))));
}

// The picture in a render texture, read back and left beside the other test pictures.
Ref<Texture2D> Shot(const Ref<RenderTexture>& rt, const std::string& name) {
    RenderTexture::active(rt);
    auto back = MakeRef<Texture2D>(rt->width(), rt->height(), TextureFormat::RGBA32, false);
    back->ReadPixels(Rect(0, 0, static_cast<float>(rt->width()), static_cast<float>(rt->height())), 0, 0);
    RenderTexture::active(nullptr);
    std::ofstream(Testing::Picture("cpu_particles_" + name + ".png"), std::ios::binary)
        << back->EncodeToPNG();
    return back;
}

class ParticleScripts : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetTerminal(std::getenv("KALVET_TEST_LOG") != nullptr);
        Time::UseSteppedClock(1.0f / 60);
        Time::Reset();
        GraphicsOptions o;
        o.width = o.height = 128;
        o.checkEveryDraw = true;
        GraphicsDevice::Open(o);
        SceneManager::CreateScene("Particles");
    }
    void TearDown() override {
        FrameLoop::Shutdown();
        EXPECT_EQ(GraphicsDevice::TakeErrors(), std::vector<std::string>{});
        GraphicsDevice::Close();
        Log::SetTerminal(true);
    }
};

class ScriptFolder final : public Js::Loader {
public:
    bool FileExists(const std::string& specifier) override { return fs::exists(Scripts() / specifier); }
    std::string ReadFile(const std::string& specifier, std::string& debugPath) override {
        debugPath = (Scripts() / specifier).string();
        return Engine::ReadFile(Scripts() / specifier);
    }
};

TEST_F(ParticleScripts, LuaPlaysPausesRestartsAndRetimesEffectsRightAtChosenPixels) {
    auto env = MakeRef<LuaEnv>();
    env->SetGlobal("Frames", Native<void, int>([](int n) {
                       for (int i = 0; i < n; ++i) FrameLoop::Step();
                   }));
    env->SetGlobal("Shot", Native<Ref<Texture2D>, Ref<RenderTexture>, std::string>(
                               [](Ref<RenderTexture> rt, std::string name) { return Shot(rt, name); }));
    env->DoString(ReadFile(Scripts() / "particles.lua"), "particles.lua");
    env->Dispose();
}

TEST_F(ParticleScripts, JavaScriptDrawsAFountainASortedPairAndATrail) {
    auto camObject = SceneObject::Create("Camera");
    auto cam = camObject->AddComponent<Camera>();
    auto rt = MakeRef<RenderTexture>(128, 128, 24);
    cam->targetTexture(rt);
    cam->clearFlags(CameraClearFlags::SolidColor);
    cam->backgroundColor(Color(0, 0, 0, 1));
    cam->orthographic(true);
    cam->orthographicSize(5);
    camObject->transform()->position({0, 0, -10});
    // 12.8 pixels a unit, the origin in the middle.
    auto at = [](const Ref<Texture2D>& t, float x, float y) {
        return t->GetPixel(static_cast<int>(64 + x * 12.8f), static_cast<int>(64 + y * 12.8f));
    };
    auto frames = [](int n) {
        for (int i = 0; i < n; ++i) FrameLoop::Step();
    };

    Js::Environment env(MakeRef<ScriptFolder>());
    env.ExecuteModule("particles.mjs");

    // A fountain: a cone up from (0, -4), green fading to nothing over its life.
    env.Eval("fountain()");
    frames(60);
    auto shot = Shot(rt, "js_fountain");
    EXPECT_GT(at(shot, 0, -3.5f).g, 0.3f) << "near the nozzle";
    EXPECT_LT(at(shot, 0, -3.5f).r, 0.1f);
    EXPECT_LT(at(shot, -4, 4).g, 0.05f) << "outside the cone";
    EXPECT_GT(env.Eval<int>("fountainCount()"), 50);
    // Retimed to a quarter of a second: once the older particles are gone, the plume stays low.
    env.Eval("faster()");
    frames(130);
    shot = Shot(rt, "js_fountain_fast");
    EXPECT_LT(env.Eval<int>("fountainCount()"), 20);
    EXPECT_GT(at(shot, 0, -3.7f).g, 0.3f) << "near the nozzle";
    EXPECT_LT(at(shot, 0, -1).g, 0.05f) << "above the new reach";
    env.Eval("clearAll()");

    // Two systems at one place: the higher sorting order draws on top, swapped at once.
    env.Eval("pair(1, 0)");
    frames(2);
    shot = Shot(rt, "js_pair_red_on_top");
    EXPECT_GT(at(shot, 0, 0).r, 0.9f);
    EXPECT_LT(at(shot, 0, 0).b, 0.1f);
    env.Eval("pair(0, 1)");
    frames(2);
    shot = Shot(rt, "js_pair_blue_on_top");
    EXPECT_GT(at(shot, 0, 0).b, 0.9f);
    EXPECT_LT(at(shot, 0, 0).r, 0.1f);
    env.Eval("clearAll()");

    // A trail behind a dot moved from left to right, then cleared as a pool would.
    env.Eval("trail()");
    for (int i = 0; i <= 40; ++i) {
        env.Eval("moveDot(" + std::to_string(-4 + 0.2f * static_cast<float>(i)) + ")");
        frames(1);
    }
    shot = Shot(rt, "js_trail");
    EXPECT_GT(at(shot, -2, 0).r, 0.5f) << "on the path";
    EXPECT_GT(at(shot, 2, 0).r, 0.5f);
    EXPECT_LT(at(shot, 0, 1.5f).r, 0.05f) << "beside the path, beyond half its width";
    env.Eval("clearTrail()");
    frames(1);
    shot = Shot(rt, "js_trail_cleared");
    EXPECT_LT(at(shot, -2, 0).r, 0.05f);
    env.Dispose();
}

} // namespace

// GPU particle effects from the game's Lua in the player's loop: the packed templates of
// tests/engine/particles/app are instantiated by scripts/pictures.lua, which sets each draw type,
// blend mode and shader on them, steps frames and checks the pictures at chosen pixels. The
// pictures are left as particles_*.png (support/pictures.h says where).
#include "engine/assets/bundle/packaged_resources.h"
#include "engine/base/file.h"
#include "engine/base/log.h"
#include "engine/graphics/graphics_device.h"
#include "engine/graphics/render_texture.h"
#include "engine/lua/lua_env.h"
#include "engine/platform/app_manifest.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/time.h"
#include "pack.h"
#include "support/pictures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace Engine;

namespace {

fs::path Source() {
    const char* root = std::getenv("KALVET_SOURCE_DIR");
    return fs::path(root ? root : ".") / "tests" / "engine" / "particles";
}

template <class R, class... A, class F>
Value Native(F f) {
    return Value(Ref<Function>(MakeRef<Reflect::NativeFunction<R, A...>>(Callback<R(A...)>(std::move(f)))));
}

TEST(ParticlesLua, PackedEffectsDrawRightAtChosenPixels) {
    Log::SetTerminal(std::getenv("KALVET_TEST_LOG") != nullptr);
    const fs::path work = fs::temp_directory_path() / "particles_app";
    fs::remove_all(work);
    Pack::PackApp(Source() / "app", work);
    PackagedResources::SetFolder(work / "resources");
    Time::UseSteppedClock(1.0f / 60);
    Time::Reset();
    GraphicsOptions o;
    o.width = 128;
    o.height = 128;
    o.checkEveryDraw = true;
    GraphicsDevice::Open(o);
    SceneManager::CreateScene("Particles");

    auto env = MakeRef<LuaEnv>();
    env->SetGlobal("Frames", Native<void, int>([](int n) {
                       for (int i = 0; i < n; ++i) FrameLoop::Step();
                   }));
    // The picture in a render texture, read back, and left beside the other test pictures.
    env->SetGlobal(
        "Shot",
        Native<Ref<Texture2D>, Ref<RenderTexture>, std::string>([](Ref<RenderTexture> rt, std::string name) {
            RenderTexture::active(rt);
            auto back = MakeRef<Texture2D>(rt->width(), rt->height(), TextureFormat::RGBA32, false);
            back->ReadPixels(Rect(0, 0, static_cast<float>(rt->width()), static_cast<float>(rt->height())), 0,
                             0);
            RenderTexture::active(nullptr);
            std::ofstream(Testing::Picture("particles_" + name + ".png"), std::ios::binary)
                << back->EncodeToPNG();
            return back;
        }));
    std::string script = ReadFile(Source() / "scripts" / "pictures.lua");
    env->DoString(script, "pictures.lua");
    env->Dispose();
    FrameLoop::Shutdown();
    EXPECT_EQ(GraphicsDevice::TakeErrors(), std::vector<std::string>{});
    GraphicsDevice::Close();
    PackagedResources::UnloadAll();
    fs::remove_all(work);
    Log::SetTerminal(true);
}

} // namespace

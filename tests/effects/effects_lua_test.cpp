// The game's effect control driven from Lua (scripts/effect_control.lua) in the frame loop on
// stepped frames; its pictures are left as effects_lua_*.png (support/pictures.h says where).
#include "engine/animation/animator_controller.h"
#include "engine/base/file.h"
#include "engine/base/log.h"
#include "engine/graphics/graphics_device.h"
#include "engine/graphics/render_texture.h"
#include "engine/graphics/texture.h"
#include "engine/lua/lua_env.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/time.h"
#include "support/pictures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace Engine;

namespace {

// Wraps a C++ callable as a Value that a script can call. R and A... are written out at the call,
// since a lambda gives no signature to deduce them from; F comes from the argument, as in
// Native<void, int>(lambda).
template <class R, class... A, class F>
Value Native(F f) {
    return Value(Ref<Function>(MakeRef<Reflect::NativeFunction<R, A...>>(Callback<R(A...)>(std::move(f)))));
}

} // namespace

TEST(EffectsLua, LuaPlaysPausesAndRetimesAParticleAndAnimatorEffect) {
    Log::SetTerminal(std::getenv("KALVET_TEST_LOG") != nullptr);
    // The handler writes into this vector by reference, so it has to be removed from the event
    // before the test returns.
    std::vector<std::string> lines;
    Event<const std::string&, const std::string&, LogLevel>::Handler listen =
        [&lines](const std::string& text, const std::string&, LogLevel) { lines.push_back(text); };
    Log::Notice().Add(listen);
    // A fixed step of 0.02 makes the clip of length 2 span 100 steps, whatever the speed of the
    // machine.
    Time::UseSteppedClock(0.02f);
    Time::Reset();
    GraphicsOptions o;
    o.width = o.height = 128;
    GraphicsDevice::Open(o);
    SceneManager::CreateScene("Effects");

    auto clip = MakeRef<AnimationClip>();
    clip->name("Open");
    clip->length = 2;
    auto controller = MakeRef<AnimatorController>();
    AnimatorControllerLayer layer;
    layer.name = "Base";
    layer.states.push_back({"Open", "", clip, 1, {}});
    controller->layers.push_back(layer);
    controller->Validate();

    auto env = MakeRef<LuaEnv>();
    env->SetGlobal("controller", Value(Ref<Object>(controller)));
    // The script advances the game itself: Frames(n) runs n whole steps nested inside the DoString
    // call below.
    env->SetGlobal("Frames", Native<void, int>([](int n) {
                       for (int i = 0; i < n; ++i) FrameLoop::Step();
                   }));
    env->SetGlobal(
        "Shot",
        Native<Ref<Texture2D>, Ref<RenderTexture>, std::string>([](Ref<RenderTexture> rt, std::string name) {
            // ReadPixels reads the active render texture, so rt is made active first and let go
            // again straight after the read.
            RenderTexture::active(rt);
            auto back = MakeRef<Texture2D>(rt->width(), rt->height(), TextureFormat::RGBA32, false);
            back->ReadPixels(Rect(0, 0, 128, 128), 0, 0);
            RenderTexture::active(nullptr);
            std::ofstream(Testing::Picture("effects_" + name + ".png"), std::ios::binary)
                << back->EncodeToPNG();
            return back;
        }));
    const char* root = std::getenv("KALVET_SOURCE_DIR");
    const fs::path script =
        fs::path(root ? root : ".") / "tests" / "effects" / "scripts" / "effect_control.lua";
    // A failing script surfaces here as an exception. The check is an EXPECT, so the clean-up
    // below still runs.
    EXPECT_NO_THROW(env->DoString(ReadFile(script), "effect_control.lua"));
    // Lua lets go of its values while the scene and the device they refer to still exist.
    env->Dispose();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.ends_with("Fx not found ParticleSystem!");
    }));
    Log::Notice().Remove(listen);
    FrameLoop::Shutdown();
    GraphicsDevice::Close();
    // Logging to the terminal may have been turned off at the top; later tests in the same process
    // get it back.
    Log::SetTerminal(true);
}

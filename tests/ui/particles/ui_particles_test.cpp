// Renderers and particle systems inside the UI, driven from Lua (scripts/ui_particles.lua) and
// read back in pixels: two camera canvases of orders 10 and 20 (made here, since a canvas's camera
// is set from native code) and what the script builds between, over and under them.
#include "engine/ui/ui_fixture.h"

#include "engine/base/file.h"
#include "engine/lua/lua_env.h"
#include "engine/ui/clipper.h"

using namespace UiTesting;

namespace {

std::string Source(const std::string& rel) {
    const char* root = std::getenv("KALVET_SOURCE_DIR");
    return std::string(root ? root : ".") + "/" + rel;
}

template <class R, class... A, class F>
Value Native(F f) {
    return Value(Ref<Function>(MakeRef<Reflect::NativeFunction<R, A...>>(Callback<R(A...)>(std::move(f)))));
}

class UiParticles : public UiFixture {
protected:
    UiParticles() { width = 200, height = 200; }

    Ref<Canvas> CameraCanvas(const char* name, const Ref<Camera>& cam, int order) {
        auto o = SceneObject::Create(name);
        auto c = o->AddComponent<Canvas>();
        c->renderMode(RenderMode::ScreenSpaceCamera);
        c->worldCamera(cam);
        c->planeDistance(10);
        c->sortingOrder(order);
        return c;
    }
};

} // namespace

TEST_F(UiParticles, LuaSortsClipsAndFadesRenderersAmongCanvases) {
    auto cam = SceneObject::Create("Camera")->AddComponent<Camera>();
    cam->clearFlags(CameraClearFlags::SolidColor);
    cam->backgroundColor({0, 0, 0, 1});
    auto back = CameraCanvas("Back", cam, 10);
    auto front = CameraCanvas("Front", cam, 20);
    if (std::getenv("KALVET_TEST_LOG")) Log::SetTerminal(true);
    auto env = MakeRef<LuaEnv>();
    env->SetGlobal("Back", Value(back->sceneObject()));
    env->SetGlobal("Front", Value(front->sceneObject()));
    env->SetGlobal("Frames", Native<void, int>([](int n) { Frames(n); }));
    env->SetGlobal(
        "Save", Native<void, std::string>([](std::string name) { Save("ui_particles_" + name + ".png"); }));
    env->DoString(ReadFile(Source("tests/ui/particles/scripts/ui_particles.lua")), "ui_particles.lua");
    env->Dispose();
    EXPECT_EQ(ClipperRegistry::count(), 0) << "every clipper left with its object";
}

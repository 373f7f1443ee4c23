// Tests that draw: a headless device on the software driver, a fresh scene, and a check that
// no device error happened during the test.
#pragma once
#include "engine/base/file.h"
#include "engine/base/log.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/graphics.h"
#include "engine/graphics/graphics_device.h"
#include "engine/graphics/light.h"
#include "engine/graphics/render_pipeline.h"
#include "engine/graphics/renderer.h"
#include "engine/graphics/screen.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "support/scene_builders.h"

#include <gtest/gtest.h>

#include "support/pictures.h"
#include <cmath>
#include <filesystem>

namespace GraphicsTest {

using namespace Engine;

class GraphicsTest : public ::testing::Test, public TestScene::Builders {
protected:
    static constexpr int kWidth = 96, kHeight = 64;

    void SetUp() override {
        Time::UseSteppedClock(1.0f / 30);
        GraphicsOptions o;
        o.width = kWidth;
        o.height = kHeight;
        o.checkEveryDraw = true;
        GraphicsDevice::Open(o);
        SceneManager::CreateScene("Test");
    }

    void TearDown() override {
        FrameLoop::Shutdown();
        GraphicsSettings::renderPipelineAsset(nullptr);
        RenderSettings::Reset();
        ForwardRenderer::captureTexture(nullptr);
        FightSceneShadowRenderAdapter::enabled = false;
        EXPECT_EQ(GraphicsDevice::TakeErrors(), std::vector<std::string>{}) << "the device reported errors";
        GraphicsDevice::Close();
    }

    /// A camera at (0, 1, -5) looking at the origin, clearing to a colour.
    Ref<Camera> MakeCamera(Color background = Color(0, 0, 0, 1)) {
        auto o = SceneObject::Create("Camera");
        o->transform()->position({0, 1, -5});
        o->transform()->LookAt({0, 0, 0});
        auto cam = o->AddComponent<Camera>();
        cam->clearFlags(CameraClearFlags::SolidColor);
        cam->backgroundColor(background);
        return cam;
    }

    struct LitScene {
        Ref<Camera> camera;
        Ref<Light> light;
        Ref<MeshRenderer> cube, floor;
    };
    /// A red cube on a grey floor under a sun with soft shadows.
    LitScene BuildLitScene() {
        LitScene s;
        s.camera = MakeCamera(Color(0.2f, 0.3f, 0.5f, 1));
        s.camera->Owner()->transform()->position({0, 3, -6});
        s.camera->Owner()->transform()->LookAt({0, 0, 0});
        auto lo = SceneObject::Create("Sun");
        lo->transform()->rotation(Quaternion::Euler(50, 30, 0));
        s.light = lo->AddComponent<Light>();
        s.light->shadows(LightShadows::Soft);
        s.light->intensity(1.2f);
        RenderSettings::ambientMode(AmbientMode::Flat);
        RenderSettings::ambientLight(Color(0.25f, 0.25f, 0.3f, 1));
        auto lit = [](Color c) {
            auto m = MakeRef<Material>(Shader::Find("Kalvet/Lit"));
            m->color(c);
            return m;
        };
        s.floor = Place(Cube(), lit(Color(0.8f, 0.8f, 0.8f)), {0, -0.55f, 0}, "Floor");
        s.floor->Owner()->transform()->localScale({8, 0.1f, 8});
        s.cube = Place(Cube(), lit(Color(0.9f, 0.3f, 0.2f)), {0, 0.5f, 0}, "Cube");
        s.cube->Owner()->transform()->Rotate({0, 30, 0});
        return s;
    }

    /// Reads a shot at the screen position of a world point.
    static Color At(const Texture2D& shot, const Camera& cam, Vector3 world, float scale = 1) {
        Vector3 s = cam.WorldToScreenPoint(world);
        return shot.GetPixel(static_cast<int>(s.x * scale), static_cast<int>(s.y * scale));
    }

    /// The floor beside the cube (lit) and the floor in the cube's shadow.
    static void ExpectLitAndShadowed(const Texture2D& shot, const LitScene& scene, float scale = 1) {
        Vector3 lightDir = scene.light->Owner()->transform()->forward();
        Vector3 shadowPoint = Vector3{0, 0.5f, 0} + lightDir * (1.0f / std::fabs(lightDir.y));
        Color lit = At(shot, *scene.camera, {-2.5f, -0.5f, -1.5f}, scale);
        Color dark = At(shot, *scene.camera, shadowPoint, scale);
        EXPECT_GT(lit.grayscale(), dark.grayscale() + 0.15f) << "lit " << lit << " shadowed " << dark;
        Color top = At(shot, *scene.camera, {0, 1.0f, 0}, scale);
        EXPECT_GT(top.r, 0.5f) << "the cube's top faces the light: " << top;
    }

    /// Draws one frame and reads the screen.
    Ref<Texture2D> Frame() {
        FrameLoop::Step();
        return ScreenCapture::CaptureScreenshotAsTexture();
    }

    static bool Near(Color a, Color b, float eps = 0.02f) {
        return std::fabs(a.r - b.r) <= eps && std::fabs(a.g - b.g) <= eps && std::fabs(a.b - b.b) <= eps &&
               std::fabs(a.a - b.a) <= eps;
    }

    /// Where tests leave pictures: the test program's own temporary folder.
    static std::filesystem::path Picture(const std::string& name) { return ::Testing::Picture(name); }
};

} // namespace GraphicsTest

namespace Engine {
inline std::ostream& operator<<(std::ostream& o, const Color& c) {
    return o << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}
} // namespace Engine

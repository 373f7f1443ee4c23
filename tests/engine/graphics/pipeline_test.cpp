#include "graphics_fixture.h"

#include "engine/base/file.h"

namespace GraphicsTest {

namespace {

struct LitScene {
    Ref<Camera> camera;
    Ref<Light> light;
    Ref<MeshRenderer> cube, floor;
};

} // namespace

class PipelineTest : public GraphicsTest {
protected:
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
};

TEST_F(PipelineTest, LitSceneWithShadow) {
    Screen::SetResolution(320, 240);
    auto scene = BuildLitScene();
    auto shot = Frame();
    ScreenCapture::WriteScreenshot(Picture("lit_scene.png"));
    // The floor beside the cube, lit, and the floor in the cube's shadow (away from the light).
    Vector3 litPoint{-2.5f, -0.5f, -1.5f};
    Vector3 lightDir = scene.light->Owner()->transform()->forward();
    Vector3 shadowPoint = Vector3{0, 0.5f, 0} + lightDir * (1.0f / std::fabs(lightDir.y)) * 1.0f;
    auto px = [&](Vector3 w) {
        Vector3 s = scene.camera->WorldToScreenPoint(w);
        return shot->GetPixel(static_cast<int>(s.x), static_cast<int>(s.y));
    };
    Color lit = px(litPoint), dark = px(shadowPoint);
    EXPECT_GT(lit.grayscale(), dark.grayscale() + 0.15f) << "lit " << lit << " shadowed " << dark;
    // The cube's top faces the light: brighter red than its ambient.
    Color top = px({0, 1.0f, 0});
    EXPECT_GT(top.r, 0.5f) << top;
}

} // namespace GraphicsTest

// The material components and the effect shaders: a headless scene, small textures made on the
// spot, and pixels read where each effect must show.
#pragma once
#include "render/render_fixture.h"

#include "engine/graphics/lightmap_settings.h"
#include "engine/graphics/shader.h"
#include "engine/graphics/sprite.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"

namespace RenderTest {

class MaterialsTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        LightmapSettings::lightmaps({});
        camera = MakeCamera(Color(0, 0, 0, 1));
    }
    void TearDown() override {
        LightmapSettings::lightmaps({});
        RenderTest::TearDown();
    }

    /// A texture of the colours given, left to right, one pixel each, unfiltered.
    static Ref<Texture2D> Strip(std::initializer_list<Color> colours) {
        auto t = MakeRef<Texture2D>(static_cast<int>(colours.size()), 1, TextureFormat::RGBA32, false);
        int x = 0;
        for (Color c : colours) t->SetPixel(x++, 0, c);
        t->filterMode(FilterMode::Point);
        t->wrapMode(TextureWrapMode::Clamp);
        t->Apply();
        return t;
    }

    static Color Center(const Texture2D& shot) { return shot.GetPixel(kWidth / 2, kHeight / 2); }

    /// The pixel at a point of the world's z = 0 plane, as the fixture's camera sees it.
    Color At(const Texture2D& shot, Vector3 world) const {
        Vector3 s = camera->WorldToScreenPoint(world);
        return shot.GetPixel(static_cast<int>(s.x), static_cast<int>(s.y));
    }

    /// A screen-space canvas and an image of size at pos (pixels from the lower left).
    Ref<Image> ScreenImage(Vector2 pos, Vector2 size, const char* name = "Image") {
        if (!canvas) canvas = SceneObject::Create("Canvas")->AddComponent<Canvas>();
        auto rt = UI::CreateObject(name, canvas->transform());
        rt->anchorMin({0, 0});
        rt->anchorMax({0, 0});
        rt->sizeDelta(size);
        rt->anchoredPosition(pos);
        return rt->sceneObject()->AddComponent<Image>();
    }

    Ref<Camera> camera;
    Ref<Canvas> canvas;
};

} // namespace RenderTest
